/*
 * Tracks a pane height that moves between 0 and a target, at once or in steps. The height shown
 * and the height wanted are separate: toggle and slideStep change only the shown one, while dragTo
 * sets both. The view height is passed in on each call and not kept. While a slide runs, dragTo
 * and resized leave the state alone.
 */
#include "ui/chattext/chat_dock.h"

#include <algorithm>

namespace veskar::chattext {

// A negative height becomes 0, the value for a third of the view. The shown height stays 0 here,
// since no view height is known yet.
ChatDock::ChatDock(DockReport options)
    : m_docked(options.docked), m_animate(options.animate), m_storedPx(std::max(0, options.paneHeightPx))
{
}

int ChatDock::targetPx(int viewHeightPx) const
{
    return m_storedPx > 0 ? m_storedPx : std::max(0, viewHeightPx / 3);
}

void ChatDock::reset(DockReport options, int viewHeightPx)
{
    m_docked = options.docked;
    m_animate = options.animate;
    m_storedPx = std::max(0, options.paneHeightPx);
    m_sliding = false;
    m_shownPx = m_docked ? targetPx(viewHeightPx) : 0;
}

void ChatDock::toggle(int viewHeightPx)
{
    m_docked = !m_docked;
    if (!m_animate) {
        m_sliding = false;
        m_shownPx = m_docked ? targetPx(viewHeightPx) : 0;
        return;
    }
    m_sliding = true;
}

bool ChatDock::slideStep(int viewHeightPx)
{
    if (!m_sliding) {
        return false;
    }
    if (m_docked) {
        const int target = targetPx(viewHeightPx);
        // With a target of 90 the steps show 25, 50, 75 and 90, and the fourth returns false.
        m_shownPx = std::min(m_shownPx + slideStepPx, target);
        m_sliding = m_shownPx < target;
    } else {
        m_shownPx = std::max(m_shownPx - slideStepPx, 0);
        m_sliding = m_shownPx > 0;
    }
    return m_sliding;
}

bool ChatDock::dragTo(int paneHeightPx, int viewHeightPx)
{
    if (!m_docked || m_sliding) {
        return false;
    }
    // In a view 200 high this accepts heights from 6 to 156.
    if (paneHeightPx <= systemPaneMinPx || viewHeightPx - paneHeightPx - splitterPx <= mainPaneMinPx) {
        return false;
    }
    m_shownPx = paneHeightPx;
    m_storedPx = paneHeightPx;
    return true;
}

void ChatDock::resized(int viewHeightPx)
{
    if (!m_docked || m_sliding) {
        return;
    }
    // A pane never sized by the user stays a third of the view as the view grows or shrinks.
    if (m_shownPx == 0 || m_storedPx == 0) {
        m_shownPx = targetPx(viewHeightPx);
    }
    if (m_shownPx + splitterPx > viewHeightPx - splitterBottomMarginPx) {
        // The stored height stays as it was, so report() still gives the user's own choice.
        m_shownPx = std::max(systemPaneMinPx, viewHeightPx - pulledUpMarginPx);
    }
}

} // namespace veskar::chattext
