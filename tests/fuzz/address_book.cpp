// The address books are files any program of the user may write: any bytes read as either book
// must yield whole entries only, each field within its width, and write back to what was read.
#include "app/address_book_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace veskar::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    for (BookKind kind : {BookKind::Users, BookKind::Servers}) {
        const DecodedBook book = decodeBook(kind, bytes);
        if (!book.signatureOk) {
            if (!book.entries.empty()) {
                std::abort();
            }
            continue;
        }
        for (const BookEntry& entry : book.entries) {
            for (std::size_t i = 0; i < entry.fields.size(); ++i) {
                if (entry.fields[i].size() > bookFieldCharsMax(kind, i)) {
                    std::abort();
                }
            }
        }
        const std::vector<std::uint8_t> encoded = encodeBook(kind, book.entries);
        if (encoded.size() != size - book.droppedBytes) { // whole records take the bytes they came from
            std::abort();
        }
        const DecodedBook back = decodeBook(kind, encoded);
        if (!back.signatureOk || back.droppedBytes != 0 || !(back.entries == book.entries)) {
            std::abort();
        }
    }
    return 0;
}
