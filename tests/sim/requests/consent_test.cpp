#include "request_fixture.h"

namespace veskar::permissions::testing {
namespace {

using core::RefusalReason;

Packet privateChatFor(const UserId& user)
{
    Packet chat(PacketType::PrivateChat);
    // This names the receiver alone. The room owner fields stay unset here and are filled in by
    // the time a granted chat reaches openPrivateChat.
    chat.setTarget(user.address, user.slot);
    return chat;
}

// ann owns port 30 (she came first and nobody answered her), bob is on it too.
struct ConsentFixture : RequestFixture {
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);

    void SetUp() override
    {
        // The order decides who owns the port: ann has to wait out her admission request before
        // bob opens. Had both opened at once, neither would have answered the other and both would
        // be owners.
        ann.open(30);
        admissionRunsOut();
        bob.open(30);
        exchange();
        ASSERT_TRUE(ann.active(30));
        ASSERT_TRUE(bob.active(30));
        ASSERT_EQ(ann.port(30)->users().size(), 2u);
    }
};

TEST_F(ConsentFixture, PasswordsDecideEntryAndTalkAndPrivateChat)
{
    using M = PrivacyMode;
    struct Case {
        const char* what;
        std::uint8_t kind;
        M access; // kind 0: the main room's access mode; kind 23: unused
        M chat;   // kind 0: the main room's chat mode; kind 23: "Private chat request"
        const char* accessPassword;
        const char* chatPassword;
        const char* offered;
        bool granted;
        // Compared on refused rows alone, so the value in a granted row has no effect.
        std::uint8_t reason;
        // Compared on granted rows of kind 0 alone. A refused entry is expected to carry 1
        // whatever stands here.
        std::uint8_t mayTalk;
    };
    // With both modes asking for a password, either one opens the door, but the right to talk
    // comes with the chat password: "talk" gives mayTalk 1, "door" gives 0 and "nope" is refused
    // with reason 1. Once chat is open to all, the chat password no longer opens the door.
    const Case cases[] = {
        {"wrong access but right chat password", 0, M::AllowWithPassword, M::AllowWithPassword, "door",
         "talk", "talk", true, 3, 1},
        {"access password only", 0, M::AllowWithPassword, M::AllowWithPassword, "door", "talk", "door", true,
         3, 0},
        {"neither password", 0, M::AllowWithPassword, M::AllowWithPassword, "door", "talk", "nope", false, 1,
         0},
        {"chat password while chat is open", 0, M::AllowWithPassword, M::AllowAll, "door", "talk", "talk",
         false, 1, 1},
        {"case matters", 0, M::AllowWithPassword, M::AllowAll, "Door", "", "door", false, 1, 1},
        {"empty against empty", 0, M::AllowWithPassword, M::AllowAll, "", "", "", true, 3, 1},
        {"open door, chat by password", 0, M::AllowAll, M::AllowWithPassword, "", "talk", "", true, 3, 0},
        {"open door, chat asked", 0, M::AllowAll, M::QueryMe, "", "", "", true, 3, 0},
        {"closed door whatever the password", 0, M::DoNotAllow, M::AllowAll, "door", "", "door", false, 3, 1},
        {"private chat refused with the right password", 23, M::AllowAll, M::DoNotAllow, "", "secret",
         "secret", false, 3, 0},
        {"private chat by password", 23, M::AllowAll, M::AllowWithPassword, "", "secret", "secret", true, 3,
         0},
        {"private chat wrong password", 23, M::AllowAll, M::AllowWithPassword, "", "secret", "Secret", false,
         1, 0},
        {"private chat open", 23, M::AllowAll, M::AllowAll, "", "", "", true, 3, 0},
    };
    Port& owned = *ann.port(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kind 0 is decided by the room's modes and its roomPasswords entry, kind 23 by the chat
        // settings below. Both sets are rewritten for each row, so no row inherits a mode or
        // password from the one before.
        owned.mainRoom().accessMode = code(c.access);
        owned.mainRoom().chatMode = code(c.chat);
        permissions::portPermissions(owned).roomPasswords[owned.mainRoom().serial()] =
            RoomPasswords{c.accessPassword, c.chatPassword};
        ann.core.settings().chatPrivacy = code(c.chat);
        ann.core.settings().chatPassword = c.chatPassword;
        const Packet inner = c.kind == 0 ? Packet(PacketType::Announce) : privateChatFor(ann.id(30));
        const std::size_t before = bob.answers.size();
        // A result of 0 would mean that nothing was sent, and the wait for an answer below would
        // be pointless.
        ASSERT_NE(bob.core.requestSender().send(*bob.port(30), inner, ann.id(30), c.kind, requestTimeoutMs,
                                                false, c.offered),
                  0u);
        exchange();
        ASSERT_EQ(bob.answers.size(), before + 1);
        EXPECT_EQ(bob.lastAnswer().granted(), c.granted);
        EXPECT_EQ(bob.lastAnswer().requestKind(), c.kind);
        if (!c.granted) {
            EXPECT_EQ(bob.lastAnswer().reasonCode(), c.reason);
        }
        if (c.kind == 0) {
            EXPECT_EQ(bob.lastAnswer().mayTalk(), c.granted ? c.mayTalk : 1);
            EXPECT_EQ(bob.lastAnswer().mayOwn(), 0);
        }
        // Refused passwords can leave prompts open on bob's side. The loop ends because cancel
        // takes the front prompt off the list; clearing them here keeps one row's prompts out of
        // the next.
        while (!bob.frontend.prompts.empty()) {
            bob.frontend.prompts.front()->cancel();
        }
    }
    EXPECT_EQ(bob.pending(30), 0u);
    // The row whose chat mode is QueryMe lets bob in without the right to talk. Entry by itself
    // does not put a question to the owner.
    EXPECT_TRUE(ann.frontend.queries.empty());
}

TEST_F(ConsentFixture, RequestsAboutRoomsThisInstanceDoesNotOwnAreNotAnswered)
{
    // bob holds no owner right on port 30: an entry or talk request sent to him goes unanswered.
    ASSERT_EQ(bob.port(30)->mainRoom().owned, 0);
    Packet talk(PacketType::MemberState);
    ann.core.requestSender().send(*ann.port(30), Packet(PacketType::Announce), bob.id(30), 0,
                                  requestTimeoutMs, false, "");
    ann.core.requestSender().send(*ann.port(30), talk, bob.id(30), 22, requestTimeoutMs, false, "");
    exchange();
    EXPECT_TRUE(ann.answers.empty());
    world.advance(requestTimeoutMs);
    // Each says what went unanswered, and by whom.
    EXPECT_TRUE(ann.saw("Request timed out: bob did not answer your request to enter Port 30 @ LAN"));
    EXPECT_TRUE(ann.saw("Request timed out: bob did not answer your request to talk in Port 30 @ LAN"));
}

TEST_F(ConsentFixture, UnansweredQueryTimesOutAfterFiveMinutesAndALateAllowIsIgnored)
{
    int chatsOpened = 0;
    bob.requests.actions.openPrivateChat = [&](Port&, Packet&) { ++chatsOpened; };
    // The fresh configuration asks ann about private chats.
    ASSERT_NE(bob.core.requestSender().send(*bob.port(30), privateChatFor(ann.id(30)), ann.id(30), 23,
                                            requestTimeoutMs, false, ""),
              0u);
    exchange();
    ASSERT_EQ(ann.frontend.queries.size(), 1u);
    EXPECT_EQ(ann.frontend.queries[0]->text(), "User bob from PC2 wants to open a private chat");
    EXPECT_TRUE(bob.saw("Waiting for user confirmation..."));
    EXPECT_EQ(bob.lastAnswer().reason(), RefusalReason::AwaitingConfirmation);

    const std::string timedOut = "Request timed out: ann did not answer your request to open a private chat";
    world.advance(confirmationTimeoutMs - 2000);
    EXPECT_EQ(bob.pending(30), 1u);
    EXPECT_FALSE(bob.saw(timedOut));
    world.advance(2000);
    EXPECT_EQ(bob.pending(30), 0u);
    EXPECT_EQ(bob.count(timedOut), 1u);
    EXPECT_FALSE(bob.saw("Waiting for user confirmation...")) << "the outcome took the waiting line's place";

    ann.frontend.queries[0]->allow();
    exchange();
    EXPECT_TRUE(bob.lastAnswer().granted());
    EXPECT_EQ(chatsOpened, 0);
    EXPECT_EQ(bob.count(timedOut), 1u);
}

TEST_F(ConsentFixture, OnlyTheAskedUserMayAnswer)
{
    Instance& carl = add("carl", 3);
    carl.open(30);
    exchange();
    ASSERT_TRUE(carl.active(30));
    std::vector<Packet> chats;
    // Keeps the granted chat for the checks below and also sends it on.
    bob.requests.actions.openPrivateChat = [&](Port& port, Packet& chat) {
        chats.push_back(chat);
        port.link()->send(chat);
    };
    // The token ties an answer to its pending request. It is kept so that carl's answer can match
    // in token and kind and differ in nothing but its sender.
    const std::uint32_t token = bob.core.requestSender().send(*bob.port(30), privateChatFor(ann.id(30)),
                                                              ann.id(30), 23, requestTimeoutMs, false, "");
    exchange();
    ASSERT_EQ(ann.frontend.queries.size(), 1u);

    // carl has heard nothing but guesses the token and grants in ann's place.
    Packet forged(PacketType::RequestAnswer);
    forged.setTarget(bob.id(30).address, bob.id(30).slot);
    // The view writes into forged itself, so the grant has to be set before the packet is sent.
    core::RequestAnswer view(forged);
    core::BodyWriter(forged).u32(core::RequestAnswer<Packet>::requestTokenOffset, token);
    core::BodyWriter(forged).u8(core::RequestAnswer<Packet>::requestKindOffset, 23);
    view.setGranted(true);
    carl.port(30)->link()->send(forged);
    exchange();
    // An answer from somebody other than the asked user must neither open the chat nor use up the
    // pending entry; otherwise ann's real answer below would find nothing to match.
    EXPECT_TRUE(chats.empty());
    EXPECT_EQ(bob.pending(30), 1u);

    ann.frontend.queries[0]->allow();
    exchange();
    ASSERT_EQ(chats.size(), 1u);
    // The requester becomes the owner of the private chat's room, not the user who allowed it.
    EXPECT_EQ(chats[0].roomOwnerAddress(), bob.id(30).address);
    EXPECT_EQ(chats[0].roomOwnerSlot(), bob.id(30).slot);
    EXPECT_EQ(bob.pending(30), 0u);
}

TEST_F(ConsentFixture, DenyingAQueryRefusesAndGetUserInfoAsksTheRequester)
{
    bob.core.requestSender().send(*bob.port(30), privateChatFor(ann.id(30)), ann.id(30), 23, requestTimeoutMs,
                                  false, "");
    exchange();
    ASSERT_EQ(ann.frontend.queries.size(), 1u);
    std::vector<Packet> whois;
    bob.core.dispatcher().watch([&](Port&, const Packet& packet) {
        if (packet.type() == PacketType::WhoisQuery) {
            whois.push_back(packet);
        }
    });
    ann.frontend.queries[0]->getUserInfo();
    exchange();
    EXPECT_EQ(whois.size(), 1u);
    ASSERT_EQ(ann.frontend.queries.size(), 1u);

    ann.frontend.queries[0]->deny();
    exchange();
    EXPECT_TRUE(ann.frontend.queries.empty());
    const std::string denied = "Permission denied: ann does not let you open a private chat";
    EXPECT_TRUE(bob.saw(denied));
    EXPECT_FALSE(bob.saw("Waiting for user confirmation..."));
    EXPECT_EQ(bob.frontend.boxes, std::vector<std::string>{denied});
}

TEST_F(ConsentFixture, QueryWhoseRoomHasGoneSendsNothing)
{
    // ann's own room, where talking needs her consent.
    Port& owned = *ann.port(30);
    core::Room& lobby = owned.createRoom(core::RoomKey{ann.id(30).address, ann.id(30).slot, 7}, "Lobby");
    applyOwnedRoomPolicy(lobby, ann.core.settings());
    // The room is made by hand rather than entered, so its joined flag and chat mode are set here
    // too.
    lobby.joined = true;
    lobby.chatMode = code(PrivacyMode::QueryMe);
    Packet talk(PacketType::MemberState);
    // The key directs the request to Lobby. In the earlier test without a key, the talk request
    // concerned the main room.
    talk.setRoomKey(lobby.key());
    bob.core.requestSender().send(*bob.port(30), talk, ann.id(30), 22, requestTimeoutMs, false, "");
    exchange();
    ASSERT_EQ(ann.frontend.queries.size(), 1u);
    EXPECT_EQ(ann.frontend.queries[0]->text(),
              "User bob from PC2 wants permission to talk in Lobby (Port 30 @ LAN)");
    // Taken after the exchange, so the count already includes whatever answer bob got while the
    // query was waiting.
    const std::size_t answersBefore = bob.answers.size();

    // The query now refers to a room that no longer exists. Allowing it must notice this and send
    // nothing; the lobby reference must not be used from here on.
    owned.deleteRoom(lobby);
    ann.frontend.queries[0]->allow();
    exchange();
    EXPECT_EQ(bob.answers.size(), answersBefore);
}

TEST_F(ConsentFixture, ExtraDataThatDoesNotFitIsRefusedHere)
{
    const std::vector<std::uint8_t> path(400, 'a');
    Packet fetch(PacketType::FileGet);
    // The 400 bytes are turned down before anything leaves bob: the token is 0, the text appears
    // without an exchange, and no pending entry is left to time out.
    EXPECT_EQ(bob.core.requestSender().send(*bob.port(30), fetch, ann.id(30), 11, requestTimeoutMs, false, "",
                                            path),
              0u);
    EXPECT_TRUE(bob.saw(std::string(pathTooLongText)));
    EXPECT_EQ(bob.pending(30), 0u);
}

// ---- the port entry through presence ----

TEST_F(RequestFixture, WrongPasswordPromptsAndTheChatPasswordAdmitsWithTheRightToTalk)
{
    core::Settings guarded;
    guarded.portPrivacy = code(PrivacyMode::AllowWithPassword);
    guarded.portPassword = "door";
    guarded.portAuditPrivacy = code(PrivacyMode::AllowWithPassword);
    guarded.portAuditPassword = "talk";
    Instance& ann = add("ann", 1, guarded);
    Instance& bob = add("bob", 2);
    ann.open(30);
    admissionRunsOut();
    ASSERT_TRUE(ann.active(30));

    bob.open(30);
    exchange();
    EXPECT_FALSE(bob.active(30));
    EXPECT_TRUE(bob.saw("Invalid password: the owner wants a password to let you enter Port 30 @ LAN"));
    ASSERT_EQ(bob.frontend.prompts.size(), 1u);
    EXPECT_EQ(bob.frontend.prompts[0]->text(), "Please enter password for Port 30 @ LAN");

    bob.frontend.prompts[0]->setPassword("talk");
    bob.frontend.prompts[0]->ok();
    exchange();
    EXPECT_TRUE(bob.active(30));
    EXPECT_EQ(bob.port(30)->mainRoom().myTalk, 1);
    EXPECT_EQ(bob.port(30)->mainRoom().owned, 0);
    EXPECT_EQ(bob.port(30)->mainRoom().accessMode, code(PrivacyMode::AllowWithPassword));
    EXPECT_EQ(ann.port(30)->users().size(), 2u);
}

TEST_F(RequestFixture, OnlyTheFirstOfTwoAnswersToAPortEntryCounts)
{
    core::Settings talkOpen;
    core::Settings talkAsked;
    talkAsked.portAuditPrivacy = code(PrivacyMode::QueryMe);
    Instance& ann = add("ann", 1, talkOpen);
    Instance& carl = add("carl", 3, talkAsked);
    Instance& bob = add("bob", 2);
    // ann and carl open together: neither is there to answer the other, so both end up owners.
    ann.open(30);
    carl.open(30);
    admissionRunsOut();
    ASSERT_TRUE(ann.port(30)->mainRoom().owned && carl.port(30)->mainRoom().owned);

    bob.open(30);
    exchange();
    std::vector<Packet> entryAnswers;
    // bob may have received answers of other kinds, so those to the entry request, kind 0, are
    // picked out in order of arrival.
    for (const Packet& answer : bob.answers) {
        if (core::RequestAnswer<const Packet>(answer).requestKind() == 0) {
            entryAnswers.push_back(answer);
        }
    }
    ASSERT_EQ(entryAnswers.size(), 2u);
    const core::RequestAnswer<const Packet> first(entryAnswers[0]);
    const core::RequestAnswer<const Packet> second(entryAnswers[1]);
    ASSERT_TRUE(first.granted() && second.granted());
    // The two grants have to differ, or the checks below could not tell which one was used. Which
    // owner answers first is left open, so bob's room is compared with the first answer and not
    // with a named owner.
    ASSERT_NE(first.mayTalk(), second.mayTalk());
    EXPECT_TRUE(bob.active(30));
    EXPECT_EQ(bob.port(30)->mainRoom().myTalk, first.mayTalk());
    EXPECT_EQ(bob.port(30)->mainRoom().chatMode, first.chatMode());
    EXPECT_EQ(bob.pending(30), 0u);
}

} // namespace
} // namespace veskar::permissions::testing
