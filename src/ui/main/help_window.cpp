/*
 * Shows the pages of the guide in a text browser below a row of navigation buttons. Pages change
 * through setSource or the browser's own history, and its historyChanged signal then updates the
 * Back and Forward buttons, so the window keeps no history itself. Clicked links go through
 * followLink, which decides whether they are opened.
 */
#include "ui/main/help_window.h"

#include "ui/desktop/icons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

constexpr int initialWidthPx = 760;
constexpr int initialHeightPx = 620;

// The name is passed apart from the text, which holds an ampersand for the shortcut.
QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setAccessibleName(name);
    return made;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns and deletes it.
HelpWindow::HelpWindow(const QUrl& contents, QWidget* parent)
    : QWidget(parent, Qt::Window), m_contents(contents)
{
    setWindowTitle(QString::fromLatin1(title));
    setAccessibleName(windowTitle());
    setWindowIcon(icon("veskar-help"));
    resize(initialWidthPx, initialHeightPx);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    m_back = button(QStringLiteral("&Back"), QStringLiteral("Back"), this);
    m_forward = button(QStringLiteral("&Forward"), QStringLiteral("Forward"), this);
    QPushButton* home = button(QStringLiteral("&Contents"), QStringLiteral("Contents"), this);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(home);
    row->addStretch();
    layout->addLayout(row);

    m_browser = new QTextBrowser(this);
    m_browser->setAccessibleName(QStringLiteral("Page"));
    // Links are followed here, so that none leaves the guide unasked.
    m_browser->setOpenLinks(false);
    // With link opening off, a click only emits anchorClicked, and followLink has to load the
    // page.
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    // Focus given to the window goes to the page, so the keys scroll it at once.
    setFocusProxy(m_browser);

    connect(m_back, &QPushButton::clicked, this, &HelpWindow::goBack);
    connect(m_forward, &QPushButton::clicked, this, &HelpWindow::goForward);
    connect(home, &QPushButton::clicked, this, &HelpWindow::goToContents);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(m_browser, &QTextBrowser::historyChanged, this, &HelpWindow::historyChanged);
    // Called once by hand, as no page has been loaded yet: both buttons start disabled.
    historyChanged();
}

void HelpWindow::showPage(const QUrl& page)
{
    m_browser->setSource(page);
    show();
    // If the window is already open, show() changes nothing; these two calls bring it to the
    // front.
    raise();
    activateWindow();
}

QUrl HelpWindow::page() const
{
    return m_browser->source();
}

void HelpWindow::goBack()
{
    m_browser->backward();
}

void HelpWindow::goForward()
{
    m_browser->forward();
}

void HelpWindow::goToContents()
{
    // Counts as a new step in the history, so Back returns to the page left.
    m_browser->setSource(m_contents);
}

void HelpWindow::followLink(const QUrl& link)
{
    // Links are relative to the current page: on guide/index.html, rooms.html becomes
    // guide/rooms.html. Pages must have file URLs, or their relative links fail the check below; a
    // link with another scheme does nothing.
    const QUrl resolved = m_browser->source().resolved(link);
    if (resolved.isLocalFile()) {
        m_browser->setSource(resolved);
    }
}

void HelpWindow::historyChanged()
{
    m_back->setEnabled(m_browser->isBackwardAvailable());
    m_forward->setEnabled(m_browser->isForwardAvailable());
}

} // namespace veskar::ui
