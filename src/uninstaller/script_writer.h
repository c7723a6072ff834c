#pragma once

#include "uninstaller/removal_script.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veskar::tidyout {

// The installer's side: "tidyout --write-script OUT ENTRY..." writes a removal script, with
// entries given as
//   --app NAME             the application's name (kind 6)
//   --file PATH            a program file (kind 1)
//   --folder PATH          a folder (kind 2)
//   --group NAME           a group under the programs folder (kind 5)
//   --value ROOT KEY NAME  a registry value (kind 3)
//   --key ROOT PATH        a registry key, listed deeper keys first (kind 4)
// ROOT is "user", "machine" or a key handle such as 0x80000001.
inline constexpr const char* writeScriptOption = "--write-script";

std::optional<std::vector<ScriptEntry>> entriesFromArguments(const std::vector<std::string>& arguments,
                                                             std::string& error);
// Arguments after writeScriptOption; returns the process's exit status.
int runWriteScript(const std::vector<std::string>& arguments, std::ostream& err);

} // namespace veskar::tidyout
