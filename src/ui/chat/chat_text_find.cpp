#include "ui/chat/chat_text_view.h"
#include "ui/desktop/wire_text.h"

// The chat text view's find: the text looked for, its matches brought into view and marked.
namespace veskar::ui {

ChatTextView::FindResult ChatTextView::setFindText(const QString& text)
{
    m_find.setNeedle(typedText(text)); // the lines are UTF-8 too
    const FindResult result = m_store != nullptr ? showMatch(m_find.findFromAnchor(*m_store)) : FindResult{};
    update();
    return result;
}

ChatTextView::FindResult ChatTextView::findAgain(chattext::ChatFind::Direction direction)
{
    const FindResult result = m_store != nullptr ? showMatch(m_find.find(*m_store, direction)) : FindResult{};
    update();
    return result;
}

void ChatTextView::endFind()
{
    m_find.clear();
    // Back where the conversation goes on.
    if (m_store != nullptr && !m_store->following()) {
        m_store->scrollTo(m_store->count());
    }
    update();
}

ChatTextView::FindResult ChatTextView::showMatch(const std::optional<chattext::FoundText>& found)
{
    if (!found || m_store == nullptr) {
        return {};
    }
    const chattext::LineRef line = m_store->line(found->line);
    // A system line shows in the upper pane while those are docked.
    const chattext::Pane pane = m_dock.docked() && m_store->kind(line) == core::LineKind::System
                                    ? chattext::Pane::System
                                    : chattext::Pane::Main;
    bool inView = false;
    if (!paneRect(pane).isEmpty()) {
        for (const chattext::PlacedLine& placed : chattext::layoutPane(*m_store, paneView(pane)).lines) {
            inView = inView || (placed.line.number == found->line && placed.topPx >= 0);
        }
    }
    if (!inView) {
        m_store->scrollTo(found->line); // at the bottom of its pane
    }
    const chattext::ChatFind::Tally tally = m_find.tally(*m_store);
    return {true, tally.position, tally.total};
}

ChatTextView::Marks ChatTextView::findMarks(std::uint32_t number, std::string_view text) const
{
    Marks marks;
    const std::optional<chattext::FoundText> current =
        m_store != nullptr ? m_find.current(*m_store) : std::nullopt;
    for (const chattext::TextSpan& match : m_find.matchesIn(text)) {
        if (current && current->line == number && current->span == match) {
            marks.current = match;
        } else {
            marks.others.push_back(match);
        }
    }
    return marks;
}

} // namespace veskar::ui
