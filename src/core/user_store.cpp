/*
 * Builds records in raw block storage and destroys them by hand. The bits of Block::used alone
 * tell which slots hold a live record, so add, remove and the destructor must keep them in step
 * with construction and destruction. remove finds the block from the record's address.
 */
#include "core/user_store.h"

#include <bit>
#include <functional>
#include <memory>

namespace veskar::core {

namespace {

constexpr std::uint8_t allSlots = 0xFF;

} // namespace

UserStore::~UserStore()
{
    for (const auto& block : m_blocks) {
        for (std::size_t index = 0; index < slotsPerBlock; ++index) {
            if (block->used & (1u << index)) {
                std::destroy_at(block->slot(index));
            }
        }
    }
}

PeerUser& UserStore::add(const PeerUser& record)
{
    Block* free = nullptr;
    for (const auto& block : m_blocks) {
        if (block->used != allSlots) {
            free = block.get();
            break;
        }
    }
    if (free == nullptr) {
        m_blocks.push_back(std::make_unique<Block>());
        free = m_blocks.back().get();
    }
    // The number of trailing one bits is the lowest free slot: used 00000111 gives 3. A full block
    // would give 8, but the search above passes over those.
    const auto index = static_cast<std::size_t>(std::countr_one(free->used));
    PeerUser* user = std::construct_at(free->slot(index), record);
    free->used = static_cast<std::uint8_t>(free->used | (1u << index));
    return *user;
}

std::size_t UserStore::Block::indexOf(const PeerUser& user) const
{
    const auto* at = reinterpret_cast<const std::byte*>(&user);
    // std::less orders pointers into different blocks, which a plain < does not guarantee.
    const std::less<const std::byte*> before;
    if (before(at, storage.data()) || !before(at, storage.data() + storage.size())) {
        return slotsPerBlock;
    }
    return static_cast<std::size_t>(at - storage.data()) / sizeof(PeerUser);
}

void UserStore::remove(PeerUser& user)
{
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        Block& block = **it;
        const std::size_t index = block.indexOf(user);
        if (index == slotsPerBlock) {
            continue;
        }
        std::destroy_at(&user);
        block.used = static_cast<std::uint8_t>(block.used & ~(1u << index));
        if (block.used == 0) {
            m_blocks.erase(it);
        }
        return;
    }
}

} // namespace veskar::core
