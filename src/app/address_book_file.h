#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace veskar::app {

// The two address books: the users one (real name, nick, workstation, e-mail) and the Ovix server
// list (server name, address, proxy, ports to open).
enum class BookKind : std::uint8_t { Users, Servers };

// One entry: four texts, in the order of the record, in UTF-8. The file keeps each in Windows-1252
// where that carries it, as books have always been written, and in UTF-8 otherwise; reading tells
// the two apart as text from the wire is told apart.
struct BookEntry {
    std::array<std::string, 4> fields;
    friend bool operator==(const BookEntry&, const BookEntry&) = default;
};

// The file: a 4-byte signature, then fixed-size records with no count and no trailer. Every field
// is a zero-terminated text padded with zeros; the server record ends in two reserved bytes.
//
//   users   "UAB" 0x01, records of 164 bytes: real name 51, nick 16, workstation 16, e-mail 81
//   servers "WAB" 0x01, records of 296 bytes: name 51, address 81, proxy 81, ports 81, reserved 2
namespace bookFile {
inline constexpr std::size_t signatureBytes = 4;
inline constexpr std::array<std::uint8_t, signatureBytes> usersSignature = {'U', 'A', 'B', 0x01};
inline constexpr std::array<std::uint8_t, signatureBytes> serversSignature = {'W', 'A', 'B', 0x01};
inline constexpr std::array<std::size_t, 4> usersFieldBytes = {51, 16, 16, 81};
inline constexpr std::array<std::size_t, 4> serversFieldBytes = {51, 81, 81, 81};
inline constexpr std::size_t usersRecordBytes = 164;
inline constexpr std::size_t serversRecordBytes = 296;
inline constexpr std::size_t serversReservedBytes = 2;
// A book is a short list typed by hand; a bigger file is not one and is left alone unread.
inline constexpr std::size_t fileBytesMax = 4u * 1024u * 1024u;
inline constexpr mode_t fileMode = 0600;
inline constexpr mode_t folderMode = 0700;
} // namespace bookFile

const std::array<std::uint8_t, bookFile::signatureBytes>& bookSignature(BookKind kind);
const std::array<std::size_t, 4>& bookFieldBytes(BookKind kind);
std::size_t bookRecordBytes(BookKind kind);
// The bytes a field holds: its width less the terminator.
std::size_t bookFieldCharsMax(BookKind kind, std::size_t field);
// The longest start of a UTF-8 text that the field keeps whole.
std::string fitBookField(std::string_view text, std::size_t bytesMax);
// "VESKAR.UAB" or "VESKAR.WAB", in the program's data folder.
std::string bookFileName(BookKind kind);

// Texts longer than their field are cut to it, between two characters.
std::vector<std::uint8_t> encodeBook(BookKind kind, const std::vector<BookEntry>& entries);

struct DecodedBook {
    bool signatureOk = false;       // false: not a book of this kind, nothing was read
    std::vector<BookEntry> entries; // every whole record, in file order
    std::size_t droppedBytes = 0;   // a cut-short last record
};
DecodedBook decodeBook(BookKind kind, std::span<const std::uint8_t> data);

// What reading a book's file found.
struct BookFile {
    enum class State : std::uint8_t {
        Read,       // a book: entries holds it
        Missing,    // no file yet: an empty book, written on the first save
        Unreadable, // a file that is not this book, too big or failing to read: kept untouched
    };
    State state = State::Missing;
    std::vector<BookEntry> entries;
};
BookFile readBookFile(BookKind kind, const std::string& path);
// Replaces the file atomically (the folder is made when missing); false when it was not written.
bool writeBookFile(BookKind kind, const std::string& path, const std::vector<BookEntry>& entries);

} // namespace veskar::app
