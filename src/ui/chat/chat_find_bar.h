#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veskar::ui {

class ChatTextView;

// The row under a chat's text that finds text in it: the text to find, "Next" (further back,
// Enter or F3), "Previous" (forward again, Shift+Enter or Shift+F3), what was found, and "Close"
// (Esc). It finds as the text is typed; closing it marks nothing any more and the chat goes back
// to its newest line.
class ChatFindBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* notFoundText = "Not found";

    ChatFindBar(ChatTextView& view, QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    QString result() const;
    // Shows the bar with the keyboard in its text, all of it selected to type anew.
    void open();

public slots:
    void findNext();
    void findPrevious();
    void closeBar();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void showResult(bool found, std::size_t position, std::size_t total);

    ChatTextView& m_view;
    QLineEdit* m_input = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace veskar::ui
