#pragma once

#include "app/notify_icons.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app {

class Frontend;

// What a downloads folder entry is for the received-files icon.
struct DownloadEntry {
    std::string name;
    bool isFolder = false;
};

// The name ending of a partial file left by an interrupted reception.
inline constexpr std::string_view partialFileSuffix = ".Veskar";

// True for "<something>.Veskar" in any case; ".Veskar" alone is an ordinary file name.
bool isPartialFileName(std::string_view name);
// What one entry asks for: a partial file, a received file (any other non-folder), or nothing.
FilesIcon entryIcon(const DownloadEntry& entry);
// The icon a folder with these entries wants: received files win over partial files.
FilesIcon wantedFilesIcon(const std::vector<DownloadEntry>& entries);
// The same for a folder on disk; a folder that does not exist or cannot be read counts as empty.
FilesIcon scanDownloads(const std::string& folder);

// "512 bytes", "1.5 kB", "2.86 MB" .
std::string formatSize(std::int32_t bytes);

// The chats with unread lines and the two notification-area icons that follow them and the
// downloads folder. Chats are named by their serial; the front end is told every icon change.
class NotifyState {
public:
    explicit NotifyState(Frontend& frontend) : m_frontend(frontend) {}
    ~NotifyState();
    NotifyState(const NotifyState&) = delete;
    NotifyState& operator=(const NotifyState&) = delete;

    // A chat's unread count went between zero and non-zero (or the chat is going away, with its
    // count set to zero first).
    void chatUnreadChanged(std::uint64_t chatSerial, std::uint32_t unreadCount);
    const std::vector<std::uint64_t>& unreadChats() const { return m_unread; }
    // The chat a click on the program icon opens.
    std::optional<std::uint64_t> firstUnreadChat() const;
    bool unreadShown() const { return m_unreadShown; }

    // Looks at the downloads folder again and shows, swaps or removes the received-files icon.
    void refreshFilesIcon(const std::string& downloadsFolder);
    // Removes the received-files icon if shown (end of the core's life).
    void removeFilesIcon();
    FilesIcon filesIcon() const { return m_filesIcon; }

private:
    void setFilesIcon(FilesIcon wanted);

    Frontend& m_frontend;
    std::vector<std::uint64_t> m_unread;
    bool m_unreadShown = false;
    FilesIcon m_filesIcon = FilesIcon::None;
};

} // namespace veskar::app
