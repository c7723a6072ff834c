/*
 * Turns a list of received messages into one byte block and back, and loads or replaces the file
 * that holds it. Writing goes through encodeKeptMessages to an atomic replace; reading goes
 * through readWhole to decodeKeptMessages, which accepts the whole block or none of it. The
 * encoder and decoder share the limits and field order of keptMessagesFile, so a change to one
 * must be matched in the other. Reading can also rename a damaged file, so a caller should read
 * before it first writes the same path.
 */
#include "messaging/received_messages_file.h"

#include "platform/byte_io.h"
#include "platform/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::messaging {

namespace {

namespace file = keptMessagesFile;

void putText(platform::ByteBuffer& out, const std::string& text)
{
    // A longer text is cut here because takeText refuses a length past textBytesMax, and one
    // refused text makes the decoder reject the entire file.
    const std::size_t length = std::min(text.size(), file::textBytesMax);
    out.u32(static_cast<std::uint32_t>(length));
    out.bytes(platform::asBytes(std::string_view(text).substr(0, length)));
}

bool takeText(platform::ByteReader& in, std::string& text)
{
    const std::uint32_t length = in.u32();
    // The length is checked before it is used: one that claims 500 bytes with 20 left in the data
    // is refused, so the view below stays inside the input.
    if (!in.ok() || length > file::textBytesMax || length > in.remaining()) {
        return false;
    }
    const std::span<const std::uint8_t> bytes = in.view(length);
    text.assign(bytes.begin(), bytes.end());
    return in.ok();
}

// The whole file, or nullopt when it cannot be read (or is far too big to be ours).
std::optional<std::vector<std::uint8_t>> readWhole(int fd)
{
    // The checks use the open descriptor, so they describe the same file that is read below, even
    // if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > file::fileBytesMax) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        // A signal can interrupt a read before it delivers anything; that is no error, and the
        // same read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        // The file became shorter after fstat. The loop ends, and the resize below drops the zero
        // bytes that were never filled.
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

} // namespace

// An empty list still gives a valid file of 9 bytes: signature 4, version 1, count 4. Each message
// adds 32 bytes plus its texts: 8 for the time and six lengths of 4.
std::vector<std::uint8_t> encodeKeptMessages(const std::vector<KeptMessage>& messages)
{
    platform::ByteBuffer out;
    out.bytes(file::signature);
    out.u8(file::formatVersion);
    // The count written must equal the number of messages that follow. With 10003 messages it is
    // 10000, and the loop starts at index 3, leaving out the three at the front; the list is
    // therefore expected oldest first.
    const std::size_t count = std::min(messages.size(), file::messagesMax);
    out.u32(static_cast<std::uint32_t>(count));
    // The newest are kept when there are too many.
    for (std::size_t i = messages.size() - count; i < messages.size(); ++i) {
        const KeptMessage& message = messages[i];
        out.u64(message.arrivalSeconds);
        // The decoder walks the same six fields in this order. The file carries no field names, so
        // swapping two here would silently swap them for files already written.
        for (const std::string* text :
             {&message.senderNick, &message.senderWorkstation, &message.portDescription, &message.subject,
              &message.messageText, &message.arrivalText}) {
            putText(out, *text);
        }
    }
    return out.take();
}

std::optional<std::vector<KeptMessage>> decodeKeptMessages(std::span<const std::uint8_t> bytes)
{
    platform::ByteReader in(bytes);
    std::uint8_t signature[file::signatureBytes] = {};
    if (!in.bytes(signature) || !std::equal(std::begin(signature), std::end(signature), file::signature) ||
        in.u8() != file::formatVersion) {
        return std::nullopt;
    }
    const std::uint32_t count = in.u32();
    // The limit matches the one the encoder applies, so a count above it cannot come from
    // encodeKeptMessages.
    if (!in.ok() || count > file::messagesMax) {
        return std::nullopt;
    }
    std::vector<KeptMessage> messages;
    for (std::uint32_t i = 0; i < count; ++i) {
        KeptMessage message;
        // The time is not checked by itself; the takeText call that follows tests the reader's
        // state before it accepts anything.
        message.arrivalSeconds = in.u64();
        for (std::string* text : {&message.senderNick, &message.senderWorkstation, &message.portDescription,
                                  &message.subject, &message.messageText, &message.arrivalText}) {
            if (!takeText(in, *text)) {
                return std::nullopt;
            }
        }
        messages.push_back(std::move(message));
    }
    // Leftover bytes mean that the count and the content disagree, so the messages decoded so far
    // are discarded too.
    if (!in.ok() || in.remaining() != 0) {
        return std::nullopt;
    }
    return messages;
}

KeptMessagesRead readKeptMessages(const std::string& path)
{
    KeptMessagesRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read straight after open, before another call can change it. Missing lets the
        // caller start afresh, while Unreadable means there may be messages that must not be
        // overwritten.
        result.state =
            errno == ENOENT ? KeptMessagesRead::State::Missing : KeptMessagesRead::State::Unreadable;
        return result;
    }
    const std::optional<std::vector<std::uint8_t>> data = readWhole(fd);
    ::close(fd);
    if (!data) {
        result.state = KeptMessagesRead::State::Unreadable;
        return result;
    }
    // An existing file of zero bytes fails to decode as well, so it is set aside like a damaged
    // one and not reported as Missing.
    if (auto messages = decodeKeptMessages(*data)) {
        result.state = KeptMessagesRead::State::Read;
        result.messages = std::move(*messages);
        return result;
    }
    // A damaged file is kept beside the new one, never overwritten: the first free name is taken.
    for (int n = 0; n < 100; ++n) {
        // The names tried are "messages.vsk.damaged", then "messages.vsk.damaged.1" up to ".99".
        std::string aside = path + std::string(file::damagedSuffix) + (n == 0 ? "" : "." + std::to_string(n));
        // rename would replace an existing file without asking, so a taken name has to be passed
        // over first.
        if (::access(aside.c_str(), F_OK) == 0) {
            continue;
        }
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            result.state = KeptMessagesRead::State::SetAside;
            result.setAsidePath = std::move(aside);
            return result;
        }
        // A failed rename ends the search; the file keeps its name and Unreadable is reported.
        break;
    }
    result.state = KeptMessagesRead::State::Unreadable;
    return result;
}

bool writeKeptMessages(const std::string& path, const std::vector<KeptMessage>& messages)
{
    const auto slash = path.rfind('/');
    // A bare name lies in the current folder and "/name" in the root, so neither has a folder to
    // make.
    if (slash != std::string::npos && slash > 0) {
        platform::makeFolders(path.substr(0, slash), file::folderMode);
    }
    const std::vector<std::uint8_t> data = encodeKeptMessages(messages);
    return platform::replaceFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), file::fileMode);
}

} // namespace veskar::messaging
