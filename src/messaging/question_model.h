#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace veskar::messaging {

class Messaging;

// What a yes/no box's "&Yes" does, by its action code; with any other code the buttons only close
// the box.
namespace QuestionCode {
constexpr std::uint16_t deleteFile = 154;      // Yes deletes the path; the received files refresh
constexpr std::uint16_t openFile = 155;        // Yes opens the path with the desktop's default handler
constexpr std::uint16_t closePort = 200;       // Yes closes the port
constexpr std::uint16_t keepPartialFile = 260; // Yes keeps the partial file; No or closing deletes it
} // namespace QuestionCode

// The program's modeless yes/no box, captioned "Veskar alert": one text and "&Yes", "&No". It
// carries an action code and, for some codes, a file path or a port. Each answer closes it.
class QuestionModel : public core::PresentationModel {
public:
    struct Subject {
        std::string path;         // codes 154, 155, 260 (local path)
        core::Serial network = 0; // code 200: the port, re-found when the answer comes
        core::Serial port = 0;
    };

    QuestionModel(Messaging& owner, std::string text, std::uint16_t code, Subject subject)
        : m_owner(owner), m_text(std::move(text)), m_code(code), m_subject(std::move(subject))
    {
    }

    static constexpr std::string_view caption = "Veskar alert";

    const std::string& text() const { return m_text; }
    std::uint16_t code() const { return m_code; }
    const Subject& subject() const { return m_subject; }

    void yes();
    void no();
    // Closing the box without a button (Esc, the window's close): as "&No".
    void close() { no(); }

private:
    Messaging& m_owner;
    std::string m_text;
    std::uint16_t m_code;
    Subject m_subject;
};

} // namespace veskar::messaging
