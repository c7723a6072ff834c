// Requests and their answers come from any user of a port: whatever their bytes, deciding a
// request, acting on an answer, the dialogs they open and the time-outs after them must never
// crash. One small world (ann owns port 30 and shares a guest folder, bob is on the port) lives
// across inputs; each input is a script of packets, clicks and waits.
#include "app/frontend.h"
#include "app/program.h"
#include "core/request_answer.h"
#include "permissions/password_prompt_model.h"
#include "permissions/query_model.h"
#include "permissions/requests.h"
#include "platform/byte_io.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

namespace veskar::permissions::fuzzing {
namespace {

using core::Packet;
using core::PacketType;
using core::Port;

struct Instance : testing::SimInstance {
    Instance(sim::SimHost& host, core::Settings settings)
        : SimInstance(host, std::move(settings)), requests(core.requests())
    {
        frontend.recordLines = false;
        start();
    }
    Port* port() const { return SimInstance::port(30); }

    Requests& requests;
};

struct World {
    World()
    {
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "veskar-fuzz-guests";
        std::filesystem::create_directories(root / "Docs");
        std::ofstream(root / "Docs" / "a.txt") << "a";
        world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
        core::Settings sharing;
        sharing.baseDirectory = root.string();
        sharing.portAuditPrivacy = 1;
        sharing.fileSendPrivacy = 0;
        sharing.fileDirPrivacy = 1;
        ann = std::make_unique<Instance>(
            world.addHost({"PC1", "ann", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}}), sharing);
        bob = std::make_unique<Instance>(
            world.addHost({"PC2", "bob", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}}),
            core::Settings{});
        ann->core.presence().openPort(*ann->core.lan(), 30);
        world.advance(6000);
        bob->core.presence().openPort(*bob->core.lan(), 30);
        world.advance(1000);
    }

    sim::SimWorld world{1};
    std::unique_ptr<Instance> ann;
    std::unique_ptr<Instance> bob;
};

World& theWorld()
{
    static World world;
    return world;
}

Packet packetFrom(platform::ByteReader& in, PacketType type)
{
    Packet packet;
    const std::size_t length = in.u16() % (Packet::sizeBytes + 1);
    const auto bytes = in.view(std::min(length, in.remaining()));
    std::copy(bytes.begin(), bytes.end(), packet.bytes().begin());
    packet.setMagic(core::packetMagic);
    packet.setType(type);
    return packet;
}

} // namespace
} // namespace veskar::permissions::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace veskar;
    using namespace veskar::permissions;
    using namespace veskar::permissions::fuzzing;
    World& w = theWorld();
    platform::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0 && in.ok()) {
        const std::uint8_t op = in.u8();
        Port* annPort = w.ann->port();
        Port* bobPort = w.bob->port();
        if (!annPort || !bobPort) {
            std::abort(); // nothing in the script closes a port
        }
        switch (op % 7) {
        case 0:
            w.ann->requests.onRequest(*annPort, packetFrom(in, PacketType::Request));
            break;
        case 1:
            w.bob->requests.onRequestAnswer(*bobPort, packetFrom(in, PacketType::RequestAnswer));
            break;
        case 2: {
            // bob asks ann something real, then an answer with its token arrives from anyone.
            Packet inner = packetFrom(in, static_cast<PacketType>(in.u8()));
            const core::PortLink* annLink = annPort->link();
            const core::UserId target =
                (op & 0x80) || !annLink ? core::UserId{} : core::UserId{annLink->ownAddress(), 0};
            std::uint8_t kind = in.u8();
            if (kind == 32) {
                kind = 30; // only a port on its way out asks that; its end closes the port
            }
            const std::uint32_t token = w.bob->core.requestSender().send(
                *bobPort, inner, target, kind, requestTimeoutMs, (op & 0x40) != 0, "pw");
            Packet answer = packetFrom(in, PacketType::RequestAnswer);
            core::BodyWriter(answer).u32(core::RequestAnswer<Packet>::requestTokenOffset, token);
            w.bob->requests.onRequestAnswer(*bobPort, answer);
            break;
        }
        case 3:
            if (!w.ann->frontend.queries.empty()) {
                QueryModel* dialog = w.ann->frontend.queries[in.u8() % w.ann->frontend.queries.size()];
                (op & 0x80) ? dialog->allow() : (op & 0x40) ? dialog->deny() : dialog->getUserInfo();
            }
            break;
        case 4:
            if (!w.bob->frontend.prompts.empty()) {
                PasswordPromptModel* prompt = w.bob->frontend.prompts.front();
                prompt->setPassword("pw");
                (op & 0x80) ? prompt->ok() : prompt->cancel();
            }
            break;
        case 5:
            w.world.advance(in.u8() * 100u);
            break;
        default:
            w.bob->requests.onRequestTimeout(*bobPort, in.u32());
            break;
        }
    }
    w.world.advance(10);
    return 0;
}
