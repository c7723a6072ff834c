/*
 * Keeps a registry hive in one text file that several processes may read and change. A change
 * takes an exclusive lock, reads and parses the file, edits the parsed hive in memory and replaces
 * the file with its serialised form. Readers take no lock, because the rename shows them either
 * the old text or the whole new one. Between beginBatch and the matching endBatch, updates share
 * one locked hive that is written once at the end. When parsing skipped lines, the original text
 * is saved under another name before the rewrite.
 */
#include "platform/hive_file.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskar::platform {

namespace {

// The lock sits on a file of its own because each rewrite renames a new inode onto the hive's
// path. A lock on the hive itself would stay with the old inode, and a second writer could lock
// the new one.
constexpr std::string_view lockSuffix = ".lock";
constexpr std::string_view damagedSuffix = ".damaged";

// "/a/b" gives "/a", "/a" gives "/" and "hive" gives ".". Both "/" and "." are handled so that
// climbing ends: "/" gives itself and so does ".", which callers test for.
std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes the descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Hands the descriptor over so that the caller can check the result of close(); the destructor
    // then finds -1 and does not close it twice.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A partial write only shortens the view, and the loop goes on with the remaining bytes.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads the whole file: nullopt on failure, an empty optional string for an absent file is
// reported through absent.
std::optional<std::string> readWhole(const std::string& path, bool& absent, struct stat& info)
{
    absent = false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file, or a path component that is not a folder, counts as an empty hive and
        // not as a failure; info is not filled in then.
        absent = errno == ENOENT || errno == ENOTDIR;
        return absent ? std::optional<std::string>(std::string{}) : std::nullopt;
    }
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > hiveFileBytesMax) {
        return std::nullopt;
    }
    std::string data;
    char chunk[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(chunk, static_cast<std::size_t>(n));
        // Checked again while reading, since the file can grow after fstat() reported its size.
        if (data.size() > hiveFileBytesMax) {
            return std::nullopt;
        }
    }
    return data;
}

// The rename changes the folder, not the file, so the folder needs its own fsync(). A failure is
// not reported, as the new file is already in place.
void syncFolder(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

} // namespace

// Works from the deepest existing folder down: for "/a/b/c" with only "/a" present, the recursion
// stops at "/a", then makes "/a/b" and "/a/b/c".
bool makeFolders(const std::string& path, mode_t mode)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    const std::string parent = parentOf(path);
    if (parent != path && !makeFolders(parent, mode)) {
        return false;
    }
    // EEXIST is accepted so that two processes making the same folder at once both carry on.
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool replaceFileAtomically(const std::string& path, std::string_view data, mode_t mode,
                           const ReplaceFault& fault)
{
    return replaceFileAtomically(
        path, [data](int fd) { return writeAll(fd, data); }, mode, fault);
}

// Fills a temporary file, syncs it, closes it and only then renames it onto path; the target is
// untouched until that rename. A fault hook that returns true makes the step it was asked about
// count as failed; an empty hook changes nothing.
bool replaceFileAtomically(const std::string& path, const std::function<bool(int fd)>& write, mode_t mode,
                           const ReplaceFault& fault)
{
    const auto fails = [&fault](ReplaceStep step) { return fault && fault(step); };
    if (fails(ReplaceStep::CreateTemp)) {
        return false;
    }
    // The temporary file lies beside the target because rename() cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    temp.assign(pattern.data());
    // The creation mask does not apply to fchmod(), so the file gets exactly the mode passed in; a
    // caller that wants the mask respected must apply it first.
    bool written = ::fchmod(fd.get(), mode) == 0;
    written = written && !fails(ReplaceStep::Write) && write(fd.get());
    // The data must be on disk before the rename, or a power cut could leave the new name pointing
    // at incomplete content.
    written = written && !fails(ReplaceStep::Sync) && ::fsync(fd.get()) == 0;
    // The descriptor is closed even after a failed write, and close() itself can report a late
    // write error.
    const bool closed = ::close(fd.release()) == 0 && !fails(ReplaceStep::Close);
    if (!closed || !written || fails(ReplaceStep::Rename) || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The replacement has already happened, so nothing from here on turns the result into false.
    if (!fails(ReplaceStep::SyncFolder)) {
        syncFolder(parentOf(path));
    }
    return true;
}

HiveFile::HiveFile(std::string path, mode_t dirMode, mode_t fileMode)
    : m_path(std::move(path)), m_dirMode(dirMode), m_fileMode(fileMode)
{
}

// The hive read under the writers' lock, held as long as this lives.
struct HiveFile::Locked {
    Fd lock{-1}; // the lock goes with the descriptor
    std::string text;
    bool absent = false;
    struct stat info {};
    std::shared_ptr<RegistryHive> hive;
    // Set by successful updates in a batch; endBatch writes nothing without it.
    bool changed = false;
    // Remembered so that later updates in the same batch get the same result without trying the
    // lock again.
    RegResult failure = RegResult::Ok;
};

HiveFile::~HiveFile() = default;

// Inside a batch this returns the working hive itself, so changes not yet written are visible, and
// later updates in the batch show through the same pointer. Otherwise it parses the file, giving
// null when the file cannot be read and the parse of an empty text when it is absent.
std::shared_ptr<const RegistryHive> HiveFile::load() const
{
    if (m_batch && m_batch->hive) {
        return m_batch->hive;
    }
    // Read afresh every time: another process may have replaced the file, and a replacement can
    // look the same to stat (reused inode, same size, a time stamp within one clock tick).
    bool absent = false;
    struct stat info {};
    const auto text = readWhole(m_path, absent, info);
    if (!text) {
        return nullptr;
    }
    return std::make_shared<const RegistryHive>(RegistryHive::parse(*text));
}

RegResult HiveFile::lockAndRead(const std::string& path, mode_t dirMode, mode_t fileMode, Locked& locked)
{
    if (!makeFolders(parentOf(path), dirMode)) {
        return RegResult::AccessDenied;
    }
    const std::string lockPath = path + std::string(lockSuffix);
    locked.lock.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode));
    if (locked.lock.get() < 0) {
        return errno == EACCES || errno == EROFS || errno == EPERM ? RegResult::AccessDenied
                                                                   : RegResult::IoError;
    }
    // Waits for another writer to finish; a signal merely restarts the wait.
    while (::flock(locked.lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return RegResult::IoError;
        }
    }
    // Read only once the lock is held. Otherwise two writers could start from the same text, and
    // the later one would undo the other's change.
    auto text = readWhole(path, locked.absent, locked.info);
    if (!text) {
        return RegResult::IoError;
    }
    locked.text = std::move(*text);
    locked.hive = std::make_shared<RegistryHive>(RegistryHive::parse(locked.text));
    return RegResult::Ok;
}

RegResult HiveFile::writeBack(const Locked& locked, std::string* keptCopy) const
{
    // The rewrite holds what the parser understood, so skipped lines would be lost without a copy
    // of the original.
    if (locked.hive->skippedLines() > 0 && !locked.text.empty()) {
        // The damaged original is kept beside the hive before it is rewritten with what could be
        // read; a copy kept earlier stays, and this one takes the next free name.
        bool kept = false;
        // Tries ".damaged", then ".damaged-1" and so on up to damagedCopiesMax; O_EXCL makes a
        // taken name fail with EEXIST instead of overwriting the earlier copy.
        for (int number = 0; number <= damagedCopiesMax && !kept; ++number) {
            std::string damaged = m_path + std::string(damagedSuffix);
            if (number > 0) {
                damaged += "-" + std::to_string(number);
            }
            Fd copy(::open(damaged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (copy.get() < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return RegResult::IoError;
            }
            // An incomplete copy is removed and the hive is left as it was.
            if (!writeAll(copy.get(), locked.text) || ::fsync(copy.get()) != 0) {
                ::unlink(damaged.c_str());
                return RegResult::IoError;
            }
            kept = true;
            if (keptCopy) {
                *keptCopy = damaged;
            }
        }
        if (!kept) {
            return RegResult::IoError; // never rewritten without its original kept
        }
    }
    // An existing hive keeps its own permission bits; m_fileMode is for a newly made one.
    const mode_t mode = locked.absent ? m_fileMode : (locked.info.st_mode & 07777);
    if (!replaceFileAtomically(m_path, locked.hive->serialise(), mode)) {
        return RegResult::IoError;
    }
    return RegResult::Ok;
}

RegResult HiveFile::update(const std::function<RegResult(RegistryHive&)>& change)
{
    // Outside a batch, the lock is held from the read until the write has ended, because locked
    // lives until the return. The change must not call update() again here: that would open the
    // lock file anew and wait for the lock this call holds.
    if (m_batchDepth == 0) {
        Locked locked;
        if (const RegResult opened = lockAndRead(m_path, m_dirMode, m_fileMode, locked);
            opened != RegResult::Ok) {
            return opened;
        }
        const RegResult result = change(*locked.hive);
        return result == RegResult::Ok ? writeBack(locked, nullptr) : result;
    }
    // The first update takes the lock, not beginBatch, so a batch without updates neither locks
    // nor creates anything.
    if (!m_batch) {
        m_batch = std::make_unique<Locked>();
        m_batch->failure = lockAndRead(m_path, m_dirMode, m_fileMode, *m_batch);
    }
    if (m_batch->failure != RegResult::Ok) {
        return m_batch->failure;
    }
    const RegResult result = change(*m_batch->hive);
    if (result == RegResult::Ok) {
        m_batch->changed = true;
    }
    return result;
}

HiveHealth HiveFile::checkAndRepair()
{
    HiveHealth health;
    Locked locked;
    const RegResult opened = lockAndRead(m_path, m_dirMode, m_fileMode, locked);
    if (opened != RegResult::Ok) {
        // No lock could be taken (no right to the folder): what can be read is all there is.
        bool absent = false;
        struct stat info {};
        const auto text = readWhole(m_path, absent, info);
        if (!text) {
            health.state = HiveHealth::State::Unreadable;
        } else if (const std::size_t skipped = RegistryHive::parse(*text).skippedLines(); skipped > 0) {
            health.state = HiveHealth::State::Damaged;
            health.skippedLines = skipped;
        }
        return health;
    }
    if (locked.hive->skippedLines() == 0) {
        return health;
    }
    health.state = HiveHealth::State::Damaged;
    health.skippedLines = locked.hive->skippedLines();
    // Writes the readable part back and learns the name under which the damaged text was kept.
    if (writeBack(locked, &health.keptCopy) != RegResult::Ok) {
        health.keptCopy.clear();
    }
    return health;
}

void HiveFile::beginBatch()
{
    ++m_batchDepth;
}

RegResult HiveFile::endBatch()
{
    // Only the outermost end writes: with two begins, the first end lowers the depth to 1 and
    // returns Ok, the second goes on. An end without a begin does nothing.
    if (m_batchDepth == 0 || --m_batchDepth > 0) {
        return RegResult::Ok;
    }
    // Moving the batch into a local leaves m_batch empty for the next one and keeps the lock until
    // writeBack has finished.
    const std::unique_ptr<Locked> batch = std::move(m_batch);
    if (!batch) {
        return RegResult::Ok;
    }
    if (batch->failure != RegResult::Ok) {
        return batch->failure;
    }
    return batch->changed ? writeBack(*batch, nullptr) : RegResult::Ok;
}

bool HiveFile::writable() const
{
    std::string folder = parentOf(m_path);
    // The nearest folder that exists decides: its missing children would be made in it.
    while (::access(folder.c_str(), F_OK) != 0) {
        if (errno != ENOENT) {
            return false;
        }
        const std::string parent = parentOf(folder);
        // "/" and "." are their own parents, so the climb stops there.
        if (parent == folder) {
            return false;
        }
        folder = parent;
    }
    struct stat info {};
    // The folder must be writable because the lock file and the temporary file are created in it.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(folder.c_str(), W_OK) != 0) {
        return false;
    }
    // An absent hive passes, as it can be created; an existing one must itself be writable.
    return ::access(m_path.c_str(), F_OK) != 0 || ::access(m_path.c_str(), W_OK) == 0;
}

} // namespace veskar::platform
