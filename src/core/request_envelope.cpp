/*
 * Turns a packet into a request by overwriting parts of a copy, first the target and type, then
 * the body fields at the offsets of RequestEnvelope, whose accessors read them back from there.
 */
#include "core/request_envelope.h"

namespace veskar::core {

std::optional<Packet> makeRequestEnvelope(const Packet& inner, platform::Ipv4Address targetAddress,
                                          std::uint8_t targetSlot, std::uint8_t requestKind,
                                          std::uint32_t requestToken, std::string_view password,
                                          std::string_view requesterNick,
                                          std::string_view requesterWorkstation,
                                          std::span<const std::uint8_t> extra)
{
    using Envelope = RequestEnvelope<Packet>;
    // Checked before anything is copied: 352 bytes just fill the packet from offset 84, while 353
    // give nothing.
    if (extra.size() > Envelope::extraBytesMax) {
        return std::nullopt;
    }
    // The envelope is a fresh copy, so extra may well point into the inner packet itself.
    Packet envelope = inner;
    envelope.setTarget(targetAddress, targetSlot);
    envelope.setType(PacketType::Request);
    BodyWriter body(envelope);
    body.u8(Envelope::requestKindOffset, requestKind);
    body.u32(Envelope::requestTokenOffset, requestToken);
    body.textField(Envelope::passwordOffset, password);
    body.textField(Envelope::requesterNickOffset, requesterNick);
    body.textField(Envelope::requesterWorkstationOffset, requesterWorkstation);
    // Has to come before the bytes are written, or it would wipe them. With 10 bytes of extra, the
    // other 342 stay zero.
    body.clear(Envelope::extraOffset, Envelope::extraBytesMax);
    body.bytes(Envelope::extraOffset, extra);
    return envelope;
}

} // namespace veskar::core
