#pragma once

#include <cstdint>

namespace veskar::core {

// The one-byte type code at offset 26. Some codes only ever name a request kind or the own type
// of a large packet; isWireType() tells which may stand at offset 26 of a packet on the wire.
enum class PacketType : std::uint8_t {
    Announce = 0,
    UserInfo = 1,
    Alive = 2,
    Request = 5,
    RequestAnswer = 6,
    RoomText = 7,
    RoomCreate = 8,
    RoomJoin = 9,
    RoomLeave = 10,
    FileGet = 11,
    FileSend = 12,
    ExecuteFile = 13, // request kind only
    NickChange = 19,
    MemberState = 20,
    RoomPolicy = 21,
    TalkRight = 22, // request kind only: the right to talk (inner packet a MemberState)
    PrivateChat = 23,
    InstantMessage = 24,
    Notice = 25,
    WhoisQuery = 26,
    WhoisReply = 27,
    Kick = 28,
    Alert = 29,
    DelayedMessageStore = 30,    // large packet type and request kind
    DelayedMessageDelivery = 31, // large packet type
    MessagingServerQuery = 32,   // request kind only
    FolderList = 33,
    FolderListing = 34, // large packet type
    Fragment = 160,
    Bye = 240,
};

constexpr std::uint8_t code(PacketType type)
{
    return static_cast<std::uint8_t>(type);
}

// True for the codes a receiver handles at offset 26; every other packet is ignored.
constexpr bool isWireType(std::uint8_t typeCode)
{
    switch (static_cast<PacketType>(typeCode)) {
    case PacketType::Announce:
    case PacketType::UserInfo:
    case PacketType::Alive:
    case PacketType::Request:
    case PacketType::RequestAnswer:
    case PacketType::RoomText:
    case PacketType::RoomCreate:
    case PacketType::RoomJoin:
    case PacketType::RoomLeave:
    case PacketType::FileGet:
    case PacketType::FileSend:
    case PacketType::NickChange:
    case PacketType::MemberState:
    case PacketType::RoomPolicy:
    case PacketType::PrivateChat:
    case PacketType::InstantMessage:
    case PacketType::Notice:
    case PacketType::WhoisQuery:
    case PacketType::WhoisReply:
    case PacketType::Kick:
    case PacketType::Alert:
    case PacketType::FolderList:
    case PacketType::Fragment:
    case PacketType::Bye:
        return true;
    default:
        return false;
    }
}

constexpr bool isWireType(PacketType type)
{
    return isWireType(code(type));
}

} // namespace veskar::core
