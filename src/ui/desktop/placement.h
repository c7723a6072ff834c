#pragma once

#include "core/settings.h"

#include <QRect>

namespace veskar::ui {

// Where the main window goes: its saved rectangle, moved and shrunk onto the screen's available
// area so that it is never out of reach; never saved (right = 0), 4/7 of the screen each way
// (integer division), at least the window's minimum size, centred.
inline constexpr int mainWindowWidthMinPx = 640;
inline constexpr int mainWindowHeightMinPx = 470;
// The smallest size the user can drag the main window to.
inline constexpr int mainWindowTrackWidthMinPx = 600;
inline constexpr int mainWindowTrackHeightMinPx = 470;

// A new chat window: 27 pixels right of and below the last one while the screen has room for
// that, else the last size (600 x 450 at first) centred. The stored rectangle follows in memory.
inline constexpr int chatWindowCascadePx = 27;
inline constexpr int chatWindowWidthPx = 600;
inline constexpr int chatWindowHeightPx = 450;
inline constexpr int chatWindowTrackWidthMinPx = 550;
inline constexpr int chatWindowTrackHeightMinPx = 450;
QRect chatWindowRect(core::WindowOptions& stored, const QRect& screen);
// "Save window position": a window's rectangle into its options (right and bottom exclusive).
void storeRect(core::WindowOptions& options, const QRect& rect);

QRect mainWindowRect(const core::WindowOptions& saved, const QRect& screen);
// A rectangle moved (and if need be shrunk) to lie on the screen.
QRect clampToScreen(const QRect& wanted, const QRect& screen);

} // namespace veskar::ui
