/*
 * Decides which notification icons to show and tells the front end only when one changes. Chats
 * report their unread counts, which are reduced to a list of serials whose being empty or not
 * picks the program icon. For the other icon, a scan of the downloads folder is reduced to its
 * strongest entry and compared with the icon last shown.
 */
#include "app/notify_state.h"

#include "app/frontend.h"
#include "platform/text_format.h"

#include <algorithm>
#include <filesystem>

namespace veskar::app {

namespace {

// The scan keeps the strongest wish: received files over partial files over nothing.
static_assert(FilesIcon::None < FilesIcon::PartialOnly && FilesIcon::PartialOnly < FilesIcon::Received);

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Sizes are unsigned: without this check the subtraction below would wrap for a text shorter
    // than the suffix.
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

} // namespace

// The name is tested first, so a folder with the partial suffix counts as a partial file, while
// other folders count for nothing.
FilesIcon entryIcon(const DownloadEntry& entry)
{
    if (isPartialFileName(entry.name)) {
        return FilesIcon::PartialOnly;
    }
    return entry.isFolder ? FilesIcon::None : FilesIcon::Received;
}

bool isPartialFileName(std::string_view name)
{
    // Strictly longer: a name that is nothing but the suffix is not a partial file.
    return name.size() > partialFileSuffix.size() && endsWithNoCase(name, partialFileSuffix);
}

FilesIcon wantedFilesIcon(const std::vector<DownloadEntry>& entries)
{
    FilesIcon wanted = FilesIcon::None;
    for (const DownloadEntry& entry : entries) {
        wanted = std::max(wanted, entryIcon(entry));
    }
    return wanted;
}

FilesIcon scanDownloads(const std::string& folder)
{
    namespace fs = std::filesystem;
    FilesIcon wanted = FilesIcon::None;
    // A folder that cannot be opened gives None; an error midway ends the loop and keeps the
    // strongest icon found so far.
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    // One received file settles it; a big folder is not read further than that.
    for (; !error && it != fs::directory_iterator() && wanted != FilesIcon::Received; it.increment(error)) {
        // Kept apart from error so that one entry of unknown type does not end the scan;
        // is_directory then returns false and the entry counts as a file.
        std::error_code typeError;
        const DownloadEntry entry{it->path().filename().string(), it->is_directory(typeError)};
        wanted = std::max(wanted, entryIcon(entry));
    }
    return wanted;
}

std::string formatSize(std::int32_t bytes)
{
    // Cast to unsigned, -1 would become 18446744073709551615, so negative sizes are printed as
    // they are.
    if (bytes < 0) {
        return platform::formatText("%i bytes", bytes);
    }
    return platform::byteSizeText(static_cast<std::uint64_t>(bytes));
}

NotifyState::~NotifyState() = default;

// Only zero or not zero matters: counts of 2, 5 and 0 for one chat add its serial once, leave it
// in place, then remove it.
void NotifyState::chatUnreadChanged(std::uint64_t chatSerial, std::uint32_t unreadCount)
{
    const auto found = std::find(m_unread.begin(), m_unread.end(), chatSerial);
    if (unreadCount == 0) {
        if (found != m_unread.end()) {
            m_unread.erase(found);
        }
    } else if (found == m_unread.end()) {
        m_unread.push_back(chatSerial);
    }
    // m_unreadShown remembers the image last sent, so a second unread chat does not send it again.
    if (m_unreadShown && m_unread.empty()) {
        m_unreadShown = false;
        m_frontend.showProgramIcon(ProgramIcon::Normal);
    } else if (!m_unreadShown && !m_unread.empty()) {
        m_unreadShown = true;
        m_frontend.showProgramIcon(ProgramIcon::Unread);
    }
}

std::optional<std::uint64_t> NotifyState::firstUnreadChat() const
{
    if (m_unread.empty()) {
        return std::nullopt;
    }
    // New serials go to the back, so the front is the chat that has been unread longest.
    return m_unread.front();
}

void NotifyState::refreshFilesIcon(const std::string& downloadsFolder)
{
    setFilesIcon(scanDownloads(downloadsFolder));
}

void NotifyState::removeFilesIcon()
{
    setFilesIcon(FilesIcon::None);
}

void NotifyState::setFilesIcon(FilesIcon wanted)
{
    if (wanted == m_filesIcon) {
        return;
    }
    m_filesIcon = wanted;
    m_frontend.showFilesIcon(wanted);
}

} // namespace veskar::app
