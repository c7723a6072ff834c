/*
 * Reads the request through the RequestEnvelope layout without checking its type, so pass only a
 * Request packet; the setters of RequestAnswer can then complete the answer.
 */
#include "core/request_answer.h"

#include "core/request_envelope.h"

namespace veskar::core {

Packet makeRequestAnswer(const Packet& request)
{
    const RequestEnvelope envelope(request);
    Packet answer(PacketType::RequestAnswer);
    answer.setTarget(request.senderAddress(), request.senderSlot());
    BodyWriter body(answer);
    body.u8(RequestAnswer<Packet>::requestKindOffset, envelope.requestKind());
    body.u32(RequestAnswer<Packet>::requestTokenOffset, envelope.requestToken());
    return answer;
}

} // namespace veskar::core
