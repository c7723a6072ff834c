// Any bytes a peer sends are read by the receiving rule: as UTF-8 when they are UTF-8, else in the
// network's code page. Whatever comes in, what the program reads is UTF-8, reading it again
// changes nothing, a code page gives every byte back, and a cut text never ends inside a character.
#include "platform/text_encoding.h"

#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using veskar::platform::TextEncoding;
namespace utf8 = veskar::platform::utf8;

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view wire(reinterpret_cast<const char*>(data), size);
    static const TextEncoding* const encodings[] = {&TextEncoding::windows1252(), &TextEncoding::utf8(),
                                                    TextEncoding::named("WINDOWS-1251"),
                                                    TextEncoding::named("WINDOWS-1253")};
    const bool isUtf8 = TextEncoding::readsAsUtf8(wire);
    check(isUtf8 == (utf8::isValid(wire) && utf8::isMultiByte(wire)));
    const std::size_t limit = size == 0 ? 0 : data[0] % 32;
    for (const TextEncoding* encoding : encodings) {
        check(encoding != nullptr);
        const std::string read = encoding->toUtf8(wire);
        check(utf8::isValid(read));
        check(encoding->toUtf8(read) == read);
        if (isUtf8) {
            check(read == wire);
        } else if (!encoding->sendsUtf8()) {
            check(encoding->fromUtf8(read) == wire); // every byte survives the trip
        }
        const std::string_view cut = encoding->cut(wire, limit);
        check(cut.size() <= limit && wire.substr(0, cut.size()) == cut);
        if (encoding->sendsUtf8() && utf8::isValid(wire)) {
            check(utf8::isValid(cut));
        }
        const std::string sent = encoding->fromUtf8(read, limit);
        check(sent.size() <= limit);
        check(encoding->wireBytes(encoding->fitting(read, limit)) <= limit);
        check(encoding->equalNoCase(read, read));
    }
    return 0;
}
