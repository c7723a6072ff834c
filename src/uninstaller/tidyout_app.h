#pragma once

#include "platform/registry.h"
#include "uninstaller/uninstall_dialog.h"

#include <string>
#include <string_view>

namespace veskar::tidyout {

inline constexpr std::string_view messageCaption = "Brannock Software uninstaller";
inline constexpr std::string_view invalidUseText =
    "Invalid use. This program is designed for Windows internal removing process.";
inline constexpr std::string_view fileErrorText = "File error. Unable to complete operation.";
inline constexpr std::string_view questionText =
    "This program is designed to uninstall Brannock Software applications.\n"
    "If the application is running, please abort this procedure, close the application, and retry.\n"
    "Do you wish continue?";
inline constexpr std::string_view cancelledText = "Operation cancelled.";
inline constexpr std::string_view successText = "Application successfully uninstalled.";

enum class MessageIcon { Error, Question, Warning };

// What the user sees of Tidyout: its message boxes, its question and its dialog.
class Frontend {
public:
    virtual ~Frontend() = default;
    // An OK box captioned messageCaption.
    virtual void showMessage(std::string_view text, MessageIcon icon) = 0;
    // A Yes/No box captioned messageCaption; true only for Yes.
    virtual bool askYesNo(std::string_view text) = 0;
    // Shows the dialog until it has an outcome (finished through its steps, or cancelled).
    virtual DialogOutcome runDialog(UninstallDialog& dialog) = 0;
};

enum class RunEnd { InvalidUse, FileError, Cancelled, Uninstalled };

// The whole program from its command line to its last message.
RunEnd runTidyout(std::string_view commandLine, Frontend& frontend, platform::Registry& registry,
                  const Sleeper& sleeper);

} // namespace veskar::tidyout
