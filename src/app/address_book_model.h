#pragma once

#include "app/address_book_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app {

class AddressBookModel;

// The entries of one book file, shared by every dialog open on it: an edit in one dialog is in
// the others at once, and whichever closes last saves what all of them did. The file is read
// again when the first dialog opens.
class BookStore {
public:
    BookStore(BookKind kind, std::string path) : m_kind(kind), m_path(std::move(path)) {}
    BookStore(const BookStore&) = delete;
    BookStore& operator=(const BookStore&) = delete;

    BookKind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    // False after reading found a file that is not a book of this kind, too big or unreadable:
    // that file is kept as it is and nothing is written over it.
    bool writable() const { return m_state != BookFile::State::Unreadable; }

    // The entries by the id each got when it was read or added: ids grow in file order.
    const std::map<std::uint64_t, BookEntry>& items() const { return m_items; }
    const BookEntry* find(std::uint64_t id) const;

private:
    friend class AddressBookModel;
    void attach(AddressBookModel& book);
    // Saves (in the order of the book that closes) and forgets the book.
    void detach(AddressBookModel& book, const std::vector<std::uint64_t>& order);
    std::uint64_t add(BookEntry entry, AddressBookModel* from);
    void remove(std::uint64_t id, AddressBookModel* from);
    void set(std::uint64_t id, std::size_t field, std::string_view text, AddressBookModel* from);

    BookKind m_kind;
    std::string m_path;
    BookFile::State m_state = BookFile::State::Missing;
    std::map<std::uint64_t, BookEntry> m_items;
    std::uint64_t m_nextId = 1;
    std::vector<AddressBookModel*> m_open;
};

// The program's two books, in its data folder.
class AddressBooks {
public:
    explicit AddressBooks(const std::string& dataDir)
        : m_users(BookKind::Users, dataDir + "/" + bookFileName(BookKind::Users)),
          m_servers(BookKind::Servers, dataDir + "/" + bookFileName(BookKind::Servers))
    {
    }
    BookStore& store(BookKind kind) { return kind == BookKind::Users ? m_users : m_servers; }

private:
    BookStore m_users;
    BookStore m_servers;
};

// The address-book dialog without its widgets: the sorted entries, the one selected, its four
// edits, and what each button does. The front end draws it and forwards the user's actions.
class AddressBookModel {
public:
    static constexpr const char* usersTitle = "User address book";
    static constexpr const char* serversTitle = "Ovix server list";
    static constexpr const char* okText = "&Ok";
    static constexpr const char* cancelText = "&Cancel";
    static constexpr const char* addNewText = "&Add new...";
    static constexpr const char* deleteText = "&Delete";
    static constexpr const char* newEntryText = "< New >";

    // Gets the confirmed entry's second, third and fourth fields (nick or server address,
    // workstation or proxy, e-mail or ports). Absent when the book was opened by nobody.
    using Opener = std::function<void(const std::string&, const std::string&, const std::string&)>;

    struct Hooks {
        Opener opener{};
        // The list, selection or an edit changed (also through another dialog on the same file).
        std::function<void()> changed{};
        // The dialog has closed and saved; its owner deletes it later.
        std::function<void()> closed{};
    };

    AddressBookModel(BookStore& store, Hooks hooks);
    ~AddressBookModel();
    AddressBookModel(const AddressBookModel&) = delete;
    AddressBookModel& operator=(const AddressBookModel&) = delete;

    BookKind kind() const { return m_store.kind(); }
    const char* title() const { return kind() == BookKind::Users ? usersTitle : serversTitle; }
    // The labels of the four edits in this mode.
    static const char* label(BookKind kind, std::size_t field);
    std::size_t charsMax(std::size_t field) const { return bookFieldCharsMax(kind(), field); }
    // What to tell the user on opening: the file cannot be read and is kept; empty when all is well.
    std::string notice() const;
    bool isClosed() const { return m_closed; }

    // The tree's items in their order: sorted by text when opened, new ones after them.
    std::size_t rowCount() const { return m_rows.size(); }
    std::string rowText(std::size_t row) const;
    std::optional<std::size_t> selected() const { return m_selected; }
    // The edits, their labels, "&Ok" and "&Delete" are enabled only with an entry selected.
    bool editsEnabled() const { return m_selected.has_value(); }
    // The four edits: the selected entry's fields, empty without one.
    std::string field(std::size_t field) const;

    void select(std::optional<std::size_t> row);
    // Every change of an edit goes into the selected entry at once, cut to its field.
    void setField(std::size_t field, std::string_view text);
    // "&Add new...": a "< New >" entry, selected; the view puts the focus into its first edit.
    void addNew();
    // The same with its fields given (the user-information window's "&Add to address book").
    void addFilled(const BookEntry& entry);
    // "&Delete": the selection moves to the next entry, or the one before at the end.
    void deleteSelected();
    // "&Ok" or a double-click on an entry: hands the entry to the opener, then closes.
    void ok();
    void activate(std::size_t row);
    // "&Cancel", or the window closed: saves what was edited and closes.
    void close();

private:
    friend class BookStore;
    // From the store: another dialog added, removed or edited an entry.
    void entryAdded(std::uint64_t id);
    void entryRemoved(std::uint64_t id);
    void entryEdited() { changed(); }
    const BookEntry* selectedEntry() const;
    void changed();

    BookStore& m_store;
    Hooks m_hooks;
    std::vector<std::uint64_t> m_rows;
    std::optional<std::size_t> m_selected;
    bool m_closed = false;
};

} // namespace veskar::app
