#pragma once

#include <QValidator>
#include <cstddef>
#include <functional>

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::ui {

// An edit that stops where the wire would: its text never takes more than bytesMax bytes as the
// encoding sends it (a name field of 15 bytes holds 15 Cyrillic letters in Windows-1251, 7 in
// UTF-8). A longer text typed or pasted is cut between two characters.
class WireLengthValidator : public QValidator {
public:
    // The encoding is asked each time: the network of a chat panel changes with its room.
    WireLengthValidator(std::function<const platform::TextEncoding&()> encoding, std::size_t bytesMax,
                        QObject* parent);

    State validate(QString& input, int& pos) const override;

private:
    std::function<const platform::TextEncoding&()> m_encoding;
    std::size_t m_bytesMax;
};

} // namespace veskar::ui
