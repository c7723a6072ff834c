#pragma once

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace veskar::ui {

class ImageButton;

// A row of tabs, one per value (the main window keeps one per joined network), with two scroll
// buttons at its right end. A tab is as wide as its text, half its icon and 20 pixels. The row
// shows tabs from the first visible one; the right scroll button is enabled while the last tab
// drawn is cut off, the left one while the first tab is scrolled out of view.
class TabRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabsMax = 255;
    static constexpr int iconPx = 16;
    static constexpr int tabPaddingPx = 20;
    static constexpr int scrollAreaPx = 32;  // the row ends this far before its right edge
    static constexpr int cutOffSlackPx = 11; // a tab is cut off when less than this remains after it
    static constexpr int rowHeightPx = 28;

    explicit TabRow(QWidget* parent = nullptr);

    // Adds a tab at the end; false when the row already holds tabsMax tabs.
    bool addTab(const QString& text, const QIcon& icon, std::uint64_t value);
    // Removes the tab of value: tabRemoved comes first; the selection then moves to the same
    // index (or the new last tab) and tabSelected tells of it. Removing all leaves none selected.
    void removeTab(std::uint64_t value);
    void removeAll();
    // Selects the tab of value; notify sends tabSelected as a click would.
    void select(std::uint64_t value, bool notify);
    // Selects the tab step places to the right (left when negative), wrapping around the row's
    // ends, and tells of it as a click would: Ctrl+PgDn, Ctrl+PgUp and Ctrl+Tab.
    void selectStep(int step);
    void rename(std::uint64_t value, const QString& text);

    int count() const { return static_cast<int>(m_tabs.size()); }
    int selectedIndex() const { return m_selected; }
    int firstVisible() const { return m_first; }
    std::uint64_t valueAt(int index) const { return m_tabs.at(static_cast<std::size_t>(index)).value; }
    QString textAt(int index) const { return m_tabs.at(static_cast<std::size_t>(index)).text; }
    int indexOf(std::uint64_t value) const;
    bool canScrollLeft() const;
    bool canScrollRight() const;
    void scrollLeft();
    void scrollRight();
    // The rectangle a tab is drawn in; empty when it is scrolled out of view.
    QRect tabRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabSelected(std::uint64_t value);
    void tabRemoved(std::uint64_t value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Tab {
        QString text;
        QIcon icon;
        std::uint64_t value = 0;
        int width = 0;
    };
    int measure(const Tab& tab) const;
    int rowEnd() const { return width() - scrollAreaPx; }
    int tabAt(const QPoint& point) const;
    bool cutOff(int index) const;
    void updateScrollButtons();
    // Tells screen readers that the tabs changed, or which one is selected now.
    void announceTabs();
    void announceSelection();

    std::vector<Tab> m_tabs;
    int m_selected = -1;
    int m_hover = -1;
    int m_pressed = -1;
    int m_first = 0;
    ImageButton* m_left = nullptr;
    ImageButton* m_right = nullptr;
};

} // namespace veskar::ui
