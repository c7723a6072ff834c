#pragma once

namespace veskar::chattext {

// What "Save window position" keeps of a chat view.
struct DockReport {
    bool animate = true;
    bool docked = true;
    int paneHeightPx = 0; // 0: a third of the view
    bool operator==(const DockReport&) const = default;
};

// The system pane of a chat view: docked or not, its height, the splitter below it and the slide
// that docking and undocking show. Heights are the system pane's own, without the splitter.
class ChatDock {
public:
    static constexpr int splitterPx = 3;
    static constexpr int slideStepPx = 25;
    static constexpr int slideIntervalMs = 10;
    // The splitter stops where the main pane would be 40 pixels high or the system pane 5.
    static constexpr int mainPaneMinPx = 40;
    static constexpr int systemPaneMinPx = 5;
    // A resize that leaves the splitter this close to the bottom pulls it up.
    static constexpr int splitterBottomMarginPx = 5;
    static constexpr int pulledUpMarginPx = 11;

    explicit ChatDock(DockReport options = {});

    // The state being entered: filters follow it at once, also while the pane slides.
    bool docked() const { return m_docked; }
    bool animate() const { return m_animate; }
    bool sliding() const { return m_sliding; }
    // The system pane's height as shown now (0 while hidden).
    int shownHeightPx() const { return m_shownPx; }
    bool systemPaneShown() const { return m_shownPx > 0; }

    // Sets the options of a freshly created or reconfigured view; no slide.
    void reset(DockReport options, int viewHeightPx);
    // "Dock system messages": at once without the animation flag, else one slide step per call of
    // slideStep until it returns false.
    void toggle(int viewHeightPx);
    bool slideStep(int viewHeightPx);
    // A drag of the splitter to a system pane height; refused outside the limits.
    bool dragTo(int paneHeightPx, int viewHeightPx);
    void resized(int viewHeightPx);

    DockReport report() const { return {m_animate, m_docked, m_storedPx}; }

private:
    int targetPx(int viewHeightPx) const;

    bool m_docked = true;
    bool m_animate = true;
    bool m_sliding = false;
    int m_storedPx = 0;
    int m_shownPx = 0;
};

} // namespace veskar::chattext
