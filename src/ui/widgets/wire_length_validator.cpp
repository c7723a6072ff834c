/*
 * Limits an edit's text by its encoded size, shortening the input in place and accepting the
 * result, so an edit is never rejected.
 */
#include "ui/widgets/wire_length_validator.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <string>

namespace veskar::ui {

WireLengthValidator::WireLengthValidator(std::function<const platform::TextEncoding&()> encoding,
                                         std::size_t bytesMax, QObject* parent)
    : QValidator(parent), m_encoding(std::move(encoding)), m_bytesMax(bytesMax)
{
}

QValidator::State WireLengthValidator::validate(QString& input, int& pos) const
{
    const std::string text = input.toStdString();
    const platform::TextEncoding& encoding = m_encoding();
    if (encoding.wireBytes(text) <= m_bytesMax) {
        return Acceptable;
    }
    input = QString::fromStdString(std::string(encoding.fitting(text, m_bytesMax)));
    // The cursor must not lie past the cut: with 15 bytes in UTF-8, eight Cyrillic letters (16
    // bytes) become seven, and position 8 becomes 7.
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
}

} // namespace veskar::ui
