#pragma once

#include "core/packet_body.h"

#include <type_traits>

namespace veskar::core {

// Base of the typed body views. A view over a const record only reads; over a mutable record it
// also offers the setters (they are constrained on MutableRecord). Derived views declare a
// constructor taking Record&, so `RequestAnswer view(packet)` deduces constness by itself.
template <class Record> class BodyView {
public:
    static constexpr bool mutableRecord = !std::is_const_v<Record>;

    explicit BodyView(Record& record) : m_record(&record) {}
    Record& record() const { return *m_record; }

protected:
    BodyReader reader() const { return BodyReader(*m_record); }
    BodyWriter writer() const requires mutableRecord { return BodyWriter(*m_record); }

private:
    Record* m_record;
};

} // namespace veskar::core
