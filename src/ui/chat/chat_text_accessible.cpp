/*
 * Flattens the laid-out panes into one string and translates between offsets in it, line numbers
 * and points on the screen. shownLines() is the common source: the whole text, the announcement
 * and both point lookups walk its result, counting each line's length plus one for its break, so
 * their offsets agree. The text is rebuilt on each call, so an offset holds only until the panes
 * scroll or change. Only the selection and the cursor are kept between calls, as plain offsets
 * into that text.
 */
#include "ui/chat/chat_text_accessible.h"

#include "ui/chat/chat_text_view.h"
#include "ui/desktop/wire_text.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

// The chat text view's side that screen readers use: the lines it shows, a line under a point and
// the announcement of a new line; and the accessible interface built on them.
namespace veskar::ui {

namespace {

// A single character: the offset sums below add 1 per line for it.
constexpr QChar lineEnd = QLatin1Char('\n');

} // namespace

// Yields the upper pane's lines before the main pane's, and nothing without a store. Each
// rectangle covers only the line's first row, and its top may lie above the pane when a wrapped
// line is partly scrolled out.
std::vector<ChatTextView::ShownLine> ChatTextView::shownLines() const
{
    std::vector<ShownLine> shown;
    if (m_store == nullptr) {
        return shown;
    }
    const int lineHeight = m_widths.lineHeight();
    for (const chattext::Pane pane : {chattext::Pane::System, chattext::Pane::Main}) {
        const QRect area = paneRect(pane);
        if (area.isEmpty()) {
            continue;
        }
        const chattext::PaneLayout layout = chattext::layoutPane(*m_store, paneView(pane));
        // The layout runs newest first; a screen reader reads from the top down.
        for (auto placed = layout.lines.rbegin(); placed != layout.lines.rend(); ++placed) {
            // With rows of 15 px, a line of two rows at -30 ends at 0 and is skipped; one of three
            // rows ends at 15 and is kept.
            const int bottom = placed->topPx + static_cast<int>(placed->subLines.size()) * lineHeight;
            if (bottom <= 0) {
                continue; // scrolled out above the pane
            }
            const std::string plain = chattext::withoutColourCodes(m_store->text(placed->line));
            shown.push_back({pane, placed->line.number, drawnText(plain),
                             QRect(area.left(), area.top() + placed->topPx, area.width(), lineHeight)});
        }
    }
    return shown;
}

// Gives the line's number and an index into its drawn text, the same text shownLines() holds, so
// offsetAtPoint() can add the two up.
std::optional<std::pair<std::uint32_t, int>> ChatTextView::characterAt(QPoint at) const
{
    if (m_store == nullptr) {
        return std::nullopt;
    }
    for (const chattext::Pane pane : {chattext::Pane::System, chattext::Pane::Main}) {
        const QRect area = paneRect(pane);
        if (!area.contains(at)) {
            continue;
        }
        const chattext::PaneView view = paneView(pane);
        const auto hit = chattext::hitTest(*m_store, view, chattext::layoutPane(*m_store, view),
                                           at.x() - area.left(), at.y() - area.top());
        if (!hit) {
            return std::nullopt;
        }
        const std::string_view text = m_store->text(m_store->line(hit->line));
        // The hit counts in the stored text, colour codes included. Converting only the part
        // before it gives the index as drawn.
        const std::string before = chattext::withoutColourCodes(text.substr(0, hit->character));
        return std::pair{hit->line, static_cast<int>(drawnText(before).size())};
    }
    return std::nullopt;
}

// Works out the layout only while an assistive client is active. When the newest line is not among
// those shown, as after scrolling back, nothing is announced.
void ChatTextView::announceNewestLine()
{
    if (!QAccessible::isActive() || m_store == nullptr) {
        return;
    }
    int offset = 0;
    for (const ShownLine& line : shownLines()) {
        // The newest line's number equals the store's count.
        if (line.number == m_store->count()) {
            QAccessibleTextInsertEvent event(this, offset, line.text + lineEnd);
            QAccessible::updateAccessibility(&event);
            return;
        }
        offset += static_cast<int>(line.text.size()) + 1;
    }
}

ChatTextAccessible::ChatTextAccessible(ChatTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

ChatTextView* ChatTextAccessible::view() const
{
    return static_cast<ChatTextView*>(widget());
}

QAccessible::State ChatTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* ChatTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) {
        // The cast must come before the conversion to void*: with two base classes, the text
        // interface may sit at another address than the object itself.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ChatTextAccessible::wholeText() const
{
    QString whole;
    for (const ChatTextView::ShownLine& line : view()->shownLines()) {
        whole += line.text;
        whole += lineEnd;
    }
    return whole;
}

QString ChatTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value) {
        return wholeText();
    }
    return QAccessibleWidget::text(kind);
}

// A negative end means the end of the text, and an end before the start gives an empty string.
// With "ab" and "cde" shown, the whole is 7 characters: (3, -1) gives "cde" and its break, (5, 2)
// gives nothing.
QString ChatTextAccessible::text(int startOffset, int endOffset) const
{
    const QString whole = wholeText();
    const int start = std::clamp(startOffset, 0, static_cast<int>(whole.size()));
    const int end = endOffset < 0 ? static_cast<int>(whole.size())
                                  : std::clamp(endOffset, start, static_cast<int>(whole.size()));
    return whole.mid(start, end - start);
}

int ChatTextAccessible::characterCount() const
{
    return static_cast<int>(wholeText().size());
}

// An index other than 0, or an empty selection, reports 0 to 0.
void ChatTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const bool any = selectionIndex == 0 && m_selectionEnd > m_selectionStart;
    *startOffset = any ? m_selectionStart : 0;
    *endOffset = any ? m_selectionEnd : 0;
}

int ChatTextAccessible::selectionCount() const
{
    return m_selectionEnd > m_selectionStart ? 1 : 0;
}

// There is one selection at most, so adding one replaces the last.
void ChatTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ChatTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) {
        m_selectionStart = m_selectionEnd = 0;
    }
}

// Accepts the ends in either order and clamps them to the text: (5, 1) selects 1 to 5 and puts the
// cursor at 5. An empty range clears the selection and leaves the clipboard alone.
void ChatTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0) {
        return;
    }
    const int count = characterCount();
    m_selectionStart = std::clamp(std::min(startOffset, endOffset), 0, count);
    m_selectionEnd = std::clamp(std::max(startOffset, endOffset), 0, count);
    m_cursor = m_selectionEnd;
    if (m_selectionEnd > m_selectionStart) {
        // As a drag over the lines does, the selection goes to the clipboard, without its final
        // line break.
        QString copied = text(m_selectionStart, m_selectionEnd);
        // Only the copy is shortened: selecting 0 to 3 over "ab" and its break copies "ab", while
        // the selection still ends at 3.
        if (copied.endsWith(lineEnd)) {
            copied.chop(1);
        }
        QGuiApplication::clipboard()->setText(copied);
    }
}

int ChatTextAccessible::cursorPosition() const
{
    // Clamped again on reading, since fewer characters may be shown now than when the cursor was
    // set.
    return std::min(m_cursor, characterCount());
}

void ChatTextAccessible::setCursorPosition(int position)
{
    m_cursor = std::clamp(position, 0, characterCount());
}

// Answers with the first row of the line holding the offset, in screen coordinates, not with the
// single character's box. A line's break belongs to that line; an offset outside the text gives an
// empty rectangle.
QRect ChatTextAccessible::characterRect(int offset) const
{
    int start = 0;
    for (const ChatTextView::ShownLine& line : view()->shownLines()) {
        const int end = start + static_cast<int>(line.text.size()) + 1;
        if (offset >= start && offset < end) {
            return QRect(view()->mapToGlobal(line.rect.topLeft()), line.rect.size());
        }
        start = end;
    }
    return {};
}

// Takes a screen point and returns -1 when no character is hit. Index 2 in the second line, after
// a first line of 2 characters, gives 3 + 2 = 5.
int ChatTextAccessible::offsetAtPoint(const QPoint& point) const
{
    const auto hit = view()->characterAt(view()->mapFromGlobal(point));
    if (!hit) {
        return -1;
    }
    int start = 0;
    for (const ChatTextView::ShownLine& line : view()->shownLines()) {
        if (line.number == hit->first) {
            return start + std::min(hit->second, static_cast<int>(line.text.size()));
        }
        start += static_cast<int>(line.text.size()) + 1;
    }
    return -1;
}

void ChatTextAccessible::scrollToSubstring(int, int)
{
    // The text is what the panes show: it is on screen already.
}

// Reports no attributes, over an empty range at the offset asked for.
QString ChatTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace veskar::ui
