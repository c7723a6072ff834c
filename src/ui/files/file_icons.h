#pragma once

#include <QIcon>
#include <QString>

namespace veskar::ui {

// The desktop's small icon for a file of this name (its type guessed from the name by the MIME
// database, looked up in the icon theme), a folder's icon for a folder, and a plain file's icon
// when the theme has none.
QIcon fileIcon(const QString& name, bool folder);

} // namespace veskar::ui
