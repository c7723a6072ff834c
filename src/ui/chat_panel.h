#pragma once

#include "core/serial.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace veskar::ui {

// A chat line without its colour switches ("|K" or "|C" and a hexadecimal digit).
QString withoutColourCodes(const QString& line);

// The main window's chat panel: the header with the shown room and its menu button, the chat
// lines and the input line. It shows one room at a time, named by serials.
class ChatPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int inputCharsMax = 350;
    static constexpr int linesShownMax = 2000;

    explicit ChatPanel(QWidget* parent = nullptr);

    // Binds the panel to a room (its lines so far given), or to none.
    void showRoom(core::Serial room, const QString& title, const QStringList& lines);
    void showNoRoom();
    core::Serial room() const { return m_room; }
    void setTitle(const QString& title);
    void appendLine(const QString& line);
    void clear();
    void focusInput();

    QLineEdit* input() const { return m_input; }
    QPlainTextEdit* lines() const { return m_lines; }
    QToolButton* menuButton() const { return m_menu; }
    QString title() const;

signals:
    // A line typed and entered (as typed; the caller converts it).
    void lineEntered(const QString& text);
    // Esc in the input line.
    void escapePressed();
    // The header's menu button (the port menu).
    void menuRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::Serial m_room = 0;
    QLabel* m_title = nullptr;
    QToolButton* m_menu = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLineEdit* m_input = nullptr;
};

} // namespace veskar::ui
