/*
 * Checks that asking for help opens the built-in help window at the section for the window in use,
 * and that this window handles links and history by itself. The fixture tests compare addresses
 * alone, in a guide folder that does not exist. The test of the window on its own loads the real
 * guide pages, so it can also check their text.
 */
#include "app/help_places.h"
#include "messaging/messaging.h"
#include "support/desktop_fixture.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/question_box_window.h"
#include "ui/chat/chat_panel.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_view.h"
#include "ui/main/help_window.h"
#include "ui/messages/compose_window.h"
#include "widget_lookup.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Ann looks for help in the window she is in. Her desktop has no web browser, so the guide opens
// in a window of Veskar, at the section about that window.

namespace veskar::ui {
namespace {

using testing::findWindow;

// Where the instance's guide lies (the desktop instance names a folder that does not exist).
QUrl placeInTestBook(const char* page, const char* section = "")
{
    QUrl url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/") + QLatin1String(page));
    // The fragment is set only when a section is given. Qt keeps an empty fragment that is not
    // null as a lone "#", and such an address would differ from that of the bare page.
    if (*section != '\0') {
        url.setFragment(QLatin1String(section));
    }
    return url;
}

// Points into the guide's source folder, named at build time, so the pages can be loaded and their
// text read.
QUrl placeInGuide(const QString& page, const QString& section = {})
{
    QUrl url = QUrl::fromLocalFile(QStringLiteral(VESKAR_GUIDE_SOURCE_DIR "/") + page);
    if (!section.isEmpty()) {
        url.setFragment(section);
    }
    return url;
}

struct HelpFixture : ::veskar::testing::AnnAndBobOnTheDesktop {
    HelpFixture()
    {
        ann->instance.open(5);
        bob.open(5);
        exchange();
    }
    void exchange() { settleRequests(); }
    // A missing or hidden window gives an empty address. That never equals an expected place, so a
    // key press that opens nothing fails its case.
    QUrl shownPlace() const
    {
        HelpWindow* help = ann->window.helpWindow();
        return help != nullptr && help->isVisible() ? help->page() : QUrl();
    }
};

TEST_F(HelpFixture, F1AndHelpOpenTheSectionAboutTheWindowTheyArePressedIn)
{
    struct Case {
        const char* what;
        std::function<void()> press;
        QUrl expected;
    } cases[] = {
        {"F1 in the main window's input line",
         [&] { QTest::keyClick(ann->window.panel()->input(), Qt::Key_F1); }, placeInTestBook("index.html")},
        {"Help (Alt+H) of the main window", [&] { ann->window.actions().help->trigger(); },
         placeInTestBook("index.html")},
        {"F1 in the compose window",
         [&] {
             // An ASSERT inside this lambda leaves just the lambda. The loop still goes on to
             // compare the shown place, and the other cases run.
             ann->instance.core.messaging().composeTo(ann->instance.port(5), ann->instance.user("Bob"));
             veskar::testing::DesktopInstance::settle();
             ComposeWindow* compose = findWindow<ComposeWindow>();
             ASSERT_NE(compose, nullptr);
             // A key press goes to the widget that has the focus. If the window has none, the
             // press goes to the window itself, so the case does not depend on which field starts
             // with the focus.
             QTest::keyClick(compose->focusWidget() != nullptr ? compose->focusWidget() : compose,
                             Qt::Key_F1);
         },
         placeInTestBook("messages.html", "compose")},
        {"F1 in the torn-off User list",
         [&] {
             ann->window.userList()->tearOff();
             veskar::testing::DesktopInstance::settle();
             QTest::keyClick(ann->window.userList()->tree(), Qt::Key_F1);
         },
         placeInTestBook("chatting.html", "rooms")},
    };
    for (const Case& c : cases) {
        c.press();
        veskar::testing::DesktopInstance::settle();
        EXPECT_EQ(shownPlace(), c.expected) << c.what;
        // The first two cases expect the same page. If the window stayed visible, the second would
        // pass even when the Help action did nothing.
        if (HelpWindow* help = ann->window.helpWindow()) {
            help->hide();
        }
    }
}

TEST(HelpWindowTest, TheGuidesOwnWindowFollowsItsLinksAndSectionsAndGoesBack)
{
    HelpWindow help(placeInGuide(QStringLiteral("index.html")), nullptr);
    // Opening a page from outside also sets the point to which going back returns after the link
    // has been followed.
    help.showPage(placeInGuide(QStringLiteral("settings.html"), QStringLiteral("advanced")));
    EXPECT_EQ(help.windowTitle(), "Veskar help");
    EXPECT_EQ(help.page(), placeInGuide(QStringLiteral("settings.html"), QStringLiteral("advanced")));
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("Every setting")));

    // A link to another page's section, as a reader clicks it.
    emit help.browser()->anchorClicked(QUrl(QStringLiteral("privacy.html#modes")));
    // The link was relative, so it has to be resolved against the folder of the page on display.
    EXPECT_EQ(help.page(), placeInGuide(QStringLiteral("privacy.html"), QStringLiteral("modes")));
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("The four modes")));
    // A link to the web is not followed from here.
    emit help.browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(help.page(), placeInGuide(QStringLiteral("privacy.html"), QStringLiteral("modes")));

    help.goBack();
    // One step back reaches the settings page. Had the refused web link entered the history, this
    // step would have ended on the privacy page.
    EXPECT_EQ(help.page(), placeInGuide(QStringLiteral("settings.html"), QStringLiteral("advanced")));
    help.goToContents();
    // The contents page is the place that was given to the constructor.
    EXPECT_EQ(help.page(), placeInGuide(QStringLiteral("index.html")));
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("Veskar user guide")));
}

} // namespace
} // namespace veskar::ui
