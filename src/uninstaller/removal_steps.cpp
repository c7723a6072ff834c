/*
 * Carries out an uninstall by draining the removal script, with one function for each kind of
 * work: files, program groups, folders and registry entries. Each function loops on take(), which
 * drops the entry it returns, so the loop ends when the kind runs out and a second call finds
 * nothing. Paths pass through toHostPath before they reach the file system. Folders are removed
 * with rmdir, which refuses one that still has contents, so files must go before the folders that
 * hold them.
 */
#include "uninstaller/removal_steps.h"

#include "uninstaller/command_line.h"

#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace veskar::tidyout {

namespace {

using platform::RegResult;

constexpr std::string_view helpEnding = ".HLP";
// The help system's index files beside a help file; both letter cases, as file names here are
// case-sensitive and the script says ".HLP" for either.
constexpr std::array<std::string_view, 4> helpIndexEndings = {".GID", ".FTS", ".gid", ".fts"};

bool endsWithNoCase(std::string_view text, std::string_view ending)
{
    // The size test must come first, as the unsigned subtraction would wrap for a text shorter
    // than the ending. "guide.HLP" has 9 characters, so the last 4 are compared from offset 5.
    return text.size() >= ending.size() &&
           platform::regNameEquals(text.substr(text.size() - ending.size()), ending);
}

// A group is a folder below the programs folder: it may have sub-folders, but no part may climb
// out of it.
bool isGroupName(std::string_view name)
{
    const auto parts = platform::regSplitPath(name);
    // A name without parts would make the programs folder itself the group to be emptied.
    if (parts.empty()) {
        return false;
    }
    for (const std::string_view part : parts) {
        // "/" separates folders on the host, so a part such as "Games/.." would climb although it
        // is not equal to "..".
        if (part == "." || part == ".." || part.find('/') != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Deletes the folder's entries whose names do not begin with "."; the folder is opened without
// following a link, so a link in place of the group never leads the deletions elsewhere.
void emptyFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // On success the stream owns fd and closedir closes it; only on failure is it still ours to
    // close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // This also skips "." and "..". Flag 0 makes unlinkat refuse folders, so a sub-folder or a
        // dot file stays and the caller's rmdir then fails.
        if (entry->d_name[0] != '.') {
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

std::optional<std::string> programsFolder(const platform::Registry& registry)
{
    const auto key = registry.openKey(platform::RegRoot::CurrentUser, platform::shellFoldersKeyPath);
    if (!key) {
        return std::nullopt;
    }
    std::array<std::uint8_t, commandLineBufferBytes> buffer{};
    if (registry.queryValue(*key, platform::programsValueName, buffer).result != RegResult::Ok) {
        return std::nullopt;
    }
    std::string folder(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    // Cuts at the first zero byte; without one the whole buffer is the path.
    folder.resize(folder.find('\0') == std::string::npos ? folder.size() : folder.find('\0'));
    return folder;
}

} // namespace

bool removeProgramFiles(RemovalScript& script)
{
    bool ok = true;
    while (const auto entry = script.take(EntryKind::ProgramFile)) {
        const std::string path = toHostPath(entry->text);
        // unlink removes a link itself, never what it points at.
        if (::unlink(path.c_str()) != 0) {
            ok = false;
        }
        // Index files are tried even if the help file could not be deleted, and their results are
        // not counted, as they may not exist. "/app/GUIDE.HLP" gives the stem "/app/GUIDE".
        if (endsWithNoCase(path, helpEnding)) {
            const std::string stem = path.substr(0, path.size() - helpEnding.size());
            for (const std::string_view ending : helpIndexEndings) {
                ::unlink((stem + std::string(ending)).c_str());
            }
        }
    }
    return ok;
}

bool removeProgramShortcuts(RemovalScript& script, const platform::Registry& registry)
{
    bool ok = true;
    while (const auto entry = script.take(EntryKind::ProgramGroup)) {
        if (!ok) {
            continue;
        }
        // Looked up only when there is a group, so a script without groups succeeds whatever the
        // registry holds.
        const auto folder = programsFolder(registry);
        if (!folder) {
            ok = false;
            continue;
        }
        const std::string formed = *folder + "\\" + entry->text;
        if (formed.size() > pathCharsMax || !isGroupName(entry->text)) {
            ok = false;
            continue;
        }
        const std::string group = toHostPath(formed);
        emptyFolder(group);
        // Plain assignment is enough, because ok is still true whenever this line is reached.
        ok = ::rmdir(group.c_str()) == 0;
    }
    return ok;
}

bool removeFolders(RemovalScript& script)
{
    // Stays true when the script lists no folders. A failed first removal followed by a successful
    // second one also gives true.
    bool last = true;
    while (const auto entry = script.take(EntryKind::Folder)) {
        std::string_view path = entry->text;
        if (!path.empty() && path.back() == '\\') {
            path.remove_suffix(1);
        }
        last = ::rmdir(toHostPath(path).c_str()) == 0;
    }
    return last;
}

bool removeRegistryEntries(RemovalScript& script, platform::Registry& registry)
{
    bool ok = true;
    // Values go before keys, since a value's key must still exist to be opened.
    while (const auto entry = script.take(EntryKind::RegistryValue)) {
        const auto root = platform::regRootFromHandle(entry->rootKey);
        const auto key = root ? registry.openKey(*root, entry->text, platform::RegAccess::All) : std::nullopt;
        const bool deleted = key && registry.deleteValue(*key, entry->valueName) == RegResult::Ok;
        // The deletion has already been tried above, so an earlier failure does not short-circuit
        // it.
        ok = ok && deleted;
    }
    while (const auto entry = script.take(EntryKind::RegistryKey)) {
        // "Software\Acme\Tool" is cut at 13: "Software\Acme" is opened and "Tool" deleted from it.
        // A path without "\" has no parent to open and counts as a failure.
        const std::size_t cut = entry->text.rfind('\\');
        const auto root = platform::regRootFromHandle(entry->rootKey);
        if (cut == std::string::npos || !root) {
            ok = false;
            continue;
        }
        const auto parent = registry.openKey(*root, entry->text.substr(0, cut), platform::RegAccess::All);
        const bool deleted =
            parent && registry.deleteSubKey(*parent, entry->text.substr(cut + 1)) == RegResult::Ok;
        ok = ok && deleted;
    }
    return ok;
}

} // namespace veskar::tidyout
