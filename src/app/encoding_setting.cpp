/*
 * Switches a network to a text encoding chosen by name, and supplies the names and captions to
 * choose from. A change reaches the live network first, then the settings in memory, then the
 * store, so a failed write undoes neither earlier step.
 */
#include "app/encoding_setting.h"

#include "app/config_store.h"
#include "app/program.h"
#include "core/network.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace veskar::app {

EncodingChange setTextEncoding(Program& program, ConfigStore& store, core::Network& network,
                               std::string_view name)
{
    const platform::TextEncoding* encoding = platform::TextEncoding::named(name);
    // An unknown name returns before the network or the settings are touched, so the encoding in
    // force stays.
    if (encoding == nullptr) {
        std::string known;
        for (const std::string& offered : platform::TextEncoding::offered()) {
            known += (known.empty() ? "" : ", ") + offered;
        }
        return {.ok = false,
                .error = "no text encoding of that name here (" + known +
                         ", or another single-byte code page as iconv names it)",
                .notSaved = {}};
    }
    network.setEncoding(*encoding);
    core::Settings& settings = program.settings();
    // Must precede saveTextEncodings, which is handed these settings; the value is the encoding's
    // own name, not the argument.
    settings.textEncodings[network.encodingKey()] = encoding->name();
    return {.ok = true,
            .error = {},
            .notSaved =
                store.saveTextEncodings(settings) ? std::string() : std::string(encodingNotSavedText)};
}

std::vector<std::string> encodingChoices(std::string_view current)
{
    std::vector<std::string> names = platform::TextEncoding::offered();
    // The comparison is exact: a current name differing from an offered one in case alone becomes
    // a further entry.
    if (std::find(names.begin(), names.end(), current) == names.end()) {
        names.emplace_back(current);
    }
    return names;
}

std::string encodingCaption(std::string_view name)
{
    static constexpr struct {
        std::string_view name;
        std::string_view script;
    } scripts[] = {
        {"WINDOWS-1252", "Western, the protocol's own"},
        {"WINDOWS-1250", "Central European"},
        {"WINDOWS-1251", "Cyrillic"},
        {"WINDOWS-1253", "Greek"},
        {"WINDOWS-1254", "Turkish"},
        {"WINDOWS-1257", "Baltic"},
        {"WINDOWS-1256", "Arabic"},
        {"WINDOWS-874", "Thai"},
        {"KOI8-R", "Russian"},
        {"KOI8-U", "Ukrainian"},
        {"UTF-8", "every script; read by newer peers only"},
    };
    // "KOI8-R" gives "Russian (KOI8-R)"; a name not in the table, such as "ISO-8859-2", falls
    // through and is returned bare.
    for (const auto& script : scripts) {
        if (script.name == name) {
            return std::string(script.script) + " (" + std::string(name) + ")";
        }
    }
    return std::string(name);
}

} // namespace veskar::app
