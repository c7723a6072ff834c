#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"
#include "files/folder_listing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::files {

class FileServices;

// The model of a "Remote folder" window: one per user and port, from the user's first listing
// until the local user closes it. What it shows is UTF-8; the rows and the paths they make are
// the peer's wire text, read through the network's encoding where they are shown.
class RemoteFolderModel : public core::PresentationModel {
public:
    static constexpr std::string_view rootFolderText = "(Root folder)";
    static constexpr std::string_view unreachableText = ": User is unreacheable !";
    // A row's menu: a folder's, then a file's two entries.
    static constexpr std::string_view browseText = "Browse folder";
    static constexpr std::string_view getFileText = "Get file";
    static constexpr std::string_view executeText = "Execute file remotely";
    // The OK button says what it does on the selected row.
    static constexpr std::string_view openFolderText = "&Open folder";
    static constexpr std::string_view fetchFileText = "&Fetch file";

    RemoteFolderModel(FileServices& services, const core::Port& port, const core::PeerUser& user);
    ~RemoteFolderModel();
    RemoteFolderModel(const RemoteFolderModel&) = delete;
    RemoteFolderModel& operator=(const RemoteFolderModel&) = delete;

    core::Serial serial() const { return m_serial; }
    core::Serial userSerial() const { return m_user; }
    std::string caption() const { return "Remote folder - " + m_encoding->toUtf8(m_displayName); }
    // "-" until the first listing came.
    const std::string& currentFolder() const { return m_currentFolder; }
    // The header line: the folder, or "(Root folder)".
    std::string header() const;
    bool upEnabled() const { return !m_currentFolder.empty() && m_currentFolder != "-"; }
    const std::vector<ListingEntry>& rows() const { return m_rows; }
    // A row's name as the user reads it.
    std::string shownName(const ListingEntry& row) const { return m_encoding->toUtf8(row.name); }
    std::optional<std::size_t> selected() const { return m_selected; }
    // " %i file(s)", or the selected row's name and, for a file, its size.
    std::string statusText() const;

    // A new listing replaces the contents.
    void show(const FolderListing& listing);
    void select(std::optional<std::size_t> row);
    // What OK does on the selected row (openFolderText or fetchFileText); nullopt: nothing.
    std::optional<std::string_view> activateText() const;
    // Double click, Enter or OK: a folder opens, a file is fetched.
    void activate(std::size_t row);
    void browse(std::size_t row);
    void getFile(std::size_t row);
    void executeFile(std::size_t row);
    // The "up" button or Backspace.
    void goUp();
    // Closing: the window goes once the loop comes back to it.
    void close();

    // The path sent for a row: the current folder, "\" and the name (the name alone at the root).
    std::string pathOf(std::size_t row) const;

private:
    // The user, if still on its port; otherwise the OK box and nothing.
    core::PeerUser* reachableUser() const;

    FileServices& m_services;
    core::Serial m_serial = core::nextSerial();
    const platform::TextEncoding* m_encoding;
    core::Serial m_network;
    core::Serial m_port;
    core::Serial m_user;
    std::string m_displayName;
    std::string m_currentFolder = "-";
    std::vector<ListingEntry> m_rows;
    std::optional<std::size_t> m_selected;
};

} // namespace veskar::files
