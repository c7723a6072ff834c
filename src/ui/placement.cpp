/*
 * Computes window rectangles: one fitted into a screen, and the main window's from saved edges or
 * a centred default.
 */
#include "ui/placement.h"

#include <algorithm>

namespace veskar::ui {

QRect clampToScreen(const QRect& wanted, const QRect& screen)
{
    const int width = std::min(wanted.width(), screen.width());
    const int height = std::min(wanted.height(), screen.height());
    // The size is cut first, so the upper bound cannot fall below the lower one. On a screen 1920
    // wide starting at 0, a 400 wide window wanted at 1800 lands at 1520.
    const int left = std::clamp(wanted.left(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(wanted.top(), screen.top(), screen.top() + screen.height() - height);
    return {left, top, width, height};
}

QRect mainWindowRect(const core::WindowOptions& saved, const QRect& screen)
{
    if (saved.right != 0 && saved.right > saved.left && saved.bottom > saved.top) {
        const QRect wanted(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
        return clampToScreen(wanted, screen);
    }
    // A 1920 wide screen gives 1097 and left 411, unless the minimum is larger.
    const int width = std::max(mainWindowWidthMinPx, screen.width() * 4 / 7);
    const int height = std::max(mainWindowHeightMinPx, screen.height() * 4 / 7);
    return {screen.left() + (screen.width() - width) / 2, screen.top() + (screen.height() - height) / 2,
            width, height};
}

} // namespace veskar::ui
