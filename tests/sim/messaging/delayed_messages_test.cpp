/*
 * A message is sent by nick, and the tests follow it either straight to a present user or to a
 * server that stores it until the addressee turns up. The stored list of a port lives in memory,
 * with a copy in that port's store file, and the later tests check that the two agree when servers
 * leave, fail to write, find damage or vanish. exchange() is enough where somebody answers, while
 * timeOut() is used where a wait has to run out, as with an absent server or a port that has just
 * been opened. Most tests have the message stored first and only then let the addressee or a
 * second server join.
 */
#include "core/packet_body.h"
#include "core/presence.h"
#include "messaging/message_bodies.h"
#include "messaging_fixture.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::messaging::testing {
namespace {

// True for whatever stat can reach, a folder included; an error counts as absent.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Two counters on bob's dispatcher tell which form the message took on the way, while the message
// window shows that subject and text arrive whole in both forms.
TEST_F(MessagingFixture, MessageLengthDecidesBetweenOnePacketAndALargeOne)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meet({&ann, &bob});
    int plain = 0;
    int large = 0;
    core::Dispatcher& table = bob.core.dispatcher();
    table.watch([&](core::Port&, const core::Packet& packet) {
        plain += packet.type() == core::PacketType::InstantMessage ? 1 : 0;
    });
    table.watchLarge([&](core::Port&, const core::LargePacket& packet) {
        large += packet.type() == core::PacketType::InstantMessage ? 1 : 0;
    });

    struct Case {
        // The expected counts are running totals, as the counters are not reset between cases:
        // after 97 + 300 = 397 characters the plain count is still 1 from the first case and the
        // large count has become 1.
        std::size_t subjectChars, textChars;
        int plain, large;
    };
    // Subject and text together: 396 characters go as one packet, 397 as a large packet.
    const Case cases[] = {{96, 300, 1, 0}, {97, 300, 1, 1}};
    for (const Case& c : cases) {
        const std::string subject(c.subjectChars, 's');
        const std::string text(c.textChars, 't');
        // "BOB" reaches bob, so nicks match without regard to case. With the addressee present the
        // message goes to him directly, and no server is contacted.
        ann.messaging().sendMessage(*ann.port(), "BOB", "", subject, text, false);
        exchange();
        EXPECT_EQ(plain, c.plain) << c.subjectChars + c.textChars;
        EXPECT_EQ(large, c.large) << c.subjectChars + c.textChars;
        ASSERT_FALSE(bob.window().messages().empty());
        EXPECT_EQ(bob.window().messages().back().subject, subject);
        EXPECT_EQ(bob.window().messages().back().messageText, text);
    }
    EXPECT_EQ(ann.count("bob receives your message"), 2u);
    EXPECT_FALSE(ann.saw(std::string(Messaging::contactingServerText)));
}

TEST_F(MessagingFixture, DelayedMessageWaitsAtTheServerAndTheReceiptFindsTheWriterGone)
{
    Instance& ann = add("ann", 1);
    Instance& srv = add("srv", 2, server());
    meet({&ann, &srv});
    EXPECT_TRUE(srv.saw("Delayed messaging server enabled"));

    // bob is not there yet, so the message goes to the server, and the last argument asks for the
    // receipt that is followed through the rest of the test.
    ann.messaging().sendMessage(*ann.port(), "bob", "PC3", "lunch", "at noon", true);
    exchange();
    EXPECT_TRUE(ann.saw("Contacting messaging server..."));
    EXPECT_TRUE(ann.saw("srv stores your message for later delivery"));
    EXPECT_EQ(srv.stored(), 1u);

    // The writer leaves before the addressee comes.
    ann.close();
    exchange();
    Instance& bob = add("bob", 3);
    // Coming to the port is what makes the server deliver.
    bob.open();
    timeOut();
    ASSERT_EQ(bob.window().messages().size(), 1u);
    const ReceivedMessage& got = bob.window().messages()[0];
    EXPECT_EQ(got.senderNick, "ann");
    EXPECT_EQ(got.senderWorkstation, "PC1");
    EXPECT_EQ(got.subject, "lunch");
    EXPECT_EQ(got.messageText, "at noon");
    EXPECT_EQ(got.sender, 0u); // not present
    EXPECT_EQ(bob.sounds, std::vector<std::string>{"VskMessage"});
    // The message left the server; the receipt went to it, since its addressee had left.
    EXPECT_TRUE(bob.saw("Contacting messaging server..."));
    EXPECT_TRUE(bob.saw("srv stores your message for later delivery"));
    // The count is 1 as before, but it is another message: "lunch" was delivered and removed, and
    // the receipt took its place. The count alone cannot show this, so the addressee is read from
    // the stored packet.
    ASSERT_EQ(srv.stored(), 1u);
    EXPECT_EQ(core::BodyReader(messaging::portMessages(*srv.port()).stored[0].packet.bytes())
                  .textField(delayedMessage::recipientNickOffset),
              "ann");

    ann.open();
    timeOut();
    ASSERT_EQ(ann.window().messages().size(), 1u);
    EXPECT_EQ(ann.window().messages()[0].subject, "Rcpt: lunch");
    // The receipt names the arrival time at bob, which the fixture fixes.
    EXPECT_EQ(ann.window().messages()[0].messageText, "bob received your message on 01/02/24 10:00:00");
    // A receipt asks for no receipt of its own.
    EXPECT_EQ(srv.stored(), 0u);
    EXPECT_EQ(bob.window().messages().size(), 1u);
}

// Both servers offer to store the message, and the writer must settle on one. Which one is left
// open, so the checks add up both servers' counts.
TEST_F(MessagingFixture, TwoServersAnswerButTheMessageIsStoredOnce)
{
    Instance& ann = add("ann", 1);
    Instance& one = add("one", 2, server());
    Instance& two = add("two", 3, server());
    meet({&ann, &one, &two});

    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "hello", false);
    exchange();
    EXPECT_EQ(one.stored() + two.stored(), 1u);
    EXPECT_EQ(ann.count("one stores your message for later delivery") +
                  ann.count("two stores your message for later delivery"),
              1u);

    // Nobody stores it on a port without a server: the writer is told.
    Instance& cy = add("cy", 4);
    cy.open(6);
    ann.open(6);
    timeOut();
    ann.messaging().sendMessage(*ann.port(6), "bob", "", "", "hello", false);
    // The failure is known only after the wait for a server has run out, so exchange() would not
    // be enough here.
    timeOut();
    EXPECT_TRUE(ann.saw("Delayed message was not delivered. No server found in this port."));
}

// The age is counted in whole days and a message goes once it exceeds 30.
TEST_F(MessagingFixture, MessagesExpireAfterThirtyWholeDays)
{
    Instance& ann = add("ann", 1);
    Instance& srv = add("srv", 2, server());
    meet({&ann, &srv});
    ann.messaging().sendMessage(*ann.port(), "kept", "", "", "one", false);
    ann.messaging().sendMessage(*ann.port(), "dropped", "", "", "two", false);
    exchange();
    ASSERT_EQ(srv.stored(), 2u);
    const std::int64_t now = world.clock().wallSeconds();
    // A reference to the live list, so the changes below age the server's own messages. The order
    // is that of arrival: "kept" is at 0 and "dropped" at 1.
    auto& stored = messaging::portMessages(*srv.port()).stored;
    // 30 days and 23 hours are 2674800 seconds, still 30 whole days, so this one stays. The next
    // is 2678400 seconds old, exactly 31 days, and goes.
    stored[0].storedTime = static_cast<std::uint32_t>(now - (30 * 86400 + 23 * 3600));
    stored[1].storedTime = static_cast<std::uint32_t>(now - 31 * 86400);

    // A nick change is a delivery attempt.
    ann.core.presence().changeNick("anne");
    // The new nick is the addressee of neither message, so what leaves the list leaves by its age.
    exchange();
    ASSERT_EQ(srv.stored(), 1u);
    EXPECT_EQ(core::BodyReader(stored[0].packet.bytes()).textField(delayedMessage::recipientNickOffset),
              "kept");
}

TEST_F(MessagingFixture, ServerLeavingHandsItsMessagesToAnotherServer)
{
    Instance& ann = add("ann", 1);
    Instance& one = add("one", 2, server());
    meet({&ann, &one});
    ann.messaging().sendMessage(*ann.port(), "bob", "", "subject", "text", false);
    exchange();
    ASSERT_EQ(one.stored(), 1u);
    // This server joins after the message was stored, so at first only the other one holds it.
    Instance& two = add("two", 3, server());
    two.open();
    timeOut();

    // Closing starts the hand-over and returns with the port still open. The port goes when the
    // other server has taken the message, and the store file goes with it.
    one.close();
    EXPECT_NE(one.port(), nullptr) << "the port stays until the hand-over ends";
    EXPECT_TRUE(one.saw("Contacting messaging server..."));
    exchange();
    EXPECT_EQ(one.port(), nullptr);
    EXPECT_EQ(two.stored(), 1u);
    EXPECT_FALSE(fileExists(one.storePath()));
}

// With no other server on the port, the hand-over gets no answer. The port then closes on the
// time-out and the file stays for the next start.
TEST_F(MessagingFixture, ServerLeavingAloneKeepsItsMessagesInTheStoreFile)
{
    Instance& ann = add("ann", 1);
    Instance& srv = add("srv", 2, server());
    meet({&ann, &srv});
    ann.messaging().sendMessage(*ann.port(), "bob", "", "subject", "first", true);
    ann.messaging().sendMessage(*ann.port(), "bob", "", "subject", "second", false);
    exchange();
    ASSERT_EQ(srv.stored(), 2u);
    // Remembered to compare with the time read back from the file.
    const std::uint32_t storedAt = messaging::portMessages(*srv.port()).stored[0].storedTime;
    // A handler after the one whose time-out closes the port must not see the port any more.
    int seenAfterClose = 0;
    srv.core.dispatcher().onLinkEvent(
        [&](core::Port& port, core::LinkEvent event, std::uint32_t, std::uint32_t) {
            // Only time-outs of port 5 count, as other ports may have waits of their own.
            if (event == core::LinkEvent::RequestTimedOut && port.number() == 5) {
                ++seenAfterClose;
            }
        });

    srv.close();
    timeOut();
    ASSERT_EQ(srv.port(), nullptr);
    EXPECT_EQ(seenAfterClose, 0);
    const std::string path = srv.storePath();
    // The extension is the port number in three digits: 5 gives "005".
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "VskDelMsg.005");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits; what is left lets the owner read and write and nobody
    // else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An hour passes so that a message stamped anew on loading would differ from storedAt.
    world.advance(3600 * 1000);
    srv.open();
    // Loading must leave the file in place, or a crash before delivery would lose the messages.
    EXPECT_TRUE(fileExists(path)) << "on disk until delivered";
    ASSERT_EQ(srv.stored(), 2u);
    EXPECT_EQ(messaging::portMessages(*srv.port()).stored[0].storedTime, storedAt)
        << "the 30 days run from the first arrival";
    timeOut();

    Instance& bob = add("bob", 3);
    bob.open();
    timeOut();
    // Both are delivered in the order they were stored, and the file goes when no message is left
    // in it.
    ASSERT_EQ(bob.window().messages().size(), 2u);
    EXPECT_EQ(bob.window().messages()[0].messageText, "first");
    EXPECT_EQ(bob.window().messages()[1].messageText, "second");
    EXPECT_FALSE(fileExists(path));
}

TEST_F(MessagingFixture, StoreFileThatCannotBeWrittenKeepsTheMessagesForThisRun)
{
    Instance& ann = add("ann", 1);
    Instance& srv = add("srv", 2, server());
    meet({&ann, &srv});
    // The hook is asked about a step of writing and makes it fail by returning true; here just the
    // Write step fails.
    srv.messaging().storeWriteFault = [](WriteStep step) { return step == WriteStep::Write; };
    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "kept", false);
    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "kept too", false);
    exchange();
    // Said once, in the port's main room and the log, not once per message.
    const std::string notice = "Delayed messages of port 5 could not be written to " + srv.storePath() +
                               "; they are kept while Veskar runs";
    // Two messages were stored and both writes failed, but the notice comes once.
    EXPECT_EQ(srv.count(notice), 1u);
    EXPECT_TRUE(srv.logged(notice));
    srv.close();
    timeOut();
    ASSERT_EQ(srv.port(), nullptr);
    EXPECT_FALSE(fileExists(srv.storePath()));
    // The port and its list are gone, so the messages now wait in the Messaging object, which
    // outlives the port.
    EXPECT_EQ(srv.messaging().unsavedCount(), 2u);

    // An empty hook lets writing succeed again. Opening the port then moves the waiting messages
    // back into its list and writes them to the file.
    srv.messaging().storeWriteFault = {};
    srv.open();
    EXPECT_EQ(srv.stored(), 2u);
    EXPECT_EQ(srv.messaging().unsavedCount(), 0u);
    EXPECT_TRUE(fileExists(srv.storePath())) << "written as soon as it can be";
}

// One sound file is damaged in three ways. Each time the readable messages are taken back, the
// damaged bytes are kept under another name and the user is told.
TEST_F(MessagingFixture, AStoreFileThatCannotBeReadWholeIsSetAsideAndNeverDeleted)
{
    Instance& ann = add("ann", 1);
    Instance& srv = add("srv", 2, server());
    meet({&ann, &srv});
    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "first", false);
    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "second", false);
    exchange();
    srv.close();
    timeOut();
    const std::string path = srv.storePath();
    // Every case starts from a copy of these bytes, so damage does not add up from one case to the
    // next.
    const auto sound = readStoreFile(path);
    ASSERT_TRUE(sound);

    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        // How many of the two messages survive the damage; said is the part of the notice between
        // the two file names.
        std::size_t taken;
        std::string said;
    };
    const Case cases[] = {
        {"a flipped byte of the signature", [](auto& bytes) { bytes[2] ^= 0x01; }, 0,
         " is not a delayed messages file; it was kept as "},
        {"a flipped byte in the first message",
         [](auto& bytes) { bytes[storeFile::magic.size() + 40] ^= 0x01; }, 1,
         " is damaged (1 message(s) taken back); it was kept as "},
        {"cut short in the second message", [](auto& bytes) { bytes.resize(bytes.size() - 20); }, 1,
         " is damaged (1 message(s) taken back); it was kept as "},
    };
    // The names run ".damaged", then ".damaged-1" for the second case and ".damaged-2" for the
    // third, as the earlier files are left in the folder.
    std::string aside = path + ".damaged";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = *sound;
        c.damage(bytes);
        ASSERT_TRUE(writeStoreFile(path, bytes));
        srv.open();
        // A damaged signature gives up the whole file, but a damaged message costs only itself:
        // with a byte changed in the first one, the second is still read.
        EXPECT_EQ(srv.stored(), c.taken);
        EXPECT_TRUE(srv.saw(path + c.said + aside));
        EXPECT_TRUE(srv.logged(path + c.said + aside));
        EXPECT_EQ(readStoreFile(aside), bytes) << "kept byte for byte";
        // What was taken back is on disk again, in a sound file of its own.
        EXPECT_EQ(fileExists(path), c.taken > 0);
        // The port is closed and the file removed, so that the next open() finds only what its own
        // case has written.
        srv.core.presence().closePort(*srv.port(), true);
        timeOut();
        ::unlink(path.c_str());
        aside = path + ".damaged-" + std::to_string(&c - cases + 1); // the next one never replaces it
    }
}

TEST_F(MessagingFixture, AServerThatDiesHasItsMessagesBackWhenItStartsAgain)
{
    Instance& ann = add("ann", 1);
    // The host is made by hand because it has to outlive the instance: the second program must run
    // on the same machine to find the store file of the first.
    sim::SimHost& host = world.addHost({"PC2", "srv", {Ipv4Address::fromOctets(10, 0, 0, 2)}});
    auto srv = std::make_unique<Instance>(host, server());
    meet({&ann, srv.get()});
    ann.messaging().sendMessage(*ann.port(), "bob", "", "", "kept", false);
    exchange();
    ASSERT_EQ(srv->stored(), 1u);
    const std::string path = srv->storePath();
    ASSERT_TRUE(fileExists(path)) << "on disk as soon as it is stored";

    // No shutdown() comes first, so nothing is handed over and the file alone carries the message
    // across.
    srv.reset(); // gone without leaving any port
    srv = std::make_unique<Instance>(host, server());
    srv->open();
    timeOut();
    EXPECT_EQ(srv->stored(), 1u);

    Instance& bob = add("bob", 3);
    bob.open();
    timeOut();
    ASSERT_EQ(bob.window().messages().size(), 1u);
    EXPECT_EQ(bob.window().messages()[0].messageText, "kept");
    EXPECT_EQ(srv->stored(), 0u);
    EXPECT_FALSE(fileExists(path)) << "gone once delivered";
}

} // namespace
} // namespace veskar::messaging::testing
