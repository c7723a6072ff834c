#pragma once

#include <QAccessibleWidget>

namespace veskar::ui {

class ChatTextView;

// The chat text as a screen reader meets it: read-only multi-line text whose text is the lines the
// panes show, in reading order, each ending in a line break. A selection made through it is copied
// to the clipboard, as a drag over the lines is.
class ChatTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ChatTextAccessible(ChatTextView* view);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text kind) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ChatTextView* view() const;
    QString wholeText() const;

    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_cursor = 0;
};

} // namespace veskar::ui
