/*
 * Turns an address book into the bytes of its file and back, and reads or replaces that file on
 * disk. The small selectors at the top give signature, field widths and record size by kind;
 * encoding and decoding both take the layout from them, so the two directions agree. readBookFile
 * loads the bytes and hands them to decodeBook, while writeBookFile hands the result of encodeBook
 * to an atomic replace. Nothing is kept between calls.
 */
#include "app/address_book_file.h"

#include "platform/byte_io.h"
#include "platform/hive_file.h"
#include "platform/text_encoding.h"
#include "platform/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::app {

const std::array<std::uint8_t, bookFile::signatureBytes>& bookSignature(BookKind kind)
{
    return kind == BookKind::Users ? bookFile::usersSignature : bookFile::serversSignature;
}

const std::array<std::size_t, 4>& bookFieldBytes(BookKind kind)
{
    return kind == BookKind::Users ? bookFile::usersFieldBytes : bookFile::serversFieldBytes;
}

std::size_t bookRecordBytes(BookKind kind)
{
    return kind == BookKind::Users ? bookFile::usersRecordBytes : bookFile::serversRecordBytes;
}

// Counts bytes, not characters: the users' nick, 16 wide, gives 15. An index of 4 or more gives 0
// instead of reading past the width table.
std::size_t bookFieldCharsMax(BookKind kind, std::size_t field)
{
    return field < 4 ? bookFieldBytes(kind)[field] - 1 : 0;
}

namespace {

const platform::TextEncoding& fileText()
{
    return platform::TextEncoding::windows1252();
}

// How a field is written: Windows-1252 where it carries the text, UTF-8 where it does not.
std::string storedForm(std::string_view text)
{
    // The choice is made for the whole text: one character outside Windows-1252 puts all of the
    // field in UTF-8, as a field has no room for a mark saying where the encoding changes.
    return fileText().missingCharacters(text).empty() ? fileText().fromUtf8(text) : std::string(text);
}

} // namespace

std::string fitBookField(std::string_view text, std::size_t bytesMax)
{
    // Tested before cutting, so bytesMax counts bytes of the encoding the full text needs. If the
    // cut drops the one character that called for UTF-8, the rest is stored as Windows-1252, which
    // takes no more bytes, so it still fits.
    if (fileText().missingCharacters(text).empty()) {
        return std::string(fileText().fitting(text, bytesMax));
    }
    return std::string(platform::TextEncoding::utf8().fitting(text, bytesMax));
}

std::string bookFileName(BookKind kind)
{
    return kind == BookKind::Users ? "VESKAR.UAB" : "VESKAR.WAB";
}

std::vector<std::uint8_t> encodeBook(BookKind kind, const std::vector<BookEntry>& entries)
{
    const std::size_t recordBytes = bookRecordBytes(kind);
    // Sized once and zero-filled, which supplies the padding: two users entries make 4 + 2 * 164 =
    // 332 bytes. No entries give the bare signature, which decodeBook accepts as an empty book.
    std::vector<std::uint8_t> data(bookFile::signatureBytes + entries.size() * recordBytes, 0);
    platform::ByteWriter writer(data);
    writer.bytes(bookSignature(kind));
    for (const BookEntry& entry : entries) {
        const std::size_t start = writer.position();
        for (std::size_t i = 0; i < 4; ++i) {
            writer.fixedText(storedForm(entry.fields[i]), bookFieldBytes(kind)[i]);
        }
        // The server fields add up to 51 + 3 * 81 = 294, so this skips 2 bytes to reach 296; for
        // users the sum is already 164.
        writer.seek(start + recordBytes); // the reserved bytes stay zero
    }
    return data;
}

DecodedBook decodeBook(BookKind kind, std::span<const std::uint8_t> data)
{
    DecodedBook book;
    platform::ByteReader reader(data);
    std::array<std::uint8_t, bookFile::signatureBytes> signature{};
    if (!reader.bytes(signature) || signature != bookSignature(kind)) {
        return book;
    }
    book.signatureOk = true;
    const std::size_t recordBytes = bookRecordBytes(kind);
    // Only whole records are taken: 268 bytes of a users book are the signature, one record and
    // 100 dropped bytes.
    while (reader.remaining() >= recordBytes) {
        const std::size_t start = reader.position();
        BookEntry entry;
        for (std::size_t i = 0; i < 4; ++i) {
            // The last byte of a field is its terminator whatever the file holds there.
            std::string stored = reader.fixedText(bookFieldBytes(kind)[i]);
            // A name with no zero in its 51 bytes comes back one byte over the limit of 50. UTF-8
            // has to be cut at a character boundary, other text can be cut at any byte.
            if (stored.size() > bookFieldCharsMax(kind, i)) {
                const bool utf8 = platform::utf8::isMultiByte(stored);
                stored.resize(utf8 ? platform::utf8::cutPoint(stored, bookFieldCharsMax(kind, i))
                                   : bookFieldCharsMax(kind, i));
            }
            entry.fields[i] = fileText().toUtf8(stored);
        }
        reader.seek(start + recordBytes);
        book.entries.push_back(std::move(entry));
    }
    book.droppedBytes = reader.remaining();
    return book;
}

BookFile readBookFile(BookKind kind, const std::string& path)
{
    BookFile result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The two must stay apart: BookStore may write over a Missing book but never over an
        // Unreadable one.
        result.state = errno == ENOENT ? BookFile::State::Missing : BookFile::State::Unreadable;
        return result;
    }
    result.state = BookFile::State::Unreadable;
    struct stat info {};
    std::vector<std::uint8_t> data;
    // The size is checked before the buffer is made, which bounds the memory used. A directory can
    // be opened for reading, so the file type is checked as well.
    bool readOk = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  static_cast<std::uint64_t>(info.st_size) <= bookFile::fileBytesMax;
    if (readOk) {
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                readOk = n == 0; // the file got shorter meanwhile: what was read counts
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Without this the zeros left at the end of the buffer would decode as blank entries.
        data.resize(got);
    }
    ::close(fd);
    if (!readOk) {
        return result;
    }
    // An empty file gets this far but has no signature, so it stays Unreadable and does not count
    // as an empty book.
    DecodedBook book = decodeBook(kind, data);
    if (book.signatureOk) {
        result.state = BookFile::State::Read;
        result.entries = std::move(book.entries);
    }
    return result;
}

bool writeBookFile(BookKind kind, const std::string& path, const std::vector<BookEntry>& entries)
{
    const auto slash = path.rfind('/');
    // A bare file name, or one directly under the root, has no folder to make.
    if (slash != std::string::npos && slash > 0) {
        platform::makeFolders(path.substr(0, slash), bookFile::folderMode);
    }
    const std::vector<std::uint8_t> data = encodeBook(kind, entries);
    return platform::replaceFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), bookFile::fileMode);
}

} // namespace veskar::app
