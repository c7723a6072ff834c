/*
 * Shows one room's chat lines as plain text above an input line and reports what the user does
 * through signals. Text comes in through showRoom, which replaces everything, and appendLine,
 * which adds to the end; both strip the colour codes first. Typed lines leave through lineEntered,
 * and the panel does not add them to the chat text itself. A room serial of 0 stands for no room.
 */
#include "ui/chat_panel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace veskar::ui {

QString withoutColourCodes(const QString& line)
{
    QString plain;
    plain.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A code is three characters long, so the bounds check comes before the look ahead:
        // "|K4Hi" gives "Hi", while "|K" at the end of a line stays as text.
        const bool code = line[i] == QLatin1Char('|') && i + 2 < line.size() &&
                          (line[i + 1] == QLatin1Char('K') || line[i + 1] == QLatin1Char('C')) &&
                          QStringLiteral("0123456789ABCDEFabcdef").contains(line[i + 2]);
        if (code) {
            // The loop's own step passes the third character.
            i += 2;
            continue;
        }
        plain.append(line[i]);
    }
    return plain;
}

ChatPanel::ChatPanel(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Chat panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto* header = new QHBoxLayout();
    m_menu = new QToolButton(this);
    m_menu->setText(QStringLiteral("\u2630"));
    m_menu->setAccessibleName(QStringLiteral("Port menu"));
    m_menu->setToolTip(QStringLiteral("Ports of this network"));
    m_menu->setAutoRaise(true);
    header->addWidget(m_menu);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleName(QStringLiteral("Room"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    m_lines = new QPlainTextEdit(this);
    m_lines->setReadOnly(true);
    m_lines->setAccessibleName(QStringLiteral("Chat text"));
    // The oldest lines drop off the top once the limit is passed.
    m_lines->setMaximumBlockCount(linesShownMax);
    m_lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_lines->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_lines, 1);

    m_input = new QLineEdit(this);
    m_input->setAccessibleName(QStringLiteral("Input line"));
    m_input->setMaxLength(inputCharsMax);
    m_input->installEventFilter(this);
    layout->addWidget(m_input);

    connect(m_menu, &QToolButton::clicked, this, &ChatPanel::menuRequested);
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_input->text();
        if (text.isEmpty() || m_room == 0) {
            return;
        }
        // Cleared before the signal, so text that a handler puts into the line is not wiped.
        m_input->clear();
        emit lineEntered(text);
    });
    // Sets the state of the widgets made above, so it has to come after them.
    showNoRoom();
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The type is checked before the cast, as only key events may be read as QKeyEvent. Returning
    // true keeps Esc from the input line.
    if (watched == m_input && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatPanel::showRoom(core::Serial room, const QString& title, const QStringList& lines)
{
    m_room = room;
    setTitle(title);
    QStringList plain;
    plain.reserve(lines.size());
    for (const QString& line : lines) {
        plain.append(withoutColourCodes(line));
    }
    m_lines->setPlainText(plain.join(QLatin1Char('\n')));
    m_lines->moveCursor(QTextCursor::End);
    m_input->setEnabled(true);
    m_menu->setEnabled(true);
}

// Unsent text stays in the disabled input line, and the menu button stays usable.
void ChatPanel::showNoRoom()
{
    m_room = 0;
    m_title->setText(QStringLiteral("No port is open"));
    m_lines->clear();
    m_input->setEnabled(false);
    m_menu->setEnabled(true);
}

void ChatPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString ChatPanel::title() const
{
    return m_title->text();
}

void ChatPanel::appendLine(const QString& line)
{
    m_lines->appendPlainText(withoutColourCodes(line));
}

void ChatPanel::clear()
{
    m_lines->clear();
}

void ChatPanel::focusInput()
{
    m_input->setFocus();
}

} // namespace veskar::ui
