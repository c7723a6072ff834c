#pragma once

#include <string>

namespace veskar::platform {

// True when both paths name the same file (the same inode on the same device), links followed.
bool sameFile(const std::string& a, const std::string& b);

// Copies source to target, replacing a file there, so that target is always either the old file
// or the whole copy (replaceFileAtomically: a temporary file beside target, renamed onto it).
// Works across file systems. False when anything failed; the temporary file is gone then and
// target is as it was. Copying a file onto itself is refused (false): nothing would be gained and
// the caller might delete the source next.
bool copyFileReplacing(const std::string& source, const std::string& target);

} // namespace veskar::platform
