// Chat lines come from other users with any bytes and lengths; the line store, wrapping, hit testing
// and copying must keep their arithmetic whatever arrives.
#include "ui/chattext/chat_pane.h"
#include "ui/chattext/line_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace veskar::chattext;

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
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::uint8_t op = next();
        switch (op % 8) {
        case 0:
        case 1: { // a line of any kind: length in two bytes, then its bytes
            const auto kind = static_cast<LineKind>(next());
            std::size_t length = next() | (static_cast<std::size_t>(next()) << 8);
            if (op & 0x80) {
                length *= 8; // longer than the ring holds now and then
            }
            std::string text;
            for (std::size_t i = 0; i < length; ++i) {
                text.push_back(static_cast<char>(at < size ? data[at + i % (size - at)] : 'x'));
            }
            store.append(kind, text);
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
        default: { // lay out, hit test and copy in a pane of some size
            const PaneView view{op & 0x10 ? Pane::System : Pane::Main, (op & 0x20) != 0, &widths, next() * 2,
                                next() * 2};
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
            (void)pageLines(store, view, (op & 0x40) != 0);
            break;
        }
        }
        checkStore(store);
    }
    return 0;
}
