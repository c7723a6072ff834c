// Chat lines come from other users with any bytes and lengths; the line store, wrapping, hit testing
// and copying must keep their arithmetic whatever arrives.
#include "ui/chattext/chat_pane.h"
#include "ui/chattext/line_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace veskar::chattext;

// The store cuts a longer line at lineTextBytesMax; one byte more has it cut, and building lines of
// half a megabyte byte by byte only kept the fuzzer from trying more of them.
constexpr std::size_t textBytesMax = LineStore::lineTextBytesMax + 1;
// Laying out a pane of long lines is the dearest step by far, and inputs grow as the fuzzer goes
// on: a few layouts per input find what many would, and leave the time to more inputs.
constexpr int layoutsPerInputMax = 4;

// The bytes an operation takes after its own. One whose bytes are cut off by the input's end is not
// run: read as zeros they made nearly every input end in a pane of no width, wrapping the longest
// lines one character per row, which is worth trying when chosen, not as the fuzzer's every step.
std::size_t argumentBytes(std::uint8_t op)
{
    switch (op % 8) {
    case 0:
    case 1:
        return 3; // kind, length
    case 2:
    case 3:
        return 0;
    case 4:
        return op & 0x40 ? 0 : 1;
    case 5:
        return 2;
    default:
        return 6; // width, height, two points
    }
}

// length bytes taken round and round from the input's rest ('x' when nothing is left): the rest
// once, then what is there already, doubling, so the text repeats with the rest's length.
std::string textFrom(const std::uint8_t* rest, std::size_t restBytes, std::size_t length)
{
    std::string text(length, 'x');
    if (restBytes == 0 || length == 0) {
        return text;
    }
    std::size_t done = std::min(restBytes, length);
    std::memcpy(text.data(), rest, done);
    while (done < length) {
        const std::size_t piece = std::min(done, length - done);
        std::memcpy(text.data() + done, text.data(), piece);
        done += piece;
    }
    return text;
}

void checkStore(const LineStore& store)
{
    std::uint32_t kept = 0;
    for (LineRef at = store.oldestLine(); at.valid(); at = store.newer(at)) {
        if (at.number != store.oldest() + kept || store.text(at).size() > LineStore::lineTextBytesMax) {
            __builtin_trap();
        }
        ++kept;
    }
    if (!store.empty() && kept != store.count() - store.oldest() + 1) {
        __builtin_trap();
    }
    const LineRef anchor = store.anchor();
    if (!store.empty() && (anchor.number < store.oldest() || anchor.number > store.count())) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LineStore store;
    CharWidths widths = CharWidths::fixed(7, 13);
    std::size_t at = 0;
    int layouts = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::uint8_t op = next();
        if (size - at < argumentBytes(op)) {
            break;
        }
        switch (op % 8) {
        case 0:
        case 1: { // a line of any kind: length in two bytes (the high one counts only with bit 7
                  // of the operation: most lines are as short as the wire's), then its bytes
            const auto kind = static_cast<LineKind>(next());
            const std::size_t low = next();
            const std::size_t high = next();
            const std::size_t length = op & 0x80 ? low | high << 8 : low;
            store.append(kind, textFrom(data + at, size - at, std::min(length, textBytesMax)));
            break;
        }
        case 2:
            store.hold();
            break;
        case 3:
            store.release();
            break;
        case 4:
            if (op & 0x40) {
                store.clear();
            } else {
                store.scrollTo(store.oldest() + next());
            }
            break;
        case 5:
            widths.set(next(), next() % 64);
            break;
        default: { // lay out, hit test and copy in a pane of some size; or count a page's lines
            if (++layouts > layoutsPerInputMax) {
                break;
            }
            const PaneView view{op & 0x10 ? Pane::System : Pane::Main, (op & 0x20) != 0, &widths, next() * 2,
                                next() * 2};
            if (op & 0x80) {
                (void)pageLines(store, view, (op & 0x40) != 0);
                break;
            }
            const PaneLayout layout = layoutPane(store, view);
            for (const PlacedLine& placed : layout.lines) {
                const std::string_view text = store.text(placed.line);
                if (placed.subLines.empty()) {
                    __builtin_trap();
                }
                for (const SubLine& sub : placed.subLines) {
                    if (sub.begin > sub.end || sub.end > text.size()) {
                        __builtin_trap();
                    }
                }
            }
            const auto a = hitTest(store, view, layout, next(), next());
            const auto b = hitTest(store, view, layout, next(), next());
            if (a && b) {
                (void)copiedText(store, view.pane, view.docked, *a, *b);
            }
            break;
        }
        }
        checkStore(store);
    }
    return 0;
}
