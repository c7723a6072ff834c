#include "console/remote_folder_listing.h"

#include "console/console_text.h"
#include "files/file_services.h"
#include "files/remote_folder_model.h"
#include "files/transfer_texts.h"

#include <algorithm>
#include <charconv>

namespace veskar::console {

namespace {

constexpr std::string_view noFolderText = "No remote folder is open: /dir NICK [FOLDER] asks for one.";

} // namespace

files::RemoteFolderModel* RemoteFolderListing::find(core::Serial serial) const
{
    // Serial 0 stands for no window and is not looked up. Until attach() has supplied the file
    // services, every lookup gives null and the commands answer that no folder is open.
    return m_files && serial != 0 ? m_files->findRemoteFolder(serial) : nullptr;
}

files::RemoteFolderModel* RemoteFolderListing::current() const
{
    return find(m_current);
}

void RemoteFolderListing::opened(files::RemoteFolderModel& window)
{
    // A window brought forward again is already listed and must not get a second watch, or each
    // later change would be printed twice.
    if (std::find(m_open.begin(), m_open.end(), window.serial()) == m_open.end()) {
        m_open.push_back(window.serial());
        // Watches of windows that are gone are dropped here and not in closed(), because closed()
        // runs inside a callback its own watch holds, and erasing that watch would destroy the
        // function still running.
        std::erase_if(m_watches, [](const auto& watch) { return watch->watched() == nullptr; });
        const core::Serial serial = window.serial();
        // The closing callback carries the serial by value, so it needs nothing from the window at
        // a time when that is going away.
        m_watches.push_back(std::make_unique<core::ModelWatch>(
            window, [this, &window] { changed(window); }, [this, serial] { closed(serial); }));
    }
    m_current = window.serial();
    print(window);
    say(":cd N opens folder N, :cd .. goes up, :fetch N fetches file N, :run N asks to run it, "
        ":folders lists the open remote folders.");
}

void RemoteFolderListing::changed(files::RemoteFolderModel& window)
{
    if (std::find(m_open.begin(), m_open.end(), window.serial()) == m_open.end()) {
        m_open.push_back(window.serial());
    }
    // A change also makes its window current, so a row number typed next refers to the listing
    // printed last, even if the user was working in another folder.
    m_current = window.serial();
    print(window);
}

void RemoteFolderListing::closed(core::Serial window)
{
    std::erase(m_open, window);
    if (m_current == window) {
        // The newest remaining window takes over, not the one used before. With serials 5, 8, 9
        // open and 5 current, closing 5 makes 9 current; closing the last one leaves 0.
        m_current = m_open.empty() ? 0 : m_open.back();
    }
}

void RemoteFolderListing::print(const files::RemoteFolderModel& window) const
{
    say(m_utf8(window.caption()) + ": " + m_utf8(window.header()));
    constexpr std::size_t numberColumns = 4;
    const auto& rows = window.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, numberColumns - std::min(numberColumns, number.size()), ' ');
        const files::ListingEntry& entry = rows[i];
        say(number + "  " + m_utf8(window.shownName(entry)) +
            (entry.isFolder() ? "\\  <folder>" : "  " + files::sizeText(entry.sizeBytes)));
    }
    const std::string status = m_utf8(window.statusText());
    say(std::string(trim(status)));
}

// On success window is the current one and the result is an index from 0, so "3" gives 2. On
// failure the user has already been told, and callers just return.
std::optional<std::size_t> RemoteFolderListing::row(std::string_view typed,
                                                    files::RemoteFolderModel*& window) const
{
    window = current();
    if (!window) {
        m_out(std::string(noFolderText));
        return std::nullopt;
    }
    typed = trim(typed);
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
    // The whole text must be a number: "3x" stops before the end, while "-1", an empty text and an
    // overflowing number give an error. Zero is refused before the subtraction below could wrap.
    if (error != std::errc{} || end != typed.data() + typed.size() || number == 0 ||
        number > window->rows().size()) {
        m_out("No such row in " + m_utf8(window->caption()) + " (rows 1 to " +
              std::to_string(window->rows().size()) + ").");
        return std::nullopt;
    }
    return number - 1;
}

void RemoteFolderListing::list(std::string_view)
{
    if (m_open.empty()) {
        m_out(std::string(noFolderText));
        return;
    }
    for (std::size_t i = 0; i < m_open.size(); ++i) {
        // A serial that finds no window is skipped but still uses up its number, so the numbers
        // shown stay the positions in m_open that show() expects.
        if (const files::RemoteFolderModel* window = find(m_open[i])) {
            m_out((m_open[i] == m_current ? "*" : " ") + std::to_string(i + 1) + " " +
                  m_utf8(window->caption()) + ": " + m_utf8(window->header()));
        }
    }
}

void RemoteFolderListing::show(std::string_view rest)
{
    rest = trim(rest);
    if (!rest.empty()) {
        std::size_t number = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (error != std::errc{} || end != rest.data() + rest.size() || number == 0 ||
            number > m_open.size()) {
            m_out("No such remote folder; :folders lists them.");
            return;
        }
        // Positions move down when an earlier window closes, so N counts against the list as it is
        // now, not as it was last printed.
        m_current = m_open[number - 1];
    }
    if (const files::RemoteFolderModel* window = current()) {
        print(*window);
    } else {
        m_out(std::string(noFolderText));
    }
}

void RemoteFolderListing::enter(std::string_view rest)
{
    // Tested before row(), which takes digits only and would refuse it.
    if (trim(rest) == "..") {
        files::RemoteFolderModel* window = current();
        if (!window) {
            m_out(std::string(noFolderText));
        } else if (!window->upEnabled()) {
            m_out("Already in the root folder.");
        } else {
            window->goUp();
        }
        return;
    }
    files::RemoteFolderModel* window = nullptr;
    if (const auto index = row(rest, window)) {
        if (!window->rows()[*index].isFolder()) {
            m_out("Row " + std::to_string(*index + 1) + " is a file: :fetch " + std::to_string(*index + 1) +
                  " fetches it.");
            return;
        }
        window->browse(*index);
    }
}

void RemoteFolderListing::fetch(std::string_view rest)
{
    files::RemoteFolderModel* window = nullptr;
    if (const auto index = row(rest, window)) {
        // The opposite test to the one in enter(): a folder row is answered with the command that
        // suits it, and getFile() is reached for file rows only.
        if (window->rows()[*index].isFolder()) {
            m_out("Row " + std::to_string(*index + 1) + " is a folder: :cd " + std::to_string(*index + 1) +
                  " opens it.");
            return;
        }
        window->getFile(*index);
    }
}

void RemoteFolderListing::run(std::string_view rest)
{
    files::RemoteFolderModel* window = nullptr;
    if (const auto index = row(rest, window)) {
        if (window->rows()[*index].isFolder()) {
            m_out("Row " + std::to_string(*index + 1) + " is a folder; only a file can be run.");
            return;
        }
        window->executeFile(*index);
    }
}

void RemoteFolderListing::close(std::string_view)
{
    if (files::RemoteFolderModel* window = current()) {
        // Said before close() because the caption comes from the window. The list and m_current
        // are left to closed(), which the watch calls.
        say(m_utf8(window->caption()) + " closed.");
        window->close();
    } else {
        m_out(std::string(noFolderText));
    }
}

} // namespace veskar::console
