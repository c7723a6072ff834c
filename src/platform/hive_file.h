#pragma once

#include "platform/registry_hive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace veskar::platform {

// Outcomes of registry operations, after the registry's own: callers branch on them, nothing is
// ever thrown.
enum class RegResult {
    Ok,
    NotFound,
    MoreData, // the buffer is smaller than the value; the needed size is reported, nothing copied
    AccessDenied,
    HasSubKeys,
    InvalidArgument,
    IoError,
};

// A hive file bigger than this is not a hive we wrote; it is left alone rather than parsed.
inline constexpr std::size_t hiveFileBytesMax = 64 * 1024 * 1024;
// Damaged originals kept beside one hive: "<hive>.damaged", then "-1" to "-99".
inline constexpr int damagedCopiesMax = 99;

// What reading a hive found.
struct HiveHealth {
    enum class State : std::uint8_t {
        Sound,      // read whole, or absent
        Damaged,    // lines that could not be read were skipped
        Unreadable, // the file is there and could not be read at all
    };
    State state = State::Sound;
    std::size_t skippedLines = 0;
    // Damaged: where the original was kept before the hive was rewritten with what could be read;
    // empty when it could not be set aside (then the hive was left as it is).
    std::string keptCopy;
};

// One hive on disk. Readers see the last complete file (every write is a rename); writers take an
// advisory lock on "<hive>.lock", re-read the hive, apply one change and replace the file, so two
// processes writing different values both keep theirs.
class HiveFile {
public:
    // dirMode and fileMode apply to folders and files this creates; an existing hive keeps its mode.
    HiveFile(std::string path, mode_t dirMode, mode_t fileMode);

    const std::string& path() const { return m_path; }

    // The hive as it is now; an absent file is an empty hive. Null when the file exists but cannot
    // be read.
    std::shared_ptr<const RegistryHive> load() const;

    // Applies change to a freshly read hive under the lock and writes the result when change says
    // Ok. A hive that cannot be read is never overwritten (IoError), and a hive with lines that
    // could not be read is first copied to "<hive>.damaged" so nothing of it is lost.
    RegResult update(const std::function<RegResult(RegistryHive&)>& change);

    // Whether a change could be written: the folder exists and is writable or could be made.
    bool writable() const;

    // Reads the hive as a reader at start does. A damaged one is set aside at once: its original
    // goes to "<hive>.damaged" (or "-1", "-2"... when taken) and the hive keeps what could be read.
    HiveHealth checkAndRepair();

    // Between beginBatch and endBatch the changes go to one copy of the hive, read under the lock
    // that the first change takes; endBatch writes that copy once and lets the lock go, so saving
    // many values costs one write. Loads meanwhile see the batch's changes. Batches nest: the
    // outermost end writes. A change that fails leaves the hive as it was, so a failed change in a
    // batch spoils nothing of the others. endBatch reports the write's outcome.
    void beginBatch();
    RegResult endBatch();

    HiveFile(const HiveFile&) = delete;
    HiveFile& operator=(const HiveFile&) = delete;
    ~HiveFile();

private:
    struct Locked;
    static RegResult lockAndRead(const std::string& path, mode_t dirMode, mode_t fileMode, Locked& locked);
    // With skipped lines the original is first kept as a damaged copy (its path in keptCopy).
    RegResult writeBack(const Locked& locked, std::string* keptCopy) const;

    std::string m_path;
    mode_t m_dirMode;
    mode_t m_fileMode;
    int m_batchDepth = 0;
    std::unique_ptr<Locked> m_batch; // the batch's locked copy, once a change needed it
};

// Creates the folder and its missing parents with mode; true when it exists afterwards.
bool makeFolders(const std::string& path, mode_t mode);
// The steps of replacing a file, so that tests can fail each of them.
enum class ReplaceStep : std::uint8_t { CreateTemp, Write, Sync, Close, Rename, SyncFolder };
// Asked before each step: true makes that step fail.
using ReplaceFault = std::function<bool(ReplaceStep)>;

// Writes data to path through a temporary file beside it: write, fsync, rename, fsync the folder.
// Whatever step fails, path holds either its old or its new content, never a mixture; a failed
// folder sync only leaves the rename less durable and still counts as written.
bool replaceFileAtomically(const std::string& path, std::string_view data, mode_t mode,
                           const ReplaceFault& fault = {});
// The same with the content written by write into the temporary file's descriptor (false: the
// write failed and path stays as it was); for content too large to hold in memory.
bool replaceFileAtomically(const std::string& path, const std::function<bool(int fd)>& write, mode_t mode,
                           const ReplaceFault& fault = {});

} // namespace veskar::platform
