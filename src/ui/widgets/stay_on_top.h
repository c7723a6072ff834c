#pragma once

#include <QWidget>

namespace veskar::ui {

// Turns a window's always-on-top state on or off; a shown window is shown again, since changing
// its flags hides it.
inline void setStaysOnTop(QWidget& window, bool on)
{
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        window.show();
    }
}

} // namespace veskar::ui
