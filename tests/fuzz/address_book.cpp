// The address books are files any program of the user may write: any bytes read as either book
// must yield whole entries only, each field whole within its width as it is written back (in
// Windows-1252 where that carries it, else UTF-8), and write back to what was read.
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
                if (fitBookField(entry.fields[i], bookFieldCharsMax(kind, i)) != entry.fields[i]) {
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
