/*
 * Collects message fragments into whole packets, with receive() as the way in. Each call first
 * expires old state, then looks up the entry for the message id, sender and slot, or makes room
 * and creates one. Bytes are copied into the entry's packet body while a bitmap records which have
 * arrived. When the count reaches the total and the checksum matches, the key is remembered and
 * take() hands the packet out. m_bytesHeld must move with m_entries: whatever adds or removes an
 * entry adds or subtracts its cost().
 */
#include "core/fragment_assembler.h"

#include <algorithm>
#include <cstring>

namespace veskar::core {

namespace {

constexpr std::size_t bitsPerWord = 64;

} // namespace

// One packet under assembly. The constructor sizes only the body and the bitmap; receive() fills
// in the key, total, checksum and time before the entry joins the list.
struct FragmentAssembler::Entry {
    Entry(const Packet& first, std::uint32_t total)
        : packet(first.headerSpan(), Fragment(first).innerType(), total),
          received((total + bitsPerWord - 1) / bitsPerWord, 0)
    {
    }

    bool has(std::size_t pos) const { return (received[pos / bitsPerWord] >> (pos % bitsPerWord)) & 1u; }
    void mark(std::size_t pos) { received[pos / bitsPerWord] |= std::uint64_t{1} << (pos % bitsPerWord); }

    // Calls apply(wordIndex, mask) for the bits of [from, from + count), a word at a time.
    template <class Apply> void forRange(std::size_t from, std::size_t count, Apply apply) const
    {
        // Splits the range at word boundaries. From 60 with count 10, it passes word 0 with bits
        // 60 to 63, then word 1 with bits 0 to 5. A count of zero makes no call.
        for (std::size_t pos = from, end = from + count; pos < end;) {
            const std::size_t bit = pos % bitsPerWord;
            const std::size_t take = std::min(bitsPerWord - bit, end - pos);
            // A full word needs its own case because shifting a 64-bit value by 64 is undefined in
            // C++.
            const std::uint64_t ones =
                take == bitsPerWord ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
            apply(pos / bitsPerWord, ones << bit);
            pos += take;
        }
    }
    bool anyReceived(std::size_t from, std::size_t count) const
    {
        bool any = false;
        forRange(from, count,
                 [&](std::size_t word, std::uint64_t mask) { any = any || (received[word] & mask); });
        return any;
    }
    void markAll(std::size_t from, std::size_t count)
    {
        forRange(from, count, [&](std::size_t word, std::uint64_t mask) { received[word] |= mask; });
    }

    // Works from the total alone, so receive() can ask for room before anything is allocated.
    // Bitmap words round up: 65 body bytes need 2 words.
    static std::size_t costFor(std::uint32_t total)
    {
        const std::size_t words = (std::size_t{total} + bitsPerWord - 1) / bitsPerWord;
        return sizeof(Entry) + LargePacket::bodyOffset + total + LargePacket::spareBytes +
               words * sizeof(std::uint64_t);
    }
    // Depends on totalLength, which must be set before the first call and stay unchanged, or the
    // amount subtracted on removal would differ from the amount added.
    std::size_t cost() const { return costFor(totalLength); }

    std::uint32_t messageId = 0;
    platform::Ipv4Address sender;
    std::uint8_t slot = 0;
    std::uint32_t totalLength = 0;
    std::uint32_t checksum = 0;
    std::uint8_t innerType = 0;
    LargePacket packet;
    std::vector<std::uint64_t> received; // one bit per body byte that has arrived
    // Equals the number of bits set in the bitmap, so reaching totalLength means no gaps are left.
    std::uint32_t receivedBytes = 0;
    // Time of the last new byte, not of the last fragment; both expiry and eviction go by it.
    std::uint64_t lastMs = 0;
    bool checksumFailed = false;
};

FragmentAssembler::FragmentAssembler() = default;
FragmentAssembler::~FragmentAssembler() = default;

FragmentAssembler::Entry* FragmentAssembler::find(std::uint32_t messageId, platform::Ipv4Address sender,
                                                  std::uint8_t slot)
{
    for (auto& entry : m_entries) {
        if (entry->messageId == messageId && entry->sender == sender && entry->slot == slot) {
            return entry.get();
        }
    }
    return nullptr;
}

bool FragmentAssembler::completedLately(std::uint32_t messageId, platform::Ipv4Address sender,
                                        std::uint8_t slot) const
{
    return std::any_of(m_completed.begin(), m_completed.end(), [&](const Completed& done) {
        return done.messageId == messageId && done.sender == sender && done.slot == slot;
    });
}

void FragmentAssembler::rememberCompleted(std::uint32_t messageId, platform::Ipv4Address sender,
                                          std::uint8_t slot, std::uint64_t nowMs)
{
    // New keys go to the back, so the front is the one recorded first.
    if (m_completed.size() >= fragmentCompletedKeysMax) {
        m_completed.erase(m_completed.begin());
    }
    m_completed.push_back(Completed{messageId, sender, slot, nowMs});
}

void FragmentAssembler::expire(std::uint64_t nowMs)
{
    std::erase_if(m_completed, [&](const Completed& done) {
        // The first test guards the unsigned subtraction: with a clock reading earlier than atMs,
        // the difference would wrap to a huge age and drop the key at once.
        return nowMs >= done.atMs && nowMs - done.atMs >= fragmentEntryIdleMsMax;
    });
    std::erase_if(m_entries, [&](const std::unique_ptr<Entry>& entry) {
        const bool idle = nowMs >= entry->lastMs && nowMs - entry->lastMs >= fragmentEntryIdleMsMax;
        if (idle) {
            m_bytesHeld -= entry->cost();
        }
        return idle;
    });
}

bool FragmentAssembler::makeRoom(std::size_t bytes)
{
    // Refused before the loop, which would otherwise evict every entry for a request that can't
    // fit anyway.
    if (bytes > fragmentAssemblerBytesMax) {
        return false;
    }
    // Stops with at least one place free for the caller's new entry. An emptied list also ends it,
    // since nothing is held then.
    while (!m_entries.empty() && (m_entries.size() >= fragmentAssemblerEntriesMax ||
                                  m_bytesHeld + bytes > fragmentAssemblerBytesMax)) {
        // Least recently fed first: a packet still arriving outlives a flood of fresh starts.
        const auto oldest =
            std::min_element(m_entries.begin(), m_entries.end(),
                             [](const auto& a, const auto& b) { return a->lastMs < b->lastMs; });
        m_bytesHeld -= (*oldest)->cost();
        m_entries.erase(oldest);
    }
    return true;
}

std::optional<LargePacket> FragmentAssembler::take(std::size_t index)
{
    // Moved out first so that erasing the list element leaves the entry alive for its cost and
    // packet to be read.
    std::unique_ptr<Entry> entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_bytesHeld -= entry->cost();
    m_lastOutcome = FragmentOutcome::Completed;
    return std::move(entry->packet);
}

std::optional<LargePacket> FragmentAssembler::fail(FragmentOutcome outcome)
{
    m_lastOutcome = outcome;
    return std::nullopt;
}

std::optional<LargePacket> FragmentAssembler::receive(const Packet& packet, std::uint64_t nowMs)
{
    expire(nowMs);
    // Nothing below compares offset plus chunk size with the total, so the copies and bitmap marks
    // rely on this check having accepted the fragment.
    if (checkFragment(packet) != FragmentCheck::Ok) {
        return fail(FragmentOutcome::Invalid);
    }
    const Fragment fragment(packet);
    const std::uint32_t total = fragment.totalLength();
    const std::uint32_t offset = fragment.chunkOffset();
    const auto chunk = fragment.chunk();
    const std::uint32_t messageId = fragment.messageId();
    const platform::Ipv4Address sender = packet.senderAddress();
    const std::uint8_t slot = packet.senderSlot();

    Entry* entry = find(messageId, sender, slot);
    if (!entry && completedLately(messageId, sender, slot)) {
        return fail(FragmentOutcome::Repeat);
    }
    if (!entry) {
        if (offset == 0 && chunk.size() == total) {
            // A whole packet in one fragment never enters the list.
            LargePacket whole(packet.headerSpan(), fragment.innerType(), total);
            std::memcpy(whole.body().data(), chunk.data(), chunk.size());
            // A bad sum leaves no entry and no remembered key, so a later intact copy can still be
            // delivered.
            if (largePacketChecksum(whole.body()) != fragment.checksum()) {
                return fail(FragmentOutcome::BadChecksum);
            }
            rememberCompleted(messageId, sender, slot, nowMs);
            m_lastOutcome = FragmentOutcome::Completed;
            return whole;
        }
        // Room first, so the budget holds even while the new entry is being made.
        if (!makeRoom(Entry::costFor(total))) {
            return fail(FragmentOutcome::Invalid);
        }
        auto created = std::make_unique<Entry>(packet, total);
        created->messageId = messageId;
        created->sender = sender;
        created->slot = slot;
        created->totalLength = total;
        created->checksum = fragment.checksum();
        created->innerType = fragment.innerType();
        created->lastMs = nowMs;
        m_bytesHeld += created->cost();
        m_entries.push_back(std::move(created));
        // The entry lives on the heap and the list holds only its pointer, so this stays valid if
        // the vector reallocates.
        entry = m_entries.back().get();
    }

    // Every fragment of one packet states the same total, sum and type; one that does not would
    // otherwise write past the body allocated for the first.
    if (entry->totalLength != total || entry->checksum != fragment.checksum() ||
        entry->innerType != fragment.innerType()) {
        return fail(FragmentOutcome::Inconsistent);
    }
    const auto body = entry->packet.body();
    std::uint32_t fresh = 0;
    if (!entry->anyReceived(offset, chunk.size())) {
        // The usual case: a chunk not seen before.
        std::memcpy(body.data() + offset, chunk.data(), chunk.size());
        entry->markAll(offset, chunk.size());
        fresh = static_cast<std::uint32_t>(chunk.size());
    } else {
        // Compares the whole overlap before writing, so a conflicting chunk leaves the entry
        // untouched. With bytes 0 to 99 held, a chunk of 100 at offset 50 is compared over 50 to
        // 99, then adds 100 to 149, giving fresh = 50.
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (entry->has(offset + i) && body[offset + i] != chunk[i]) {
                return fail(FragmentOutcome::Conflicting);
            }
        }
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (!entry->has(offset + i)) {
                entry->mark(offset + i);
                body[offset + i] = chunk[i];
                ++fresh;
            }
        }
    }
    // Only progress keeps an entry alive; a peer repeating old chunks cannot hold it forever.
    if (fresh > 0) {
        entry->receivedBytes += fresh;
        entry->lastMs = nowMs;
    }

    // An entry that failed its checksum is already full, so later fragments add nothing, its time
    // stands still and the sum is not computed again.
    if (entry->receivedBytes < entry->totalLength || entry->checksumFailed) {
        m_lastOutcome = entry->checksumFailed ? FragmentOutcome::BadChecksum : FragmentOutcome::Stored;
        return std::nullopt;
    }
    if (largePacketChecksum(body) != entry->checksum) {
        // Kept (and so still absorbing repeats) until it expires; never delivered.
        entry->checksumFailed = true;
        return fail(FragmentOutcome::BadChecksum);
    }
    // Recorded before take() removes the entry, so later fragments with this key are answered as
    // Repeat while the key is remembered.
    rememberCompleted(messageId, sender, slot, nowMs);
    const auto index = static_cast<std::size_t>(
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.get() == entry; }) -
        m_entries.begin());
    return take(index);
}

} // namespace veskar::core
