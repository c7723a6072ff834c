/*
 * Takes one run from the command line through script, question and dialog to the closing message,
 * returning early at the first stage that fails or is declined; nothing is deleted before the user
 * has said Yes.
 */
#include "uninstaller/tidyout_app.h"

#include "uninstaller/command_line.h"
#include "uninstaller/removal_script.h"

namespace veskar::tidyout {

RunEnd runTidyout(std::string_view commandLine, Frontend& frontend, platform::Registry& registry,
                  const Sleeper& sleeper)
{
    const ScriptArgument argument = scriptFromCommandLine(commandLine);
    if (argument.result == CommandLineResult::NoDash) {
        frontend.showMessage(invalidUseText, MessageIcon::Error);
        return RunEnd::InvalidUse;
    }
    std::optional<RemovalScript> script;
    // Any other result leaves script empty and ends as a file error, like an unreadable or refused
    // script.
    if (argument.result == CommandLineResult::Ok) {
        if (const auto bytes = RemovalScript::readFile(toHostPath(argument.scriptPath))) {
            script = RemovalScript::parse(*bytes);
        }
    }
    if (!script) {
        frontend.showMessage(fileErrorText, MessageIcon::Error);
        return RunEnd::FileError;
    }
    if (!frontend.askYesNo(questionText)) {
        frontend.showMessage(cancelledText, MessageIcon::Warning);
        return RunEnd::Cancelled;
    }
    // The dialog keeps references to the script and the registry, so both must outlive it.
    UninstallDialog dialog(*script, registry, sleeper);
    if (frontend.runDialog(dialog) != DialogOutcome::Finished) {
        frontend.showMessage(cancelledText, MessageIcon::Warning);
        return RunEnd::Cancelled;
    }
    frontend.showMessage(successText, MessageIcon::Warning);
    return RunEnd::Uninstalled;
}

} // namespace veskar::tidyout
