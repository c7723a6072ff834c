/*
 * Lets several open dialogs edit the entries of one address book together. A dialog keeps only
 * entry ids in its own order and a selected row, and looks the texts up in the store. A change
 * made in one dialog goes through the store, which tells the other open dialogs; the dialog it
 * came from updates its own rows and calls its own hook. The first dialog to attach loads the
 * file, and each one that detaches writes it back if the store is writable. The store must outlive
 * its dialogs, which hold a reference to it.
 */
#include "app/address_book_model.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace veskar::app {

namespace {

// The tree sorts its items by text without regard to case.
bool sortsBefore(const std::string& a, const std::string& b)
{
    // Compares byte by byte. The casts are needed because std::tolower is undefined for negative
    // values, which bytes above 127 are where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// ---------------------------------------------------------------- the shared entries

const BookEntry* BookStore::find(std::uint64_t id) const
{
    // The pointer leads into the map: it survives changes to other entries, but not the removal of
    // this one or a reload in attach.
    auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : &found->second;
}

void BookStore::attach(AddressBookModel& book)
{
    // Reading again while a dialog is open would throw away its unsaved edits and the ids in its
    // rows. m_nextId is not reset by a reload, so an old id cannot come to mean another entry.
    if (m_open.empty()) {
        BookFile file = readBookFile(m_kind, m_path);
        m_state = file.state;
        m_items.clear();
        for (BookEntry& entry : file.entries) {
            m_items.emplace(m_nextId++, std::move(entry));
        }
    }
    m_open.push_back(&book);
}

void BookStore::detach(AddressBookModel& book, const std::vector<std::uint64_t>& order)
{
    std::erase(m_open, &book);
    if (!writable()) {
        return; // the file is not ours to replace
    }
    std::vector<BookEntry> entries;
    std::set<std::uint64_t> written;
    for (std::uint64_t id : order) {
        // Ids no longer in the store are skipped, and a repeated id is written once. With entries
        // 1, 2 and 3 and the order 3, 1, the file gets 3, 1, 2.
        if (const BookEntry* entry = find(id); entry && written.insert(id).second) {
            entries.push_back(*entry);
        }
    }
    // Entries the closing dialog does not list (none, as every dialog lists every entry) go last.
    for (const auto& [id, entry] : m_items) {
        if (!written.contains(id)) {
            entries.push_back(entry);
        }
    }
    if (writeBookFile(m_kind, m_path, entries)) {
        m_state = BookFile::State::Read;
    }
}

std::uint64_t BookStore::add(BookEntry entry, AddressBookModel* from)
{
    const std::uint64_t id = m_nextId++;
    m_items.emplace(id, std::move(entry));
    // Walks a copy, because a changed hook that opens or closes a dialog alters m_open. The sender
    // is left out as it adds the row itself; telling it too would list the entry twice.
    for (AddressBookModel* book : std::vector<AddressBookModel*>(m_open)) {
        if (book != from) {
            book->entryAdded(id);
        }
    }
    return id;
}

void BookStore::remove(std::uint64_t id, AddressBookModel* from)
{
    // Erased before the others are told, so a dialog redrawn by a hook may briefly hold an id
    // without an entry; rowText gives an empty text for it.
    m_items.erase(id);
    for (AddressBookModel* book : std::vector<AddressBookModel*>(m_open)) {
        if (book != from) {
            book->entryRemoved(id);
        }
    }
}

void BookStore::set(std::uint64_t id, std::size_t field, std::string_view text, AddressBookModel* from)
{
    auto found = m_items.find(id);
    if (found == m_items.end() || field >= 4) {
        return;
    }
    // The text is cut here, so what the dialogs show is what the file can hold. The others get no
    // id: they look the entry up again when they redraw.
    found->second.fields[field] = fitBookField(text, bookFieldCharsMax(m_kind, field));
    for (AddressBookModel* book : std::vector<AddressBookModel*>(m_open)) {
        if (book != from) {
            book->entryEdited();
        }
    }
}

// ---------------------------------------------------------------- the dialog

AddressBookModel::AddressBookModel(BookStore& store, Hooks hooks) : m_store(store), m_hooks(std::move(hooks))
{
    // Must come before items() is read, since for the first dialog this is what loads the file.
    m_store.attach(*this);
    // Points at names inside the store's map, which does not change while they are sorted. Names
    // equal but for case keep the order of their ids.
    std::vector<std::pair<const std::string*, std::uint64_t>> byName;
    for (const auto& [id, entry] : m_store.items()) {
        byName.emplace_back(&entry.fields[0], id);
    }
    // Sorted once, on opening: an entry renamed later keeps its place until the next opening.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const auto& a, const auto& b) { return sortsBefore(*a.first, *b.first); });
    for (const auto& [name, id] : byName) {
        m_rows.push_back(id);
    }
}

AddressBookModel::~AddressBookModel()
{
    // Going without having been closed (the program ends): what was edited is still saved.
    if (!m_closed) {
        m_closed = true;
        // Unlike close(), this saves without calling the closed hook.
        m_store.detach(*this, m_rows);
    }
}

const char* AddressBookModel::label(BookKind kind, std::size_t field)
{
    static constexpr const char* users[4] = {"Real name", "Veskar nick", "Workstation", "Email"};
    static constexpr const char* servers[4] = {"Server name", "Server address", "Use Ovix proxy server",
                                               "Once connected open ports"};
    if (field >= 4) {
        return "";
    }
    return kind == BookKind::Users ? users[field] : servers[field];
}

std::string AddressBookModel::notice() const
{
    if (m_store.writable()) {
        return {};
    }
    return "The address book " + m_store.path() +
           " cannot be read. The file is kept as it is, and changes made here are not saved.";
}

std::string AddressBookModel::rowText(std::size_t row) const
{
    const BookEntry* entry = row < m_rows.size() ? m_store.find(m_rows[row]) : nullptr;
    return entry ? entry->fields[0] : std::string();
}

const BookEntry* AddressBookModel::selectedEntry() const
{
    // Relies on m_selected being below m_rows.size(); whatever shortens m_rows must correct the
    // selection too.
    return m_selected ? m_store.find(m_rows[*m_selected]) : nullptr;
}

std::string AddressBookModel::field(std::size_t field) const
{
    const BookEntry* entry = selectedEntry();
    return entry && field < 4 ? entry->fields[field] : std::string();
}

void AddressBookModel::changed()
{
    // Also keeps a closed dialog silent if the store still reaches it through a copied list.
    if (!m_closed && m_hooks.changed) {
        m_hooks.changed();
    }
}

void AddressBookModel::select(std::optional<std::size_t> row)
{
    if (m_closed) {
        return;
    }
    // A row past the end clears the selection.
    m_selected = row && *row < m_rows.size() ? row : std::nullopt;
    changed();
}

void AddressBookModel::setField(std::size_t field, std::string_view text)
{
    if (m_closed || !m_selected) {
        return;
    }
    m_store.set(m_rows[*m_selected], field, text, this);
    changed();
}

void AddressBookModel::addNew()
{
    BookEntry entry;
    entry.fields[0] = newEntryText;
    addFilled(entry);
}

void AddressBookModel::addFilled(const BookEntry& given)
{
    if (m_closed) {
        return;
    }
    BookEntry entry;
    for (std::size_t i = 0; i < 4; ++i) {
        // Cut here because BookStore::add stores the entry as given, whereas set() does its own
        // cutting.
        entry.fields[i] = fitBookField(given.fields[i], charsMax(i));
    }
    m_rows.push_back(m_store.add(std::move(entry), this));
    m_selected = m_rows.size() - 1;
    changed();
}

void AddressBookModel::deleteSelected()
{
    if (m_closed || !m_selected) {
        return;
    }
    // The id is taken before its row goes. With rows 7, 8, 9 and row 1 selected, row 1 is then 9;
    // with row 2 selected, the selection falls back to row 1, which is 8.
    const std::uint64_t id = m_rows[*m_selected];
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*m_selected));
    if (m_rows.empty()) {
        m_selected.reset();
    } else if (*m_selected >= m_rows.size()) {
        m_selected = m_rows.size() - 1;
    }
    // Comes after rows and selection are put right, as the hooks of other dialogs run inside this
    // call.
    m_store.remove(id, this);
    changed();
}

void AddressBookModel::entryAdded(std::uint64_t id)
{
    // Added at the end, so the selected row number still means the same entry.
    m_rows.push_back(id);
    changed();
}

void AddressBookModel::entryRemoved(std::uint64_t id)
{
    auto found = std::find(m_rows.begin(), m_rows.end(), id);
    if (found == m_rows.end()) {
        return;
    }
    const auto row = static_cast<std::size_t>(found - m_rows.begin());
    m_rows.erase(found);
    if (m_selected && *m_selected == row) {
        m_selected.reset(); // taken away elsewhere: nothing is edited here any more
    } else if (m_selected && *m_selected > row) {
        // Rows below the removed one move up: with row 3 selected and row 1 removed, the same
        // entry is now row 2.
        --*m_selected;
    }
    changed();
}

void AddressBookModel::ok()
{
    const BookEntry* entry = selectedEntry();
    if (m_closed || !entry) {
        return; // "&Ok" is disabled
    }
    // Entry and opener are copied first, because the closed hook run by close() may release this
    // dialog or change the store. After close() no member is used.
    const BookEntry chosen = *entry;
    Opener opener = m_hooks.opener;
    close();
    if (opener) {
        opener(chosen.fields[1], chosen.fields[2], chosen.fields[3]);
    }
}

void AddressBookModel::activate(std::size_t row)
{
    // A row out of range leaves nothing selected, and ok() then does nothing.
    select(row);
    ok();
}

void AddressBookModel::close()
{
    if (m_closed) {
        return;
    }
    // Set before saving and before the hook, so a close() called from the hook returns at once and
    // the destructor does not save a second time.
    m_closed = true;
    m_store.detach(*this, m_rows);
    if (m_hooks.closed) {
        m_hooks.closed();
    }
}

} // namespace veskar::app
