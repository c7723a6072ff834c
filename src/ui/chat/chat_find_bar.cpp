/*
 * Drives the text search of a ChatTextView from a row of widgets. The view does the searching and
 * marking and keeps the place; the bar passes it the typed text or a direction and shows the
 * position and total it returns. Closing ends the search in the view but keeps the typed text, so
 * open() can start it again. The view is held by reference and must outlive the bar's use of it.
 */
#include "ui/chat/chat_find_bar.h"

#include "ui/chat/chat_text_view.h"
#include "ui/chattext/chat_find.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace veskar::ui {

namespace {

constexpr int inputWidthPx = 200;

QPushButton* barButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    // Inside a dialog a push button is auto-default, and Enter could then press it; Enter in this
    // bar belongs to the input.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ChatFindBar::ChatFindBar(ChatTextView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setAccessibleName(QStringLiteral("Find bar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    layout->addWidget(label);
    m_input = new QLineEdit(this);
    m_input->setAccessibleName(QStringLiteral("Find in chat"));
    m_input->setMaxLength(static_cast<int>(chattext::ChatFind::needleBytesMax));
    m_input->setFixedWidth(inputWidthPx);
    m_input->installEventFilter(this);
    label->setBuddy(m_input);
    layout->addWidget(m_input);
    m_next = barButton(QStringLiteral("Next"), QStringLiteral("Next match, further back (Enter, F3)"), this);
    m_previous = barButton(QStringLiteral("Previous"),
                           QStringLiteral("Previous match, forward again (Shift+Enter, Shift+F3)"), this);
    layout->addWidget(m_next);
    layout->addWidget(m_previous);
    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setAccessibleName(QStringLiteral("Find result"));
    layout->addWidget(m_result, 1);
    m_close = barButton(QStringLiteral("Close"), QStringLiteral("Close the find bar (Esc)"), this);
    m_close->setAccessibleName(QStringLiteral("Close find bar"));
    layout->addWidget(m_close);

    connect(m_input, &QLineEdit::textChanged, this, &ChatFindBar::textChanged);
    connect(m_next, &QPushButton::clicked, this, &ChatFindBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &ChatFindBar::findPrevious);
    connect(m_close, &QPushButton::clicked, this, &ChatFindBar::closeBar);
    // The bar also filters itself, because a key its buttons ignore, such as Esc, travels up to it
    // as their parent.
    installEventFilter(this);
}

QString ChatFindBar::result() const
{
    return m_result->text();
}

void ChatFindBar::open()
{
    show();
    m_input->setFocus(Qt::ShortcutFocusReason);
    m_input->selectAll();
    // Setting the same text again would not fire textChanged, so the search that closeBar() ended
    // is restarted by hand. If the view is still finding, its marks and place are left alone.
    if (!m_input->text().isEmpty() && !m_view.finding()) {
        textChanged(m_input->text()); // marks again what the bar still holds
    }
}

void ChatFindBar::textChanged(const QString& text)
{
    // The empty text goes to the view as well, so that it learns there is nothing to find before
    // the label is cleared.
    const ChatTextView::FindResult found = m_view.setFindText(text);
    if (text.isEmpty()) {
        m_result->clear();
        return;
    }
    showResult(found.found, found.position, found.total);
}

void ChatFindBar::findNext()
{
    const auto found = m_view.findAgain(chattext::ChatFind::Direction::Older);
    showResult(found.found, found.position, found.total);
}

void ChatFindBar::findPrevious()
{
    const auto found = m_view.findAgain(chattext::ChatFind::Direction::Newer);
    showResult(found.found, found.position, found.total);
}

void ChatFindBar::showResult(bool found, std::size_t position, std::size_t total)
{
    // With nothing typed the label stays as textChanged() left it, so F3 in an empty bar does not
    // report "Not found".
    if (m_input->text().isEmpty()) {
        return;
    }
    // Position 2 of 7 matches reads "2 of 7".
    m_result->setText(found ? QStringLiteral("%1 of %2").arg(position).arg(total)
                            : QString::fromLatin1(notFoundText));
}

void ChatFindBar::closeBar()
{
    m_view.endFind();
    m_result->clear();
    hide();
    // Emitted after hide(), so a receiver that moves the keyboard has the last word over the focus
    // change that hiding causes.
    emit closed();
}

// Esc closes the bar from the input or from a button whose key press reaches the bar; Enter steps
// through matches in the input alone. Returning true stops the key there, so the window around
// does not act on it too.
bool ChatFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        closeBar();
        return true;
    }
    if (watched == m_input && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (key->modifiers() & Qt::ShiftModifier) {
            findPrevious();
        } else {
            findNext();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veskar::ui
