#pragma once

#include "core/body_view.h"
#include "core/packet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::core {

// Why a request was not granted. Other values are ignored by the requester.
enum class RefusalReason : std::uint8_t {
    InvalidPassword = 1,
    AwaitingConfirmation = 2,
    PermissionDenied = 3,
    NoSuchFile = 4,
};

// The body of a RequestAnswer (type 6).
template <class Record> class RequestAnswer : public BodyView<Record> {
public:
    static constexpr std::size_t requestKindOffset = 28;
    static constexpr std::size_t requestTokenOffset = 32;
    static constexpr std::size_t grantedOffset = 36;
    static constexpr std::size_t reasonOffset = 37;
    static constexpr std::size_t mayOwnOffset = 38;
    static constexpr std::size_t mayTalkOffset = 39;
    static constexpr std::size_t accessModeOffset = 40;
    static constexpr std::size_t chatModeOffset = 41;
    static constexpr std::size_t transferTokenOffset = 44;
    static constexpr std::size_t fileSizeOffset = 48;
    static constexpr std::size_t fileLocationOffset = 52;

    explicit RequestAnswer(Record& record) : BodyView<Record>(record) {}

    std::uint8_t requestKind() const { return this->reader().u8(requestKindOffset); }
    std::uint32_t requestToken() const { return this->reader().u32(requestTokenOffset); }
    bool granted() const { return this->reader().u8(grantedOffset) == 1; }
    std::uint8_t reasonCode() const { return this->reader().u8(reasonOffset); }
    std::optional<RefusalReason> reason() const
    {
        const std::uint8_t value = reasonCode();
        if (value >= 1 && value <= 4) {
            return static_cast<RefusalReason>(value);
        }
        return std::nullopt;
    }
    std::uint8_t mayOwn() const { return this->reader().u8(mayOwnOffset); }
    std::uint8_t mayTalk() const { return this->reader().u8(mayTalkOffset); }
    std::uint8_t accessMode() const { return this->reader().u8(accessModeOffset); }
    std::uint8_t chatMode() const { return this->reader().u8(chatModeOffset); }
    std::uint32_t transferToken() const { return this->reader().u32(transferTokenOffset); }
    std::uint32_t fileSize() const { return this->reader().u32(fileSizeOffset); }
    // fileLocation is a folder path and a file name, each NUL-terminated; nothing when a peer sent
    // them without their terminating NULs.
    std::optional<std::string> fileFolder() const
    {
        auto run = this->reader().readerAt(fileLocationOffset);
        return run.cString();
    }
    std::optional<std::string> fileName() const
    {
        auto run = this->reader().readerAt(fileLocationOffset);
        if (!run.cString()) {
            return std::nullopt;
        }
        return run.cString();
    }

    void setGranted(bool value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(grantedOffset, value ? 1 : 0);
    }
    void setReason(RefusalReason value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(reasonOffset, static_cast<std::uint8_t>(value));
    }
    void setMayOwn(std::uint8_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(mayOwnOffset, value);
    }
    void setMayTalk(std::uint8_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(mayTalkOffset, value);
    }
    void setAccessMode(std::uint8_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(accessModeOffset, value);
    }
    void setChatMode(std::uint8_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(chatModeOffset, value);
    }
    void setTransferToken(std::uint32_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u32(transferTokenOffset, value);
    }
    void setFileSize(std::uint32_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u32(fileSizeOffset, value);
    }
    // What only a grant hands over (the transfer's handle, the file's size and place) goes: a
    // refusal tells the requester nothing of the file.
    void clearGrantFields() requires BodyView<Record>::mutableRecord
    {
        this->writer().clear(transferTokenOffset, Packet::sizeBytes - transferTokenOffset);
    }
    // Writes folder and name with their NULs; false (and the area cleared) when they do not fit.
    bool setFileLocation(std::string_view folder,
                         std::string_view name) requires BodyView<Record>::mutableRecord
    {
        auto body = this->writer();
        body.clear(fileLocationOffset, Packet::sizeBytes - fileLocationOffset);
        auto run = body.writerAt(fileLocationOffset);
        if (run.cString(nonNullText(folder)) && run.cString(nonNullText(name))) {
            return true;
        }
        body.clear(fileLocationOffset, Packet::sizeBytes - fileLocationOffset);
        return false;
    }
};

// A fresh answer to request: addressed to its sender, room key zero, kind and token copied,
// not granted and no reason yet.
Packet makeRequestAnswer(const Packet& request);

} // namespace veskar::core
