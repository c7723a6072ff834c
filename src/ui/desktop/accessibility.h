#pragma once

namespace veskar::ui {

// Lets screen readers see the program's own controls as what they are: the tab row as page tabs,
// the chat text as text, and windows of our own as frames named by their titles. Once, after the
// application is made.
void installAccessibility();

} // namespace veskar::ui
