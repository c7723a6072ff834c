/*
 * Checks address books at two levels: the bytes of the file and the dialog model that works on it.
 * A book file is a 4-byte signature followed by records of fixed size, so the first half of the
 * tests spells files out in hex and compares them with decoded entries. The second half puts real
 * files into a temporary home, opens models on the stores of one AddressBooks object, edits
 * through them and reads the file back after they close. Models opened on the same store share its
 * entries, and closing a model is what writes them.
 */
#include "app/address_book_model.h"
#include "config_env.h"
#include "unit/packet/hex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace veskar::app {
namespace {

using core::test::hex;

// Fills the four fields in file order; those left out are empty, so a test names just the ones it
// cares about.
BookEntry entry(std::string a, std::string b = {}, std::string c = {}, std::string d = {})
{
    return BookEntry{{std::move(a), std::move(b), std::move(c), std::move(d)}};
}

// ---------------------------------------------------------------- the file's bytes

struct DecodeCase {
    // Also becomes the test's name in the suite, so it must be unique and made of letters and
    // digits.
    const char* name;
    BookKind kind;
    std::vector<std::uint8_t> bytes;
    bool signatureOk;
    std::vector<BookEntry> entries;
    // Bytes after the last whole record, which belong to no entry. It stays 0 when the signature
    // is refused.
    std::size_t droppedBytes;
};

// "Ann" / "ann" / "PC1" / "" as a users record.
const char* const annRecord = "41 6E 6E 00*48  61 6E 6E 00*13  50 43 31 00*13  00*81";

// Empty because the cases carry all the data; the suite's instantiation supplies them.
class BookDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BookDecode, ReadsWholeRecordsAndNothingOutsideThem)
{
    const DecodeCase& c = GetParam();
    const DecodedBook book = decodeBook(c.kind, c.bytes);
    EXPECT_EQ(book.signatureOk, c.signatureOk);
    EXPECT_EQ(book.entries, c.entries);
    EXPECT_EQ(book.droppedBytes, c.droppedBytes);
    // A refused file has no entries to write back, so the round trip is checked for accepted ones
    // alone.
    if (book.signatureOk) {
        // What was read writes back as whole records of the canonical layout.
        const std::vector<std::uint8_t> again = encodeBook(c.kind, book.entries);
        // For two users records this is 4 + 2 * 164 = 332 bytes, as a users record has fields of
        // 51, 16, 16 and 81 bytes.
        EXPECT_EQ(again.size(), bookFile::signatureBytes + book.entries.size() * bookRecordBytes(c.kind));
        // Compares entries and not bytes: leftovers behind a terminator or in the reserved bytes
        // are not kept, so the new file may differ from the one read.
        EXPECT_EQ(decodeBook(c.kind, again).entries, book.entries);
    }
}

// A servers record has fields of 51, 81, 81 and 81 bytes and 2 reserved ones, 296 in all, so 295
// bytes make no record and are all dropped. In lastRecordCutShort two whole records are followed
// by 3 + 97 = 100 bytes. In fieldsWithoutTerminator 51 bytes of 'A' give 50 characters, since the
// last byte of a field is kept for the terminator. A refused signature yields no entries even if
// whole records follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookDecode,
    ::testing::Values(
        DecodeCase{"empty", BookKind::Users, {}, false, {}, 0},
        DecodeCase{"threeSignatureBytes", BookKind::Users, hex("55 41 42"), false, {}, 0},
        DecodeCase{"signatureOnly", BookKind::Users, hex("55 41 42 01"), true, {}, 0},
        DecodeCase{
            "wrongVersion", BookKind::Users, hex(std::string("55 41 42 02 ") + annRecord), false, {}, 0},
        DecodeCase{"serverListReadAsUsers", BookKind::Users, hex("57 41 42 01"), false, {}, 0},
        DecodeCase{"oneRecord",
                   BookKind::Users,
                   hex(std::string("55 41 42 01 ") + annRecord),
                   true,
                   {entry("Ann", "ann", "PC1")},
                   0},
        DecodeCase{"lastRecordCutShort",
                   BookKind::Users,
                   hex(std::string("55 41 42 01 ") + annRecord + " " + annRecord + " 42 6F 62 00*97"),
                   true,
                   {entry("Ann", "ann", "PC1"), entry("Ann", "ann", "PC1")},
                   100},
        // A field without its terminator ends one character early; bytes after a terminator are
        // not read.
        DecodeCase{"fieldsWithoutTerminator",
                   BookKind::Users,
                   hex("55 41 42 01  41*51  62*16  43 00 44*14  45*81"),
                   true,
                   {entry(std::string(50, 'A'), std::string(15, 'b'), "C", std::string(80, 'E'))},
                   0},
        DecodeCase{
            "serverRecord",
            BookKind::Servers,
            hex("57 41 42 01  4F 6E 65 00*48  31 30 2E 30 2E 30 2E 39 00*73  00*81  33 2C 37 00*78  FF FF"),
            true,
            {entry("One", "10.0.0.9", "", "3,7")},
            0},
        DecodeCase{"serverRecordCutInItsReservedBytes",
                   BookKind::Servers,
                   hex("57 41 42 01  00*295"),
                   true,
                   {},
                   295}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookEncode, CutsLongTextsToTheirFieldsAndPadsWithZeros)
{
    const std::vector<std::uint8_t> bytes =
        encodeBook(BookKind::Servers, {entry(std::string(70, 'n'), "host", "", std::string(90, '1'))});
    // 70 characters are cut to 50 and 90 to 80, each followed by its zero; "host" is filled up
    // with 77 zeros to 81 bytes. The last two zeros are the reserved bytes.
    EXPECT_EQ(bytes, hex("57 41 42 01  6E*50 00  68 6F 73 74 00*77  00*81  31*80 00  00 00"));
    EXPECT_EQ(bookFileName(BookKind::Users), "VESKAR.UAB");
    EXPECT_EQ(bookFileName(BookKind::Servers), "VESKAR.WAB");
}

// A field is written in Windows-1252 where that carries it, as books always were, and in UTF-8
// otherwise, cut between two characters; both read back as the text that was written.
TEST(BookEncode, TextsBeyondWindows1252AreKeptInUtf8)
{
    const std::string japanese = "\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E"; // 18 bytes in UTF-8
    const std::vector<std::uint8_t> bytes =
        encodeBook(BookKind::Users, {entry("Jos\u00E9", "\u0414\u0438\u043C\u0430", japanese, "")});
    // Each field picks its own encoding: the e with an accent is the single byte E9, while the
    // Cyrillic name takes 8 bytes of UTF-8. The third field holds 15 bytes of text, so five
    // characters of three bytes fit and the sixth is left out whole.
    EXPECT_EQ(bytes, hex("55 41 42 01  4A 6F 73 E9 00*47  D0 94 D0 B8 D0 BC D0 B0 00*8"
                         "  E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC 00  00*81"));
    const DecodedBook book = decodeBook(BookKind::Users, bytes);
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0],
              entry("Jos\u00E9", "\u0414\u0438\u043C\u0430", "\u65E5\u672C\u8A9E\u65E5\u672C", ""));
    EXPECT_EQ(fitBookField(japanese, 15), "\u65E5\u672C\u8A9E\u65E5\u672C");
    // The limit counts bytes as they are stored. This result has 15 characters and would take 17
    // bytes in UTF-8, but one byte each in Windows-1252.
    EXPECT_EQ(fitBookField("Jos\u00E9 Mar\u00EDa Garc\u00EDa", 15), "Jos\u00E9 Mar\u00EDa Garc")
        << "one byte each";
}

// ---------------------------------------------------------------- the dialog on its file

class AddressBookFile : public test::ConfigEnv {
protected:
    std::string folder() const { return home() + "/.local/share/veskar"; }
    std::string usersPath() const { return folder() + "/VESKAR.UAB"; }
    // Makes a new owner on the folder. Models that should see each other's edits must get their
    // store from the same owner.
    AddressBooks books() const { return AddressBooks(folder()); }
    void writeUsers(const std::vector<BookEntry>& entries) const
    {
        const std::vector<std::uint8_t> bytes = encodeBook(BookKind::Users, entries);
        writeFile(usersPath(), std::string(bytes.begin(), bytes.end()));
    }
    // Reads the file itself and not a store, so it shows what was really saved.
    std::vector<BookEntry> usersOnDisk() const
    {
        const std::string bytes = readFile(usersPath());
        return decodeBook(BookKind::Users,
                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            .entries;
    }
    // Gives the names in the order in which the dialog lists them.
    static std::vector<std::string> rows(const AddressBookModel& book)
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < book.rowCount(); ++i) {
            texts.push_back(book.rowText(i));
        }
        return texts;
    }
};

TEST_F(AddressBookFile, TheUserPicksAnEntryAndTheOpenerGetsItsFields)
{
    writeUsers({entry("zed", "z", "PCZ"), entry("Bob", "bob", "PC2", "bob@example.org"),
                entry("amy", "amy", "PC3")});
    // Declared before the models, which work on its store and are therefore destroyed first.
    AddressBooks owner = books();
    std::vector<std::string> handed;
    AddressBookModel book(owner.store(BookKind::Users),
                          {.opener = [&](const std::string& a, const std::string& b, const std::string& c) {
                              handed = {a, b, c};
                          }});
    // The file holds zed, Bob, amy; the list is sorted without regard to case, or "Bob" would come
    // before "amy".
    EXPECT_EQ(rows(book), (std::vector<std::string>{"amy", "Bob", "zed"}));
    // Nothing is selected at first, so there is no entry that an edit could go to.
    EXPECT_FALSE(book.editsEnabled());

    // An entry renamed so that it would sort first keeps its place; edits apply at once.
    book.select(2);
    book.setField(0, "Aaron");
    book.setField(2, "A workstation name that is far too long");
    EXPECT_EQ(rows(book), (std::vector<std::string>{"amy", "Bob", "Aaron"}));
    // The third field takes 15 characters, and the text is cut when it is set, not when the file
    // is written.
    EXPECT_EQ(book.field(2), "A workstation n");

    book.addNew();
    // A new entry goes to the end, row 3 after three entries, and is selected so that typing can
    // start at once.
    EXPECT_EQ(book.selected(), std::optional<std::size_t>(3));
    EXPECT_EQ(book.field(0), AddressBookModel::newEntryText);
    book.deleteSelected();
    EXPECT_EQ(book.selected(), std::optional<std::size_t>(2)) << "the selection moves to the entry before";

    // Activating hands over fields 1 to 3 without the displayed name, then closes the book, which
    // writes the file.
    book.activate(1);
    EXPECT_EQ(handed, (std::vector<std::string>{"bob", "PC2", "bob@example.org"}));
    EXPECT_TRUE(book.isClosed());
    // The file gets the order of the list as it was shown, with the renamed entry still last.
    EXPECT_EQ(usersOnDisk(), (std::vector<BookEntry>{entry("amy", "amy", "PC3"),
                                                     entry("Bob", "bob", "PC2", "bob@example.org"),
                                                     entry("Aaron", "z", "A workstation n")}));
    struct stat info {};
    ASSERT_EQ(::stat(usersPath().c_str(), &info), 0);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(info.st_mode & 0777, bookFile::fileMode);

    // Opened again, the renamed entry takes its sorted place.
    AddressBookModel again(owner.store(BookKind::Users), {});
    EXPECT_EQ(rows(again), (std::vector<std::string>{"Aaron", "amy", "Bob"}));
}

TEST_F(AddressBookFile, TwoBooksOpenAtOnceKeepEachOthersEdits)
{
    writeUsers({entry("Ann", "ann", "PC1")});
    AddressBooks owner = books();
    int secondChanged = 0;
    AddressBookModel first(owner.store(BookKind::Users), {});
    // The callback tells this model's dialog that the list has changed under it.
    AddressBookModel second(owner.store(BookKind::Users), {.changed = [&] { ++secondChanged; }});

    first.addFilled(entry("Cy", "cy", "PC4", "cy@example.org"));
    EXPECT_EQ(rows(second), (std::vector<std::string>{"Ann", "Cy"})) << "seen in the other book at once";
    second.select(0);
    second.setField(3, "ann@example.org");
    // The first book closes and saves while the second still has it open. The second close must
    // write Cy as well, which works because both edit the same entries and not copies of their
    // own.
    first.close();
    second.addNew();
    second.close();

    EXPECT_GT(secondChanged, 0);
    EXPECT_EQ(usersOnDisk(), (std::vector<BookEntry>{entry("Ann", "ann", "PC1", "ann@example.org"),
                                                     entry("Cy", "cy", "PC4", "cy@example.org"),
                                                     entry(AddressBookModel::newEntryText)}));
}

TEST_F(AddressBookFile, AnEntryDeletedInOneBookLeavesTheOtherWithoutSelection)
{
    writeUsers({entry("Ann"), entry("Bob")});
    AddressBooks owner = books();
    AddressBookModel first(owner.store(BookKind::Users), {});
    AddressBookModel second(owner.store(BookKind::Users), {});
    first.select(1);
    second.select(1);
    second.deleteSelected();
    // Row 1 no longer exists for the first book. Without a selection the next setField has no
    // target and must not fall on another entry.
    EXPECT_FALSE(first.selected().has_value());
    first.setField(0, "edits nothing");
    EXPECT_EQ(rows(first), std::vector<std::string>{"Ann"});
}

TEST_F(AddressBookFile, AFileThatIsNotABookIsKeptAndSaidSo)
{
    // The first three bytes match a users book and the fourth does not, so the whole signature has
    // to be compared.
    const std::string foreign = "UAB\x02 written by something else";
    writeFile(usersPath(), foreign);
    AddressBooks owner = books();
    {
        AddressBookModel book(owner.store(BookKind::Users), {});
        EXPECT_NE(book.notice().find(usersPath()), std::string::npos);
        EXPECT_EQ(book.rowCount(), 0u);
        // Even an edit followed by a close must not write over the foreign file.
        book.addNew();
        book.close();
    }
    EXPECT_EQ(readFile(usersPath()), foreign);

    // A missing file is no problem: the first close makes it.
    AddressBookModel servers(owner.store(BookKind::Servers), {});
    EXPECT_EQ(servers.notice(), "");
    servers.close();
    // An empty book is its 4-byte signature and nothing else. The length is passed so that the
    // string holds exactly those bytes.
    EXPECT_EQ(readFile(folder() + "/VESKAR.WAB"), std::string("WAB\x01", 4));
}

TEST_F(AddressBookFile, ASignatureAloneIsWrittenBackUnchanged)
{
    writeFile(usersPath(), std::string("UAB\x01", 4));
    AddressBooks owner = books();
    // A book without entries still counts as a valid one: no record is added and the signature is
    // kept.
    AddressBookModel(owner.store(BookKind::Users), {}).close();
    EXPECT_EQ(readFile(usersPath()), std::string("UAB\x01", 4));
}

} // namespace
} // namespace veskar::app
