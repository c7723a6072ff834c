#include "ui/files/file_icons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace veskar::ui {

QIcon fileIcon(const QString& name, bool folder)
{
    QStyle* style = QApplication::style();
    if (folder) {
        return QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    }
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon plain = style->standardIcon(QStyle::SP_FileIcon);
    if (!type.isValid()) {
        return plain;
    }
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), plain));
}

} // namespace veskar::ui
