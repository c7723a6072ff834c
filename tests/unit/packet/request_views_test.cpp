/*
 * Checks the byte layout that request envelopes and answers lay over a plain Packet. An inner
 * packet goes into makeRequestEnvelope and is read back through RequestEnvelope; a request with a
 * sender goes into makeRequestAnswer, and RequestAnswer then edits the result. The views work on
 * the packet's own bytes, so a test can write raw bytes with BodyWriter and see them through a
 * view made earlier, or set a field and look at the bytes.
 */
#include "core/request_answer.h"
#include "core/request_envelope.h"
#include "unit/packet/hex.h"

#include <gtest/gtest.h>

namespace veskar::core {
namespace {

using platform::Ipv4Address;
using test::hex;
using test::toVector;

const Ipv4Address owner = Ipv4Address::fromOctets(10, 1, 1, 9);
const Ipv4Address requester = Ipv4Address::fromOctets(10, 1, 1, 4);

Packet innerJoin()
{
    Packet inner(PacketType::RoomJoin);
    inner.setRoomKey(RoomKey{owner, 3, 17});
    // Bytes the envelope overwrites, and bytes 29..31 that it keeps.
    BodyWriter(inner).bytes(28, hex("09 AA BB CC"));
    // Fills bytes 84 to 383, where the extra data goes, so that a leftover tail would show in the
    // envelope's sent length.
    BodyWriter(inner).bytes(84, hex("EE*300"));
    return inner;
}

TEST(RequestEnvelopeTest, OverwritesTheRequestFieldsAndKeepsTheRest)
{
    const Packet inner = innerJoin();
    const auto extra = hex("64 6F 63 73 00"); // "docs"
    const auto envelope = makeRequestEnvelope(inner, owner, 3, code(PacketType::RoomJoin), 0xDEADBEEF,
                                              "secret", "ann", "ANN-PC", extra);
    ASSERT_TRUE(envelope);

    EXPECT_EQ(envelope->type(), PacketType::Request);
    EXPECT_EQ(envelope->targetAddress(), owner);
    EXPECT_EQ(envelope->targetSlot(), 3);
    EXPECT_EQ(envelope->roomKey(), inner.roomKey());
    EXPECT_EQ(toVector(std::span(envelope->bytes()).subspan(29, 3)), hex("AA BB CC"));

    const RequestEnvelope view(*envelope);
    EXPECT_EQ(view.requestKind(), 9);
    EXPECT_EQ(view.requestToken(), 0xDEADBEEFu);
    EXPECT_EQ(view.password(), "secret");
    EXPECT_EQ(view.requesterNick(), "ann");
    EXPECT_EQ(view.requesterWorkstation(), "ANN-PC");
    EXPECT_EQ(view.extra().size(), 352u);
    EXPECT_EQ(toVector(view.extra().first(5)), extra);
    // The inner packet's old tail does not pass as part of the extra data.
    EXPECT_EQ(envelope->sentLength(), 84u + 4u);
}

TEST(RequestEnvelopeTest, RefusesExtraDataThatDoesNotFit)
{
    const Packet inner(PacketType::FileGet);
    // The extra area holds 352 bytes and needs no closing NUL: 352 fit exactly, and one more is
    // refused instead of cut.
    EXPECT_TRUE(makeRequestEnvelope(inner, {}, 0, 11, 1, "", "a", "b", hex("41*352")));
    EXPECT_FALSE(makeRequestEnvelope(inner, {}, 0, 11, 1, "", "a", "b", hex("41*353")));
}

TEST(RequestAnswerTest, FreshAnswerGoesBackToTheRequester)
{
    Packet request = *makeRequestEnvelope(innerJoin(), owner, 3, 9, 77, "", "ann", "ANN-PC", {});
    request.setSenderAddress(requester);
    request.setSenderSlot(12);

    Packet answer = makeRequestAnswer(request);
    EXPECT_EQ(answer.type(), PacketType::RequestAnswer);
    EXPECT_EQ(answer.targetAddress(), requester);
    EXPECT_EQ(answer.targetSlot(), 12);
    EXPECT_TRUE(answer.roomKey().isMainRoom());

    RequestAnswer view(answer);
    view.setGranted(true);
    view.setMayTalk(1);
    view.setAccessMode(2);
    view.setChatMode(1);
    // Kind 9 is at byte 28, token 77 (0x4D) at 32 in little-endian order, and access mode 2 at 40.
    // Bytes 29 to 31 are zero although the request carried AA BB CC there, so the answer does not
    // inherit the request's body.
    EXPECT_EQ(toVector(std::span(answer.bytes()).subspan(28, 14)),
              hex("09 00 00 00  4D 00 00 00  01 00 00 01 02 01"));
    EXPECT_TRUE(view.granted());
    EXPECT_EQ(view.requestToken(), 77u);
}

TEST(RequestAnswerTest, ReasonsAndFileLocation)
{
    Packet answer(PacketType::RequestAnswer);
    RequestAnswer view(answer);
    view.setReason(RefusalReason::NoSuchFile);
    EXPECT_EQ(view.reason(), RefusalReason::NoSuchFile);
    BodyWriter(answer).u8(37, 9);
    EXPECT_FALSE(view.reason()) << "unknown reasons are ignored";

    ASSERT_TRUE(view.setFileLocation("C:\\share", "a.txt"));
    EXPECT_EQ(view.fileFolder(), "C:\\share");
    EXPECT_EQ(view.fileName(), "a.txt");
    // From byte 52 to the record's end at 436 there are 384 bytes; 383 characters and a NUL fill
    // them and leave no room for the name. The earlier strings go too, which makes the reason at
    // byte 37 the last non-zero byte.
    EXPECT_FALSE(view.setFileLocation(std::string(383, 'x'), "y"));
    EXPECT_EQ(answer.sentLength(), 38u) << "a location that does not fit leaves nothing behind";

    // From a peer: the name runs to the record's end without its NUL.
    BodyWriter(answer).bytes(52, hex("41 00"));
    BodyWriter(answer).bytes(54, hex("42*382"));
    const Packet& received = answer;
    const RequestAnswer readOnly(received);
    EXPECT_EQ(readOnly.fileFolder(), "A");
    EXPECT_FALSE(readOnly.fileName());
}

} // namespace
} // namespace veskar::core
