#pragma once

#include "core/presentation_model.h"
#include "relay/relay_uses.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::relay {

// The Ovix connection dialog without its widgets: the server and proxy fields, the port list the
// server list may supply, and what each button does. The front end draws it and forwards clicks.
class OvixConnectModel : public core::PresentationModel {
public:
    static constexpr int dialogId = 282;
    static constexpr int serverFieldId = 1068;
    static constexpr int proxyFieldId = 1083;
    static constexpr int addressBookButtonId = 1082;
    static constexpr int searchProxyButtonId = 1084;
    static constexpr std::size_t addressCharsMax = 50;
    static constexpr const char* serverLabel = "Ovix server";
    static constexpr const char* proxyLabel = "Ovix proxy server";
    static constexpr const char* connectCaption = "C&onnect";
    static constexpr const char* addressBookCaption = "&Address Book...";
    static constexpr const char* searchProxyCaption = "&Search proxy";
    static constexpr const char* cancelCaption = "&Cancel";

    struct Hooks {
        // Joins the network the "ovix" argument names (server[#proxy][:ports]).
        std::function<void(const std::string& argument)> connect;
        // Opens the Ovix server list, which answers through fillFromServerList.
        std::function<void(OvixConnectModel&)> openAddressBook;
        // The dialog has closed; its owner deletes it later.
        std::function<void(OvixConnectModel&)> closed;
    };

    OvixConnectModel(const RelayUses& uses, Hooks hooks);

    const std::string& server() const { return m_server; }
    const std::string& proxy() const { return m_proxy; }
    const std::string& portList() const { return m_portList; }
    bool isClosed() const { return m_closed; }

    // What the user types; each field holds at most addressCharsMax characters.
    void setServer(std::string_view text);
    void setProxy(std::string_view text);

    // "C&onnect": with a server, closes the dialog and joins; without one nothing happens.
    void connect();
    // "&Address Book...".
    void addressBook();
    // The server list's choice: fills the fields and the port list, and may connect at once.
    void fillFromServerList(std::string_view server, std::string_view proxy, std::string_view portList,
                            bool connectNow);
    // "&Search proxy": the first user on the LAN, other than this instance, that offers itself as
    // proxy with internet access; nothing changes when there is none.
    void searchProxy();
    // "&Cancel".
    void cancel();

    // The "ovix" argument "C&onnect" builds: server, "#" proxy when set, ":" port list when set.
    std::string argument() const;

private:
    void close();

    RelayUses m_uses;
    Hooks m_hooks;
    std::string m_server;
    std::string m_proxy;
    std::string m_portList;
    bool m_closed = false;
};

// The dotted address of the first user on the LAN network's ports (in port and user order) other
// than this instance whose port flags hold both proxy (0x04) and internet access (0x08).
std::optional<std::string> findLanProxy(const core::Networks& networks);

} // namespace veskar::relay
