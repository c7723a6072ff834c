#pragma once

#include "core/settings.h"
#include "ui/chattext/chat_dock.h"
#include "ui/chattext/chat_find.h"
#include "ui/chattext/chat_pane.h"
#include "ui/chattext/chat_text.h"
#include "ui/chattext/line_store.h"

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QAction;
class QScrollBar;

namespace veskar::ui {

// The chat text of a panel: the main pane and, while system messages are docked, the pane of
// system lines above it behind a splitter, with one vertical scroll bar. It draws the lines of the
// bound LineStore itself (wrapping, colour codes, selection), copies a dragged selection to the
// clipboard and holds new lines back while the user drags.
class ChatTextView final : public QWidget, private chattext::LineStoreListener {
    Q_OBJECT
public:
    // Auto-scroll while a drag stays above or below its pane.
    static constexpr int autoScrollIntervalMs = 10;
    static constexpr int wheelLines = 3;

    explicit ChatTextView(QWidget* parent = nullptr);
    ~ChatTextView() override;

    // Shows a store (the previous one is let go); nullptr is unbind.
    void bind(chattext::LineStore* store);
    void unbind();
    chattext::LineStore* store() const { return m_store; }

    // The chat colours; the defaults among them follow the palette (and its changes).
    void setColors(const core::ChatColors& colors);
    // The colour a line kind is drawn in.
    QColor kindColour(core::LineKind kind) const { return entryColour(chattext::kindColourEntry(kind)); }
    void setDock(bool docked, bool animate, int paneHeightPx);
    // For "Save window position".
    chattext::DockReport dockState() const { return m_dock.report(); }
    // "Dock system messages".
    void toggleDock();
    bool docked() const { return m_dock.docked(); }
    bool sliding() const { return m_dock.sliding(); }

    // The text area of a pane in this widget's coordinates (empty while the pane is hidden).
    QRect paneRect(chattext::Pane pane) const;
    QRect splitterRect() const;
    bool paneOverflows(chattext::Pane pane) const;
    const chattext::CharWidths& charWidths() const { return m_widths; }
    QScrollBar* scrollBar() const { return m_scrollBar; }
    QAction* clearAction() const { return m_clearAction; }
    QAction* dockAction() const { return m_dockAction; }
    bool selecting() const { return m_selecting; }
    // The text the last selection copied (a drag or "Select all"), which "Copy" copies again.
    const QString& selectedText() const { return m_selectedText; }
    // "Select all": every line the main pane keeps, to the clipboard.
    void selectAll();
    // "Copy": the last selection to the clipboard again.
    void copySelection();

    // Find (the panel's find bar): the text to look for, the next match either way, and the end
    // of finding. A match comes into view; every match in view is marked, the current one as a
    // selection is.
    struct FindResult {
        bool found = false;
        std::size_t position = 0; // the current match among all, counted from the newest
        std::size_t total = 0;
    };
    FindResult setFindText(const QString& text);
    FindResult findAgain(chattext::ChatFind::Direction direction);
    // Marks no match any more and goes back to the newest line.
    void endFind();
    bool finding() const { return m_find.active(); }

    // A line as a screen reader reads it: where it shows and its text without colour codes.
    struct ShownLine {
        chattext::Pane pane = chattext::Pane::Main;
        std::uint32_t number = 0;
        QString text;
        QRect rect; // its first sub-line, in this widget's coordinates
    };
    // The lines the panes show, in reading order: the system pane's (while docked) above the main
    // pane's, each from the top down.
    std::vector<ShownLine> shownLines() const;
    // The shown line and its character (in the text of shownLines) under a point.
    std::optional<std::pair<std::uint32_t, int>> characterAt(QPoint at) const;

signals:
    // "Find..." in the text menu.
    void findRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // chattext::LineStoreListener
    void rangeChanged() override;
    void lineAdded(core::LineKind kind) override;
    void cleared() override;
    void holdBroken() override;
    void lineHidden() override;
    void detached() override;

    chattext::PaneView paneView(chattext::Pane pane) const;
    int contentHeight() const;
    void measureFont();
    void relayout();
    void refreshScrollBar();
    void scrollBarAction(int action);
    void scrollLines(int lines);
    void paintPane(QPainter& painter, chattext::Pane pane);
    void paintSubLine(QPainter& painter, std::string_view text, core::LineKind kind, chattext::SubLine sub,
                      std::uint32_t number, QPoint at, chattext::Pane pane);
    QColor entryColour(int entry) const;
    void updateSelectionEnd(QPoint at);
    void autoScroll();
    void endDrag();
    void slideStep();
    // The text menu ("Clear text", "Dock system messages") at a point of this widget.
    void openMenu(QPoint at);
    // Tells screen readers of the newest line, which the main or system pane just drew.
    void announceNewestLine();
    // Brings the current match into view and reports it.
    FindResult showMatch(const std::optional<chattext::FoundText>& found);
    // The matches of a line to mark: the current one (empty span when it is elsewhere) and the
    // others.
    struct Marks {
        chattext::TextSpan current;
        std::vector<chattext::TextSpan> others;
    };
    Marks findMarks(std::uint32_t number, std::string_view text) const;

    chattext::LineStore* m_store = nullptr;
    chattext::ChatDock m_dock;
    chattext::CharWidths m_widths;
    core::ChatColors m_chatColors;
    std::array<QColor, chattext::colourTableEntries> m_colours;
    QColor m_background;
    std::array<bool, 2> m_overflow{};
    QScrollBar* m_scrollBar = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_dockAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_selectAllAction = nullptr;
    QAction* m_findAction = nullptr;
    chattext::ChatFind m_find;
    QString m_selectedText;
    QTimer m_slideTimer;
    QTimer m_autoScrollTimer;
    int m_autoScrollLines = 0; // -1 up (older), 1 down
    bool m_splitterHover = false;
    bool m_splitterDrag = false;
    bool m_selecting = false;
    chattext::Pane m_selectionPane = chattext::Pane::Main;
    chattext::TextPosition m_selectionStart;
    chattext::TextPosition m_selectionEnd;
    QPoint m_lastMouse;
    QPointer<QMenu> m_menu;
};

// A line's text (UTF-8) as the view draws it, with control characters and the characters that
// reorder text (bidirectional controls) replaced by a visible stand-in.
QString drawnText(std::string_view text);

} // namespace veskar::ui
