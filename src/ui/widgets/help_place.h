#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace veskar::ui {

// The place of the user guide about a window (app::help), kept on the window itself so that F1
// finds it from whatever has the focus.
void setHelpPlace(QWidget& window, std::string_view place);
// The place of the window that widget is in, else of the nearest window below which it was opened;
// empty when none of them has one.
std::string helpPlaceOf(const QWidget* widget);

} // namespace veskar::ui
