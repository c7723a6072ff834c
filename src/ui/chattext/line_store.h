#pragma once

#include "core/line_kind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::chattext {

using core::LineKind;

// One stored line as the view addresses it: its record's offset in the ring and its number.
struct LineRef {
    static constexpr std::uint16_t noRecord = 0xFFFF;
    std::uint16_t record = noRecord;
    std::uint32_t number = 0; // 0: no line

    bool valid() const { return number != 0; }
    bool operator==(const LineRef&) const = default;
};

// Where an appended line is, or will be while the store holds lines back: its number, and which
// filling of the store it belongs to (clearing starts numbering anew).
struct LineMark {
    std::uint32_t number = 0;
    std::uint32_t filling = 0;
    bool operator==(const LineMark&) const = default;
};

// What a bound view hears from its store.
class LineStoreListener {
public:
    virtual ~LineStoreListener() = default;
    // The number of lines or the anchor changed: scroll range and thumb follow.
    virtual void rangeChanged() = 0;
    // A line was appended while the view follows the newest line.
    virtual void lineAdded(LineKind kind) = 0;
    // Every line went.
    virtual void cleared() = 0;
    // Held lines passed their limit and were let through: a selection drag in progress ends.
    virtual void holdBroken() = 0;
    // A kept line was taken out of view (a later line replaced it).
    virtual void lineHidden() = 0;
    // The store no longer shows in this view: it is going away, or another view took it.
    virtual void detached() = 0;
};

// The recent lines of one room for its chat view: a fixed ring of variable-length records
// (previous offset, next offset, kind, zero-terminated text), so a busy room costs the same memory
// after an hour as after a minute. Lines are numbered from 1 in order of arrival; the oldest drop
// out as the ring advances and the numbers keep counting. The anchor is the line shown at the
// bottom of the view; while it is the newest line the view follows new lines.
class LineStore {
public:
    static constexpr std::size_t bufferBytes = 30000;
    static constexpr std::size_t recordHeaderBytes = 5; // previous, next (16 bits each), kind
    // A line longer than this is cut: one record must fit in the ring with room to spare, so that
    // every record ends below bufferBytes and every offset stays a valid 16-bit position.
    static constexpr std::size_t lineTextBytesMax = bufferBytes - recordHeaderBytes - 2;
    static constexpr std::size_t heldBytesMax = 40000;
    static constexpr std::size_t heldLineOverheadBytes = 3;

    LineStore();
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Appends a line (cut at its first zero byte and at lineTextBytesMax); while holding, keeps it
    // back until the hold ends. Where it is (or will be) goes back.
    LineMark append(LineKind kind, std::string_view text);
    // Takes a line out of view: it stays in the ring and keeps its number, but no pane shows it and
    // nothing copies it. A line that went (dropped or cleared) is left as it is.
    void hide(LineMark mark);
    bool hidden(LineRef line) const;
    // Empties the store: no lines, count 0, nothing held, no anchor.
    void clear();
    // Keeps new lines back (a selection drag). False when already holding.
    bool hold();
    // Stops holding and appends the held lines in their order.
    void release();
    bool holding() const { return m_holding; }
    std::size_t heldLines() const { return m_held.size(); }

    // At most one view at a time; nullptr detaches.
    void setListener(LineStoreListener* listener) { m_listener = listener; }
    LineStoreListener* listener() const { return m_listener; }

    bool empty() const { return m_newest == LineRef::noRecord; }
    // Counts the clears: marks and matches of an earlier filling name other lines.
    std::uint32_t filling() const { return m_filling; }
    // The number of the newest line (0 while nothing was ever appended since the last clear).
    std::uint32_t count() const { return m_count; }
    // The number of the oldest line still kept.
    std::uint32_t oldest() const { return m_oldestNumber; }
    LineRef newestLine() const;
    LineRef oldestLine() const;
    // The neighbours of a kept line; an invalid ref past either end.
    LineRef older(LineRef line) const;
    LineRef newer(LineRef line) const;
    // The kept line with that number, or an invalid ref.
    LineRef line(std::uint32_t number) const;
    LineKind kind(LineRef line) const;
    std::string_view text(LineRef line) const;

    LineRef anchor() const { return m_anchor; }
    bool following() const { return m_anchor.number == m_count; }
    // Scrolling moves the anchor within the kept lines; each tells the view the range changed.
    void scrollUp(std::uint32_t lines = 1);
    void scrollDown(std::uint32_t lines = 1);
    void scrollTo(std::uint32_t number);

    // Bytes the ring uses up to its write position; for tests and measurements.
    std::size_t writePosition() const { return m_write; }
    bool wrapped() const { return m_wrapped; }

private:
    // Kinds take the low bits of a record's kind byte; this bit marks a hidden line.
    static constexpr std::uint8_t hiddenBit = 0x80;

    struct HeldLine {
        std::uint8_t kind;
        std::string text;
    };
    std::uint16_t readOffset(std::size_t at) const;
    void writeOffset(std::size_t at, std::uint16_t value);
    std::uint16_t nextOf(std::uint16_t record) const { return readOffset(record + 2); }
    std::uint16_t prevOf(std::uint16_t record) const { return readOffset(record); }
    void dropOldest();
    void store(std::uint8_t kind, std::string_view text);
    void moveAnchor(LineRef to);

    std::array<std::uint8_t, bufferBytes> m_buffer{};
    std::size_t m_write = 0;
    std::uint16_t m_newest = LineRef::noRecord;
    std::uint16_t m_oldest = 0;
    bool m_wrapped = false;
    std::uint32_t m_count = 0;
    std::uint32_t m_oldestNumber = 1;
    std::uint32_t m_filling = 0;
    LineRef m_anchor;
    LineStoreListener* m_listener = nullptr;
    bool m_holding = false;
    std::size_t m_heldBytes = 0;
    std::vector<HeldLine> m_held;
};

} // namespace veskar::chattext
