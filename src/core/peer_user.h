#pragma once

#include "core/serial.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace veskar::core {

class Port;

// A nick or computer name from a user record: at most 15 characters (the record's 16-byte field
// less its terminator), kept inside the record that holds it, so a known user costs no
// allocation for its names. Longer text is cut.
class ShortName {
public:
    static constexpr std::size_t charsMax = 15;

    ShortName() = default;
    // Set from any text, as a string would be.
    ShortName(std::string_view text) { assign(text); }
    ShortName& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }

    std::string_view view() const { return std::string_view(m_chars); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    const char* c_str() const { return m_chars; }
    std::size_t size() const { return view().size(); }
    bool empty() const { return m_chars[0] == '\0'; }

    friend bool operator==(const ShortName& a, std::string_view b) { return a.view() == b; }
    // Joined to other text as the string it stands for.
    friend std::string operator+(const ShortName& a, std::string_view b)
    {
        return std::string(a.view()).append(b);
    }
    friend std::string operator+(std::string a, const ShortName& b) { return a.append(b.view()); }
    friend std::ostream& operator<<(std::ostream& out, const ShortName& name);

private:
    void assign(std::string_view text);

    char m_chars[charsMax + 1] = {};
};

// What lists show for a user: its nick, or "nick (computer)" while another user of its port has
// the same nick. It refers to its record's nick or to the text the port keeps for a shared nick;
// it owns nothing.
class DisplayName {
public:
    DisplayName() = default;
    explicit DisplayName(const char* text) : m_text(text) {}

    std::string_view view() const { return std::string_view(m_text); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    const char* c_str() const { return m_text; }
    bool empty() const { return m_text[0] == '\0'; }

    friend bool operator==(const DisplayName& a, std::string_view b) { return a.view() == b; }
    // Joined to other text as the string it stands for.
    friend std::string operator+(const DisplayName& a, std::string_view b)
    {
        return std::string(a.view()).append(b);
    }
    friend std::string operator+(std::string a, const DisplayName& b) { return a.append(b.view()); }
    friend std::ostream& operator<<(std::ostream& out, const DisplayName& name);

private:
    const char* m_text = "";
};

// One user seen on a port, this instance's own record included. Kept small: a busy server knows
// thousands of users on its ports.
struct PeerUser {
    static constexpr std::uint8_t pingCounterStart = 4;

    PeerUser() = default;
    // A copy shows its own nick where the original showed its own.
    PeerUser(const PeerUser& other);
    PeerUser& operator=(const PeerUser& other);
    ~PeerUser() = default;

    Serial serial = nextSerial();
    Port* port = nullptr;
    UserId id;
    ShortName nick;
    ShortName computerName;
    DisplayName displayName{nick.c_str()}; // set by the port; nick, or "nick (computer)" while shared
    std::uint32_t portFlags = 0;
    std::uint8_t away = 0;
    std::uint8_t mainOwner = 0; // main-room owner right
    std::uint8_t mainTalk = 0;  // main-room talk right
    std::uint8_t pingCounter = pingCounterStart;
};

// The record's size is what a known user costs (tests/bench/user_memory_bench.cpp measures it).
static_assert(sizeof(PeerUser) <= 72, "a known user's record grew");

} // namespace veskar::core
