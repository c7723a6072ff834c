/*
 * Runs two programs in a simulated world, Ann's with real windows and Bob's as a console, and
 * checks that her windows, lists and menus follow what happens between them. A test makes one side
 * act, calls settle to let the world and then the user interface catch up, and only then looks at
 * the result. Rooms and users are found by serial, which ties a model object to its list row and
 * its window. Before that come plain checks of the input history and of window placement, which
 * need no world.
 */
#include "chat/peer_chat_budget.h"
#include "chat/rooms.h"
#include "core/presence.h"
#include "permissions/requests.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/input_history.h"
#include "ui/chattext/chat_pane.h"
#include "ui/desktop/placement.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_view.h"
#include "ui/lists/tree_menus.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/program_dialog.h"
#include "widget_lookup.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace veskar::ui {
namespace {

using platform::Ipv4Address;
using ui::testing::countWindows;
using ui::testing::findWindow;

// The history is a ring in which the line being typed has a slot of its own. Each call hands in
// the text now in the input line and gets back the text to show instead. After a, b and c, four
// steps back give c, b, a and then the unfinished line again, since the ring closes.
TEST(InputHistory, BrowsingKeepsTheUnfinishedLine)
{
    InputHistory history;
    for (const char* line : {"a", "b", "c"}) {
        history.sent(line);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(history.browse(-1, shown.empty() ? "typing" : shown.back()));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"c", "b", "a", "typing"}));
    EXPECT_EQ(history.browse(+1, "typing"), "a"); // Down steps back towards newer entries
    EXPECT_EQ(history.browse(+1, "a"), "b");

    InputHistory full;
    for (int i = 1; i <= 16; ++i) {
        full.sent("line " + std::to_string(i));
    }
    std::string oldest;
    for (std::size_t i = 0; i < InputHistory::entries - 1; ++i) {
        oldest = full.browse(-1, oldest);
    }
    // The 16th line took the first one's place, and browsing keeps the unfinished line in the
    // slot of the next write: 14 older lines are reachable.
    EXPECT_EQ(oldest, "line 3");
}

TEST(Placement, ChatWindowsCascadeAndCentreAgainAtTheEdge)
{
    const QRect screen(0, 0, 1280, 800);
    core::WindowOptions stored; // never saved
    // Nothing is saved yet, so the default 600 x 450 is centred: (1280 - 600) / 2 = 340 and (800 -
    // 450) / 2 = 175. The call also writes the place into the options it is given, which is why
    // each later call with the same object lands 27 pixels further right and down.
    const QRect first = chatWindowRect(stored, screen);
    EXPECT_EQ(first, QRect(340, 175, 600, 450));
    EXPECT_EQ(chatWindowRect(stored, screen), QRect(367, 202, 600, 450));
    EXPECT_EQ(chatWindowRect(stored, screen), QRect(394, 229, 600, 450));

    // The saved window is 1270 - 600 = 670 wide and 780 - 300 = 480 high. A further step of 27
    // would put its right edge at 1297, past the screen's 1280, so it is centred at (305, 160) and
    // keeps its size.
    core::WindowOptions nearEdge;
    nearEdge.left = 600;
    nearEdge.top = 300;
    nearEdge.right = 1270;
    nearEdge.bottom = 780;
    EXPECT_EQ(chatWindowRect(nearEdge, screen), QRect(305, 160, 670, 480)); // the last size, centred
}

TEST(ListWindow, ADropDownListOpensBesideItsButton)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize size(300, 250);
    struct Case {
        const char* story;
        QRect button;
        QRect expected;
    };
    // The right-hand place is 500 + 43 = 543. From 900 the list would end at 1243, past 1024, so
    // it goes to 900 - 300 = 600. From 650 it would end at 900, past 768, so its bottom is aligned
    // with the button's: 650 + 76 - 250 = 476.
    const Case cases[] = {
        {"to the right of the button", {500, 100, 43, 76}, {543, 100, 300, 250}},
        {"near the right edge: to its left", {900, 100, 43, 76}, {600, 100, 300, 250}},
        {"near the bottom: bottoms aligned", {500, 650, 43, 76}, {543, 476, 300, 250}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dropDownRect(c.button, size, screen), c.expected) << c.story;
    }
}

core::Settings named(const std::string& nick)
{
    core::Settings settings;
    settings.nickName = nick;
    return settings;
}

// Separators are listed as "-", so a comparison with a full list also checks where the menu is
// divided.
QStringList actionTexts(QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions()) {
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The text must match exactly, dots included. The result is null when the menu has no such entry.
QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Ann on her desktop, Bob on his console, both on port 5.
struct RoomsOnTheDesktop : ::veskar::testing::WorldFixture<> {
    // The hosts are declared before the two programs because members are built in this order and
    // both programs take their host by reference.
    sim::SimHost& annHost = addHost("ann", 1);
    sim::SimHost& bobHost = addHost("bob", 2);
    std::unique_ptr<veskar::testing::DesktopInstance> ann;
    veskar::testing::SimInstance bob;

    explicit RoomsOnTheDesktop(const std::string& bobsNick = "Bob")
        : ann(std::make_unique<veskar::testing::DesktopInstance>(annHost, named("Ann"))),
          bob(bobHost, named(bobsNick))
    {
        ann->window.resize(760, 520);
        ann->window.show();
        ann->instance.start();
        bob.start();
        ann->instance.open(5);
        bob.open(5);
        // Waits one second longer than a request may take, so that whatever opening the port has
        // asked is answered or has timed out before a test begins.
        settle(permissions::requestTimeoutMs + 1000);
    }
    ~RoomsOnTheDesktop() override
    {
        // Ann's windows go first, while Bob, the hosts and the world still exist. The settle after
        // it is static and lets Qt finish its pending work without her.
        ann.reset();
        veskar::testing::DesktopInstance::settle();
    }
    void settle(std::uint64_t ms = 1000)
    {
        // The order matters: advancing the world delivers what the programs sent, and only then is
        // there something for the user interface to process.
        world.advance(ms);
        veskar::testing::DesktopInstance::settle();
    }
    NetworkView& roomList() { return *ann->window.roomList()->tree(); }
    NetworkView& userList() { return *ann->window.userList()->tree(); }
    // The context menu of a list's row, as a right click opens it.
    std::unique_ptr<QMenu> menuOf(const NetworkView& list, const QModelIndex& row)
    {
        auto menu = std::make_unique<QMenu>();
        // The menu is filled but not shown; tests trigger its actions directly. It keeps what the
        // row stood for at this moment, even if the row goes away later.
        ann->window.menus().fill(*menu, list.refOf(row));
        return menu;
    }
};

TEST_F(RoomsOnTheDesktop, AnnJoinsBobsRoomChatsAndIsKickedOut)
{
    bob.type("/create Design");
    settle();
    // Bob's room is in Ann's model and Room list before she joins. Only joining opens a window, so
    // the same menu entry first has to join.
    core::Room* seen = ann->instance.room("Design");
    ASSERT_NE(seen, nullptr) << "Ann's model knows Bob's room";
    const QModelIndex design = roomList().rowOf(seen->serial());
    ASSERT_TRUE(design.isValid()) << "the Room list shows Bob's room";

    std::unique_ptr<QMenu> menu = menuOf(roomList(), design);
    EXPECT_EQ(actionTexts(*menu),
              (QStringList{QStringLiteral("View room"), QStringLiteral("Add new room...")}));
    actionNamed(*menu, QStringLiteral("View room"))->trigger(); // not joined yet: joins
    settle();

    core::Room* room = ann->instance.room("Design");
    ASSERT_NE(room, nullptr);
    ChatWindow* window = ann->frontend.chatWindowOf(room->serial());
    ASSERT_NE(window, nullptr) << "joining opens the room's window";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Design (Port 05 @ LAN)"));
    EXPECT_EQ(window->panel()->title(), QStringLiteral("Design"));

    bob.type("Welcome to the design room", 5, "Design");
    settle(500);
    // linesOf returns the stored text with its colour codes, hence the code between nick and
    // message.
    EXPECT_TRUE(ann->frontend.linesOf(window->room())
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("<Bob> |KE Welcome to the design room")));
    // Members: Bob and Ann, in the panel's member tree.
    EXPECT_EQ(window->panel()->memberTree()->shownRows(), 2);

    QLineEdit* input = window->panel()->input();
    QTest::keyClicks(input, QStringLiteral("Thanks"));
    QTest::keyClick(input, Qt::Key_Return);
    settle(500);
    EXPECT_TRUE(bob.saw("|K8<Ann> |KE Thanks"));

    // The text goes to the room Design on port 5, so the kick applies to that room and not to the
    // port's main room.
    bob.type("/kick Ann", 5, "Design");
    settle();
    EXPECT_EQ(ann->frontend.chatWindowOf(room->serial()), nullptr) << "a kicked user's window closes";
}

TEST_F(RoomsOnTheDesktop, ClosingARoomWindowLeavesTheRoom)
{
    ann->instance.type("/create Plans");
    settle();
    core::Room* room = ann->instance.room("Plans");
    ASSERT_NE(room, nullptr);
    // Copied because the window is looked up once more after Ann has left, and that must not go
    // through the room object.
    const core::Serial serial = room->serial();
    ChatWindow* window = ann->frontend.chatWindowOf(serial);
    ASSERT_NE(window, nullptr);
    // Bob has to be a member, as the line about Ann leaving is checked on his side.
    bob.type("/join Plans");
    settle();
    ASSERT_TRUE(bob.room("Plans") != nullptr);

    window->close(); // the system's close request
    settle();
    EXPECT_EQ(ann->frontend.chatWindowOf(serial), nullptr);
    EXPECT_TRUE(bob.saw("Ann leaves chat room"));
}

TEST_F(RoomsOnTheDesktop, ADetachedPortClosesAloneAndTheChatStaysInTheMainWindow)
{
    ChatPanel* panel = ann->window.panel();
    panel->detach(); // the detach button
    settle(100);
    core::Room& main = ann->instance.port(5)->mainRoom();
    ChatWindow* window = ann->frontend.chatWindowOf(main.serial());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->mainRoom());

    // In a room of its own, closing the window means leaving. In a main room it closes just the
    // detached window: the port stays open and the main window's panel, taken before the detach,
    // still shows it.
    window->panel()->leave(); // "Close" in a main room's own window
    settle(100);
    EXPECT_EQ(ann->frontend.chatWindowOf(main.serial()), nullptr);
    ASSERT_NE(ann->instance.port(5), nullptr) << "the port stays open";
    EXPECT_EQ(panel->title(), QStringLiteral("Port 05 @ LAN"));
}

TEST_F(RoomsOnTheDesktop, AMenuActsOnNothingWhenItsUserHasJustLeft)
{
    const QModelIndex bobRow = userList().rowOf(ann->instance.user("Bob")->serial);
    ASSERT_TRUE(bobRow.isValid());
    std::unique_ptr<QMenu> menu = menuOf(userList(), bobRow);
    EXPECT_EQ(actionTexts(*menu).mid(0, 6),
              (QStringList{QStringLiteral("Private chat"), QStringLiteral("Get user info"),
                           QStringLiteral("Alert user"), QStringLiteral("Mail user..."),
                           QStringLiteral("Send file..."), QStringLiteral("Browse files...")}));

    // Bob leaves after the menu was filled, so its entries now refer to a user who is gone. The
    // action has to find that out when it is triggered, and then opens neither a dialog nor a
    // chat.
    bob.core.presence().closePort(*bob.port(5), false);
    settle();
    EXPECT_EQ(ann->instance.user("Bob"), nullptr);
    actionNamed(*menu, QStringLiteral("Private chat"))->trigger();
    settle();
    EXPECT_EQ(countWindows<ProgramDialog>(), 0);
    for (const auto& room : ann->instance.port(5)->rooms()) {
        EXPECT_FALSE(room->privateChat) << "no private chat was opened";
    }
}

TEST_F(RoomsOnTheDesktop, OwnersSeeTheOwnerSectionOfAUsersMenu)
{
    ann->instance.type("/create Plans");
    settle();
    bob.type("/join Plans");
    settle();
    core::Room* room = ann->instance.room("Plans");
    ASSERT_NE(room, nullptr);
    ChatWindow* window = ann->frontend.chatWindowOf(room->serial());
    ASSERT_NE(window, nullptr);
    const NetworkView& members = *window->panel()->memberTree();
    // The same user can be listed under several rooms, so a member's row is found by room and user
    // together.
    const QModelIndex bobRow = members.memberRow(room->serial(), ann->instance.user("Bob")->serial);
    ASSERT_TRUE(bobRow.isValid());
    std::unique_ptr<QMenu> menu = menuOf(members, bobRow);
    const QStringList entries = actionTexts(*menu);
    EXPECT_TRUE(entries.contains(QStringLiteral("Kick user")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Make owner")));
    // Comparing the two answers with != demands exactly one of the entries: the test fails if both
    // are there and also if neither is.
    EXPECT_TRUE(entries.contains(QStringLiteral("Make reader")) !=
                entries.contains(QStringLiteral("Make auditor")));

    // Ann's own item offers only "Get user info".
    const QModelIndex annRow = members.memberRow(room->serial(), ann->instance.port(5)->me->serial);
    ASSERT_TRUE(annRow.isValid());
    // The whole menu is compared here, so one extra entry would fail the test. The temporary menu
    // lives until the end of the statement, long enough for its texts to be read.
    EXPECT_EQ(actionTexts(*menuOf(members, annRow)), QStringList{QStringLiteral("Get user info")});
}

// Bob's program invites Ann into private chats without end, with no request before them, while
// she allows every user: a few windows open on her desktop, not a thousand, and one line in her
// port's system pane says the rest were refused. A window she closes makes room for one more.
TEST_F(RoomsOnTheDesktop, APeerCannotBuryTheDesktopInChatWindows)
{
    constexpr int perSender = static_cast<int>(chat::PeerChatBudget::chatsPerSenderMax);
    ann->instance.core.settings().chatPrivacy = 0; // "Allow all users"
    for (int number = 0; number < 1000; ++number) {
        // The cast keeps the low eight bits, so the numbers repeat after 256: call 256 sends 0
        // again. Ann's side catches up at every 50th call, so she handles the flood in portions
        // while it is still going on.
        bob.inviteUnasked(ann->instance, static_cast<std::uint8_t>(number));
        if (number % 50 == 0) {
            settle(100);
        }
    }
    settle();
    EXPECT_EQ(countWindows<ChatWindow>(), perSender);
    const core::Room& main = ann->instance.port(5)->mainRoom();
    const QString refused = QStringLiteral("Private chat with Bob refused: too many chat windows are open");
    const QStringList lines = ann->frontend.linesOf(main.serial());
    // Hundreds of invitations are refused but the line may appear just once; otherwise the flood
    // would move from the desktop into the chat text.
    EXPECT_EQ(lines.filter(refused).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const chattext::LineStore& store = *ann->frontend.storeOf(main.serial(), false);
    EXPECT_TRUE(chattext::passesFilter(store.kind(store.newestLine()), chattext::Pane::System, true))
        << "in the system pane";

    ChatWindow* first = findWindow<ChatWindow>();
    ASSERT_NE(first, nullptr);
    // Closing one window has to give its place back to the same sender. The next invitation fills
    // it, and the count returns to the limit without passing it.
    first->close();
    settle();
    EXPECT_EQ(countWindows<ChatWindow>(), perSender - 1);
    bob.inviteUnasked(ann->instance, 42);
    settle();
    EXPECT_EQ(countWindows<ChatWindow>(), perSender);
}

struct HostileNick : RoomsOnTheDesktop {
    // Markup, a C1 control the code page leaves undefined (the byte 0x81 on the wire) and a low
    // control byte. Bob's settings hold it as text; Ann's port keeps the bytes that came.
    static std::string typed() { return std::string("<b>x</b>\u0081\x01"); }
    // Differs from the typed form in one character: U+0081 takes two bytes in UTF-8, while here it
    // is the single byte 0x81. Ann's model is searched with this form.
    static std::string nick() { return std::string("<b>x</b>\x81\x01"); }
    // Both forms are static functions because the base needs the nick before this object has been
    // built.
    HostileNick() : RoomsOnTheDesktop(typed()) {}
};

TEST_F(HostileNick, ShowsAsTheBytesItIs)
{
    core::PeerUser* hostile = ann->instance.user(nick());
    ASSERT_NE(hostile, nullptr);
    const QString shownNick = userList().rowOf(hostile->serial).data().toString();
    EXPECT_TRUE(shownNick.startsWith(QStringLiteral("<b>x</b>")));
    // Eight characters of markup and the two control bytes make 10. Reading the markup as
    // formatting or dropping a byte would make it shorter.
    EXPECT_EQ(shownNick.size(), 10); // every byte is one character, none dropped or interpreted

    bob.type("hello");
    settle(500);
    const QString shown = ann->frontend.linesOf(ann->window.panel()->room()).join(QLatin1Char('\n'));
    // The first bracket is the one put around every nick in the chat; the second is the nick's
    // own.
    EXPECT_TRUE(shown.contains(QStringLiteral("<<b>x</b>")))
        << shown.toStdString(); // as the bytes, unescaped
    for (QLabel* label : ann->window.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            // By default a QLabel guesses the format and would render text that looks like markup.
            // Every label with text in Ann's window must therefore be set to plain text, not just
            // the ones that show a nick now.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
}

} // namespace
} // namespace veskar::ui
