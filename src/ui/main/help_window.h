#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace veskar::ui {

// The user guide in a window of the program, for desktops without a web browser: one page at a
// time, its links to other pages and sections followed inside, with Back, Forward and Contents.
// Links that leave the guide's folder for the web are not followed.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Veskar help";

    // contents: the guide's index.html.
    HelpWindow(const QUrl& contents, QWidget* parent);

    // Shows a page (at its fragment's section) and comes forward.
    void showPage(const QUrl& page);
    // The page shown, with the section it was opened at.
    QUrl page() const;
    QTextBrowser* browser() const { return m_browser; }

public slots:
    void goBack();
    void goForward();
    void goToContents();

private:
    void followLink(const QUrl& link);
    void historyChanged();

    QUrl m_contents;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
};

} // namespace veskar::ui
