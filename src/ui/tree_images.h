#pragma once

#include <QIcon>

namespace veskar::ui {

// One of the 18 tree images (see treeImage in model_lookup.h), drawn from the program's icons.
QIcon treeIcon(int index);

} // namespace veskar::ui
