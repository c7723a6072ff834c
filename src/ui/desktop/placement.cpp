/*
 * Turns stored window options and a screen rectangle into the rectangle a window should take, in
 * plain integer arithmetic. Options keep exclusive right and bottom edges while QRect takes a
 * width and height, so sizes are differences of edges. The chat window's function also advances
 * the options it is given, so its result depends on the calls before it.
 */
#include "ui/desktop/placement.h"

#include <algorithm>

namespace veskar::ui {

QRect clampToScreen(const QRect& wanted, const QRect& screen)
{
    // The size is cut first, so the upper bounds below never fall under the lower ones, as
    // std::clamp requires.
    const int width = std::min(wanted.width(), screen.width());
    const int height = std::min(wanted.height(), screen.height());
    // On a screen from 0 to 1920, a 400 wide window wanted at 1800 goes to 1520.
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
    // A 1920 wide screen gives 7680 / 7 = 1097, placed at 411.
    const int width = std::max(mainWindowWidthMinPx, screen.width() * 4 / 7);
    const int height = std::max(mainWindowHeightMinPx, screen.height() * 4 / 7);
    return {screen.left() + (screen.width() - width) / 2, screen.top() + (screen.height() - height) / 2,
            width, height};
}

void storeRect(core::WindowOptions& options, const QRect& rect)
{
    // QRect::right() is left + width - 1, so the exclusive edges are computed from the size.
    options.left = rect.left();
    options.top = rect.top();
    options.right = rect.left() + rect.width();
    options.bottom = rect.top() + rect.height();
}

QRect chatWindowRect(core::WindowOptions& stored, const QRect& screen)
{
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    // Stored edges 100, 100, 700, 550 on a 1920 x 1080 screen become 127, 127, 727, 577.
    if (stored.right != 0 && screenRight >= stored.right + chatWindowCascadePx &&
        screenBottom >= stored.bottom + chatWindowCascadePx) {
        stored.left += chatWindowCascadePx;
        stored.top += chatWindowCascadePx;
        stored.right += chatWindowCascadePx;
        stored.bottom += chatWindowCascadePx;
    } else {
        int width = stored.right - stored.left;
        int height = stored.bottom - stored.top;
        if (width <= 0 || height <= 0) {
            width = chatWindowWidthPx;
            height = chatWindowHeightPx;
        }
        width = std::min(width, screen.width());
        height = std::min(height, screen.height());
        stored.left = screen.left() + (screen.width() - width) / 2;
        stored.top = screen.top() + (screen.height() - height) / 2;
        stored.right = stored.left + width;
        stored.bottom = stored.top + height;
    }
    return {stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top};
}

} // namespace veskar::ui
