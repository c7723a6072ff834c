#pragma once

#include "core/port.h"
#include "core/serial.h"
#include "platform/text_encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veskar::core {

enum class NetworkKind : std::uint8_t { Lan = 0, Ovix = 1 };

enum class OpenPortResult : std::uint8_t { Opened, AlreadyOpen, InvalidNumber };

// One joined network: the LAN, or an Ovix network reached through a relay server.
class Network {
public:
    static constexpr const char* lanName = "LAN";
    static constexpr const char* invalidPortText = "Invalid port number. Select a port in the range 0 to 99";

    Network(NetworkKind kind, const core::Settings& settings, ModelListener& listener);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    Serial serial() const { return m_serial; }
    NetworkKind kind() const { return m_kind; }
    bool isLan() const { return m_kind == NetworkKind::Lan; }

    std::string name;
    // A new name, told to the model's listener.
    void rename(std::string newName);
    std::string serverAddress; // Ovix: host name or address of the server
    std::string proxyAddress;  // Ovix: proxy address, or empty
    Room* currentMainRoom = nullptr;
    // Ovix: the relay link that carries this network's ports.
    RelayCarrier* relayCarrier = nullptr;

    // How this network's texts travel: what it sends in and how what arrives is read. Every text
    // of its ports, users, rooms and lines is wire text in it.
    const platform::TextEncoding& encoding() const { return *m_encoding; }
    // A new encoding, told to the model's listener (names and lines are shown anew).
    void setEncoding(const platform::TextEncoding& encoding);
    // What the network's encoding is kept under: "LAN", or the Ovix server as it was typed.
    std::string encodingKey() const { return isLan() ? std::string(lanName) : serverAddress; }
    // Takes the encoding the settings keep for this network, if any; before the network is shown,
    // so nobody is told.
    void takeEncodingSetting();

    const std::vector<std::unique_ptr<Port>>& ports() const { return m_ports; }
    Port* findPort(std::uint8_t number) const;
    Port* findPortBySerial(Serial serial) const;

    // Users may open 0..99; 255 is opened by the network itself.
    static bool isValidPortNumber(int number)
    {
        return (number >= 0 && number <= portNumberMax) || number == ovixPortNumber;
    }
    static bool isUserPortNumber(int number) { return number >= 0 && number <= portNumberMax; }

    // Creates the port's model; the caller attaches its link and announces it. A port that is
    // already open is returned as it is.
    OpenPortResult addPort(int number, Port*& port);
    void removePort(Port& port);

private:
    Serial m_serial = nextSerial();
    NetworkKind m_kind;
    const platform::TextEncoding* m_encoding = &platform::TextEncoding::windows1252();
    const core::Settings* m_settings;
    ModelListener* m_listener;
    std::vector<std::unique_ptr<Port>> m_ports;
};

} // namespace veskar::core
