/*
 * Turns resize, mouse, key, wheel and menu events into changes of the dock, the store's scroll
 * position and the dragged selection. A press that hits a line puts the store on hold and starts a
 * selection, moves shift its end, and the release copies the text and lets the store go. The
 * m_selecting flag ties these steps together: whatever ends a drag early clears it, and the later
 * release then copies nothing. Dock changes are followed by relayout(), because the pane and
 * splitter rectangles are worked out from the dock.
 */
#include "ui/chat/chat_text_view.h"
#include "ui/desktop/wire_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

// The chat text view's geometry and input: resizing, the mouse (selection, splitter drag),
// keys, the wheel and the context menu.
namespace veskar::ui {

void ChatTextView::resizeEvent(QResizeEvent*)
{
    // The dock takes the new height before relayout(), which sizes the panes from it.
    m_dock.resized(contentHeight());
    relayout();
}

void ChatTextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The scroll bar's page step is computed from the line height, so the font is measured
        // before the layout.
        measureFont();
        relayout();
    } else if (event->type() == QEvent::PaletteChange) {
        setColors(m_chatColors); // the defaults follow the new palette
    }
    QWidget::changeEvent(event);
}

void ChatTextView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A press during a slide is dropped, since the panes under the pointer are still moving.
    if (event->button() != Qt::LeftButton || m_dock.sliding()) {
        return;
    }
    if (splitterRect().contains(at)) {
        m_splitterDrag = true;
        return;
    }
    for (const chattext::Pane pane : {chattext::Pane::Main, chattext::Pane::System}) {
        const QRect area = paneRect(pane);
        if (!area.contains(at)) {
            continue;
        }
        setFocus(Qt::MouseFocusReason);
        // The click gives focus even without a store or while the store already holds, but it
        // starts no selection then.
        if (m_store == nullptr || m_store->holding()) {
            return;
        }
        const chattext::PaneView view = paneView(pane);
        const auto hit = chattext::hitTest(*m_store, view, chattext::layoutPane(*m_store, view),
                                           at.x() - area.left(), at.y() - area.top());
        // Hold only once a line is hit: a press on nothing must not leave the store holding.
        if (hit && m_store->hold()) {
            m_selecting = true;
            m_selectionPane = pane;
            // Both ends start at the same position, so a plain click gives an empty selection,
            // which the release does not copy.
            m_selectionStart = *hit;
            m_selectionEnd = *hit;
            update(area);
        }
        return;
    }
}

void ChatTextView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Kept for autoScroll(), which the timer calls without a mouse event.
    m_lastMouse = at;
    if (m_splitterDrag) {
        if (m_dock.dragTo(at.y(), contentHeight())) {
            relayout();
        }
        return;
    }
    if (m_selecting) {
        const QRect area = paneRect(m_selectionPane);
        // QRect::bottom() is the last row inside: a pane with top 1 and height 100 scrolls up from
        // y = 0 and down from y = 101.
        m_autoScrollLines = at.y() < area.top() ? -1 : at.y() > area.bottom() ? 1 : 0;
        if (m_autoScrollLines == 0) {
            m_autoScrollTimer.stop();
        } else if (!m_autoScrollTimer.isActive()) {
            // The first step runs at once instead of after one timer interval, and it moves the
            // selection end itself.
            autoScroll();
            m_autoScrollTimer.start();
            return;
        }
        updateSelectionEnd(at);
        return;
    }
    const bool hover = splitterRect().contains(at);
    if (hover != m_splitterHover) {
        m_splitterHover = hover;
        setCursor(hover ? Qt::SplitVCursor : Qt::IBeamCursor);
        update(splitterRect());
    }
}

void ChatTextView::updateSelectionEnd(QPoint at)
{
    if (m_store == nullptr) {
        return;
    }
    const QRect area = paneRect(m_selectionPane);
    const int halfLine = m_widths.lineHeight() / 2;
    // While scrolling the hit stays half a line inside the pane.
    const int y = std::clamp(at.y() - area.top(), std::min(halfLine, area.height() - 1),
                             std::max(0, area.height() - 1 - halfLine));
    // A drag past the left or right side counts as the pane's first or last pixel column.
    const int x = std::clamp(at.x() - area.left(), 0, std::max(0, area.width() - 1));
    const chattext::PaneView view = paneView(m_selectionPane);
    const auto hit = chattext::hitTest(*m_store, view, chattext::layoutPane(*m_store, view), x, y);
    // Moves that stay on one text position cost no redraw. A real change is drawn at once by
    // repaint(), not queued as update() would do.
    if (hit && !(*hit == m_selectionEnd)) {
        m_selectionEnd = *hit;
        repaint(area);
    }
}

void ChatTextView::autoScroll()
{
    if (!m_selecting || m_autoScrollLines == 0) {
        m_autoScrollTimer.stop();
        return;
    }
    // Scroll first: the hit test then runs on the moved lines, so the selection end follows each
    // step.
    scrollLines(m_autoScrollLines);
    updateSelectionEnd(m_lastMouse);
}

// Ends the drag on the view's side alone. The store's hold is left to the caller: the mouse
// release and unbind() let it go after this call.
void ChatTextView::endDrag()
{
    m_selecting = false;
    m_autoScrollTimer.stop();
    m_autoScrollLines = 0;
    update();
}

void ChatTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_splitterDrag) {
        m_splitterDrag = false;
        m_splitterHover = splitterRect().contains(event->position().toPoint());
        update();
        return;
    }
    // A cleared store, a broken hold or a change of store may have ended the drag before the
    // button came up.
    if (!m_selecting) {
        return;
    }
    updateSelectionEnd(event->position().toPoint());
    endDrag();
    if (m_store == nullptr) {
        return;
    }
    const auto [start, end] = chattext::ordered(m_selectionStart, m_selectionEnd);
    if (!(start == end)) {
        // The text is read before release(), while new lines are still held back. If nothing can
        // be copied, the kept text becomes empty and copySelection() clears the clipboard.
        const auto copied = chattext::copiedText(*m_store, m_selectionPane, m_dock.docked(), start, end);
        m_selectedText = copied ? shownText(*copied) : QString();
        copySelection();
    }
    m_store->release();
}

void ChatTextView::copySelection()
{
    if (m_selectedText.isEmpty()) {
        QGuiApplication::clipboard()->clear();
    } else {
        QGuiApplication::clipboard()->setText(m_selectedText);
    }
}

void ChatTextView::selectAll()
{
    if (m_store == nullptr || m_store->empty()) {
        return;
    }
    const chattext::TextPosition first{.line = m_store->oldest(), .character = 0};
    // Line numbers run up to count(), and the end lies one past the last character, so the newest
    // line is taken whole.
    const chattext::TextPosition last{.line = m_store->count(),
                                      .character = m_store->text(m_store->newestLine()).size()};
    const auto copied = chattext::copiedText(*m_store, chattext::Pane::Main, m_dock.docked(), first, last);
    m_selectedText = copied ? shownText(*copied) : QString();
    copySelection();
}

void ChatTextView::leaveEvent(QEvent*)
{
    // During a splitter drag the highlight stays although the pointer has left the widget.
    if (m_splitterHover && !m_splitterDrag) {
        m_splitterHover = false;
        setCursor(Qt::IBeamCursor);
        update(splitterRect());
    }
}

void ChatTextView::keyPressEvent(QKeyEvent* event)
{
    // Tested before the scroll bar's state, so the menu opens by key even when there is nothing to
    // scroll.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        const QRect main = paneRect(chattext::Pane::Main);
        openMenu(main.isEmpty() ? rect().center() : main.topLeft() + QPoint(chattext::textLeftPx, 0));
        return;
    }
    if (!m_scrollBar->isEnabled()) {
        // The base class leaves the key unaccepted, so it passes on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        scrollBarAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        scrollBarAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        scrollBarAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        scrollBarAction(QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ChatTextView::wheelEvent(QWheelEvent* event)
{
    if (!m_scrollBar->isEnabled() || m_selecting) {
        event->ignore();
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    // One wheel notch is 120. A delta of 240 gives 2 steps and scrollLines(-6), which is six lines
    // up.
    scrollLines(-steps * wheelLines);
}

void ChatTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key's own event opens the menu at the text, not under the mouse pointer.
    const QRect main = paneRect(chattext::Pane::Main);
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard && !main.isEmpty();
    openMenu(byKey ? main.topLeft() + QPoint(chattext::textLeftPx, 0) : event->pos());
}

void ChatTextView::openMenu(QPoint at)
{
    if (m_dock.sliding() || m_selecting || (m_menu != nullptr && m_menu->isVisible())) {
        return;
    }
    m_menu = new QMenu(this);
    // The menu deletes itself on closing and the QPointer then reads null. The actions are
    // children of the view, so they outlive each menu.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setAccessibleName(QStringLiteral("Chat text menu"));
    m_copyAction->setEnabled(!m_selectedText.isEmpty());
    m_selectAllAction->setEnabled(m_store != nullptr && !m_store->empty());
    m_menu->addAction(m_copyAction);
    m_menu->addAction(m_selectAllAction);
    m_menu->addAction(m_findAction);
    m_menu->addSeparator();
    m_menu->addAction(m_clearAction);
    m_menu->addAction(m_dockAction);
    m_menu->popup(mapToGlobal(at));
}

// paintEvent() draws the main pane's edge in the highlight colour while the view has the focus, so
// gaining and losing it both redraw.
void ChatTextView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void ChatTextView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace veskar::ui
