#include "core/port.h"
#include "support/desktop_fixture.h"
#include "ui/boxes/recipient_dialog.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_text_view.h"
#include "ui/chat/chat_window.h"
#include "ui/lists/network_view.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

// Ann drags a file from her file manager onto Veskar: onto Bob in a list, onto a chat.

namespace veskar::ui {
namespace {

using testing::findChild;
using testing::findWindow;
using veskar::testing::DesktopInstance;
using veskar::testing::named;

struct DroppingFiles : ::veskar::testing::AnnAndBobOnTheDesktop {
    QTemporaryDir folder;
    QString plan = folder.filePath(QStringLiteral("plan.txt"));

    DroppingFiles()
    {
        std::ofstream(plan.toStdString()) << "draft";
        ann->instance.open(5);
        bob.open(5);
        settleRequests();
    }
    // A drop of the plan, as the file manager's drag delivers it, on a widget at a point.
    void drop(QWidget& on, QPoint at = {5, 5})
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(plan)});
        data.setText(plan); // the path as text too, as file managers offer it
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&on, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&on, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&on, &dropped);
        world.advance(1000);
        DesktopInstance::settle();
    }
    // What the offers asked the users they went to.
    static std::size_t offersTo(const veskar::testing::SimInstance& who)
    {
        std::size_t offers = 0;
        for (const auto* query : who.frontend.queries) {
            offers +=
                query->text().find("requires permission to send file plan.txt") != std::string::npos ? 1 : 0;
        }
        return offers;
    }
};

TEST_F(DroppingFiles, AFileDroppedOnAUserOrAChatIsOfferedAndNeverTyped)
{
    // On Bob in the port's member list.
    NetworkView& members = *window().panel()->memberTree();
    const QModelIndex bobRow = members.rowOf(ann->instance.user("Bob")->serial);
    ASSERT_TRUE(bobRow.isValid());
    drop(*members.viewport(), members.visualRect(bobRow).center());
    EXPECT_EQ(offersTo(bob), 1u);

    // On the input line of the port's chat, where Bob is the only other user.
    QLineEdit* input = window().panel()->input();
    drop(*input);
    EXPECT_EQ(offersTo(bob), 2u);
    EXPECT_TRUE(input->text().isEmpty()) << "the path is not pasted";

    // With Carl on the port too, the chat asks whom.
    veskar::testing::SimInstance carl(addHost("carl", 3), named("Carl"));
    carl.start();
    carl.open(5);
    settleRequests();
    drop(*window().panel()->view());
    auto* whom = findWindow<RecipientDialog>();
    ASSERT_NE(whom, nullptr);
    QListWidget* recipients = findChild<QListWidget>(*whom, QStringLiteral("Recipients"));
    ASSERT_EQ(recipients->count(), 2);
    recipients->setCurrentItem(recipients->findItems(QStringLiteral("Carl"), Qt::MatchExactly).value(0));
    findChild<QPushButton>(*whom, QStringLiteral("Send"))->click();
    world.advance(1000);
    DesktopInstance::settle();
    EXPECT_EQ(offersTo(carl), 1u);
    EXPECT_EQ(offersTo(bob), 2u);
    EXPECT_EQ(findWindow<RecipientDialog>(), nullptr);
    carl.core.shutdown();
    world.advance(1000);
}

TEST_F(DroppingFiles, AFileDroppedOnAPrivateChatGoesToThePartner)
{
    bob.core.settings().chatPrivacy = 0;
    ann->instance.rooms().openPrivateChat(*ann->instance.port(5), *ann->instance.user("Bob"));
    world.advance(1000);
    DesktopInstance::settle();
    core::Room* chat = ann->instance.room("Chat with Bob");
    ASSERT_NE(chat, nullptr);
    ChatWindow* window = ann->frontend.chatWindowOf(chat->serial());
    ASSERT_NE(window, nullptr);
    drop(*window->panel()->view());
    EXPECT_EQ(offersTo(bob), 1u);
}

} // namespace
} // namespace veskar::ui
