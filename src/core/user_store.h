#pragma once

#include "core/peer_user.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace veskar::core {

// Where a port keeps its users' records: slots in blocks of eight, so that a known user costs its
// record and little more (one allocation per user would add its bookkeeping to each), and a
// record keeps its address until its user leaves. A slot a user left is taken by the next one; a
// block left empty is given back.
class UserStore {
public:
    UserStore() = default;
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    PeerUser& add(const PeerUser& record);
    // The record goes; user must have come from add.
    void remove(PeerUser& user);

private:
    static constexpr std::size_t slotsPerBlock = 8;
    struct Block {
        alignas(PeerUser) std::array<std::byte, slotsPerBlock * sizeof(PeerUser)> storage;
        std::uint8_t used = 0; // one bit per slot
        PeerUser* slot(std::size_t index)
        {
            return reinterpret_cast<PeerUser*>(storage.data() + index * sizeof(PeerUser));
        }
        // The slot that holds user, or slotsPerBlock when it is not in this block.
        std::size_t indexOf(const PeerUser& user) const;
    };
    static_assert(slotsPerBlock <= 8, "one bit per slot in Block::used");

    std::vector<std::unique_ptr<Block>> m_blocks;
};

} // namespace veskar::core
