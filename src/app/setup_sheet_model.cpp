#include "app/setup_sheet_model.h"

#include "app/config_store.h"
#include "app/encoding_setting.h"
#include "app/program.h"
#include "app/program_host.h"
#include "core/network.h"
#include "core/presence.h"
#include "platform/autostart_entry.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <utility>

namespace veskar::app {

namespace {

// Bits of chatBeep, which the sheet shows as two ticks: 3 sets both, and 2 sets only the
// background one.
constexpr std::uint8_t beepOnLine = 1;
constexpr std::uint8_t beepInBackgroundOnly = 2;

// A typed text: the label of its edit (named when it is refused), its setting, the text.
struct Typed {
    std::string_view label;
    std::string_view name;
    // Points at the sheet's own field, so an entry must not outlive the model; collect() uses it
    // only during the check.
    const std::string* text;
};

} // namespace

SetupSheetModel::SetupSheetModel(Uses uses, Page start)
    : m_uses(std::move(uses)), m_page(start), m_permissions(m_uses.program.settings())
{
    const core::Settings& s = m_uses.program.settings();
    m_visited[static_cast<std::size_t>(start)] = true;
    m_general = General{.colors = s.chatColors,
                        .showTimeStamp = s.showTimeStamp,
                        .popupWindow = s.popupWindow,
                        .soundOnLine = (s.chatBeep & beepOnLine) != 0,
                        .onlyInBackground = (s.chatBeep & beepInBackgroundOnly) != 0,
                        .showAlerts = s.showAlerts,
                        .logChat = s.logChat,
                        .logChatFile = s.logChatFile};
    m_user = UserInfo{.nick = s.nickName,
                      .realName = s.realName,
                      .company = s.companyName,
                      .webUrl = s.webUrl,
                      .email = s.email,
                      .phone = s.phoneNumber,
                      .address = s.address,
                      .notes = s.notes};
    // Ticked only when the log-on entry runs this very program, hidden.
    m_startFound = m_uses.store.startWithSystemCommand() == startCommand();
    m_advanced = Advanced{.startAtLogOn = m_startFound,
                          .acceptOvix = s.acceptOvix,
                          .acceptOvixToLan = s.acceptOvixToLan,
                          .acceptOvixProxy = s.acceptOvixProxy,
                          .internetAccess = s.internetAccess,
                          .delayedMsgServer = s.delayedMsgServer,
                          .downloadsDirectory = s.downloadsDirectory,
                          .baseDirectory = s.baseDirectory,
                          .localIp = s.localIp,
                          .lanEncoding = m_uses.program.lan() ? m_uses.program.lan()->encoding().name()
                                                              : std::string("WINDOWS-1252")};
}

void SetupSheetModel::showPage(Page page)
{
    m_page = page;
    // A page stays marked after the user leaves it, so its edits still count on confirming.
    m_visited[static_cast<std::size_t>(page)] = true;
}

std::string SetupSheetModel::saveOpenPorts()
{
    const std::vector<StartupNetwork> networks = openNetworksOf(m_uses.program);
    // A failure is both shown in a box and returned in place of the summary.
    if (!m_uses.store.saveStartupNetworks(networks)) {
        m_uses.program.frontend().messageBox(ConfigStore::portsNotSavedText);
        return std::string(ConfigStore::portsNotSavedText);
    }
    std::string text = "Saved for next startup:";
    // For the LAN with ports 0 and 12 and a server without ports, the text reads "LAN ports 00,
    // 12; Ovix server " and the server's name.
    for (std::size_t i = 0; i < networks.size(); ++i) {
        const StartupNetwork& network = networks[i];
        text += i == 0 ? " " : "; ";
        text += network.isLan() ? std::string("LAN") : "Ovix server " + network.server;
        if (network.ports.empty()) {
            text += network.isLan() ? " with no port" : "";
            continue;
        }
        text += network.ports.size() == 1 ? " port " : " ports ";
        for (std::size_t p = 0; p < network.ports.size(); ++p) {
            // Room for three digits and the terminator; snprintf would cut a longer number rather
            // than overrun the buffer.
            char number[4] = {};
            std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(network.ports[p]));
            text += (p == 0 ? "" : ", ") + std::string(number);
        }
    }
    return text + ".";
}

std::string SetupSheetModel::ovixServiceText(bool acceptOvix, bool acceptOvixProxy, bool acceptOvixToLan,
                                             std::uint16_t tcpPort)
{
    // LAN access does not count here: alone it opens no service, so it is mentioned only when the
    // server or the proxy is on.
    if (!servesOvix(acceptOvix, acceptOvixProxy)) {
        return "This machine does not serve Ovix: no TCP port is open to other networks.";
    }
    auto onOff = [](bool on) { return on ? std::string("on") : std::string("off"); };
    return "This machine serves Ovix: other networks may connect to it on TCP port " +
           std::to_string(tcpPort) + " (server " + onOff(acceptOvix) + ", proxy " + onOff(acceptOvixProxy) +
           ", free LAN access " + onOff(acceptOvixToLan) + ").";
}

std::string SetupSheetModel::startCommand() const
{
    // The constructor compares the log-on entry with this text and confirm() writes it, so both
    // must get it from here or the tick would not be found again.
    return platform::joinRunCommand({m_uses.programPath, std::string(startHiddenArgument)});
}

std::optional<SetupSheetModel::Refusal> SetupSheetModel::collect(core::Settings& next) const
{
    const core::Network* lan = m_uses.program.lan();
    const platform::TextEncoding& measure = lan ? lan->encoding() : platform::TextEncoding::windows1252();
    auto check = [&next, &measure](Page page, std::initializer_list<Typed> typed) -> std::optional<Refusal> {
        for (const Typed& t : typed) {
            const SettingValues::Change change = SettingValues::set(next, t.name, *t.text, measure);
            if (!change.ok) {
                return Refusal{page, std::string(t.label) + " must be " + change.error + "."};
            }
        }
        return std::nullopt;
    };
    if (visited(Page::General)) {
        const General& g = m_general;
        next.chatColors = g.colors;
        next.showTimeStamp = g.showTimeStamp;
        next.popupWindow = g.popupWindow;
        next.showAlerts = g.showAlerts;
        next.chatBeep = static_cast<std::uint8_t>((g.soundOnLine ? beepOnLine : 0) |
                                                  (g.onlyInBackground ? beepInBackgroundOnly : 0));
        next.logChat = g.logChat;
        if (auto refused = check(Page::General, {{"The log file name", "LogChatFile", &g.logChatFile}})) {
            return refused;
        }
    }
    if (visited(Page::Permissions)) {
        m_permissions.apply(next);
    }
    if (visited(Page::UserInfo)) {
        const UserInfo& u = m_user;
        if (auto refused = check(Page::UserInfo, {{"Veskar nick", "NickName", &u.nick},
                                                  {"Real Name", "RealName", &u.realName},
                                                  {"Company", "CompanyName", &u.company},
                                                  {"Web page", "WebURL", &u.webUrl},
                                                  {"Email", "Email", &u.email},
                                                  {"Phone", "PhoneNumber", &u.phone},
                                                  {"Contact address", "Address", &u.address},
                                                  {"Notes", "Notes", &u.notes}})) {
            return refused;
        }
    }
    if (visited(Page::Advanced)) {
        const Advanced& a = m_advanced;
        if (auto refused = check(Page::Advanced,
                                 {{"Root folder for guests", "BaseDirectory", &a.baseDirectory},
                                  {"Download files to folder", "DownloadsDirectory", &a.downloadsDirectory},
                                  {"IP address for LAN", "LocalIP", &a.localIp}})) {
            return refused;
        }
        next.acceptOvix = a.acceptOvix;
        next.acceptOvixToLan = a.acceptOvixToLan;
        next.acceptOvixProxy = a.acceptOvixProxy;
        next.internetAccess = a.internetAccess;
        next.delayedMsgServer = a.delayedMsgServer;
    }
    return std::nullopt;
}

SetupSheetModel::Outcome SetupSheetModel::confirm()
{
    Program& program = m_uses.program;
    core::Settings next = program.settings();
    if (auto refused = collect(next)) {
        showPage(refused->page);
        return Outcome{.applied = false, .refusal = std::move(refused->message)};
    }
    const core::Settings before = program.settings();
    // The nick goes through presence, which stores it, derives the nick in force and announces it.
    const std::string nick = next.nickName;
    next.nickName = before.nickName;
    program.settings() = next;

    if (next.chatColors != before.chatColors && m_uses.colorsChanged) {
        m_uses.colorsChanged();
    }
    if (next.logChat != before.logChat || next.logChatFile != before.logChatFile) {
        actOnChange(program, SettingValues::Effect::LogChanged);
    }
    if (nick != before.nickName) {
        program.presence().changeNick(nick);
    }
    if (next.downloadsDirectory != before.downloadsDirectory) {
        actOnChange(program, SettingValues::Effect::DownloadsChanged);
    }
    if (visited(Page::Advanced) && m_advanced.startAtLogOn != m_startFound) {
        m_uses.store.setStartWithSystem(m_advanced.startAtLogOn, startCommand());
    }
    const bool nextStart =
        next.localIp != before.localIp || next.acceptOvix != before.acceptOvix ||
        next.acceptOvixToLan != before.acceptOvixToLan || next.acceptOvixProxy != before.acceptOvixProxy ||
        next.internetAccess != before.internetAccess || next.delayedMsgServer != before.delayedMsgServer;
    if (nextStart) {
        actOnChange(program, SettingValues::Effect::NextStart);
    }
    core::Network* lan = program.lan();
    if (visited(Page::Advanced) && lan && m_advanced.lanEncoding != lan->encoding().name()) {
        if (const EncodingChange change =
                setTextEncoding(program, m_uses.store, *lan, m_advanced.lanEncoding);
            !change.notSaved.empty()) {
            program.frontend().messageBox(change.notSaved);
        }
    }
    if (const std::string problem = m_uses.store.save(program.settings()).problem; !problem.empty()) {
        program.frontend().messageBox(problem);
    }
    return Outcome{.applied = true, .refusal = {}};
}

} // namespace veskar::app
