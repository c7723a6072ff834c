#include "soak_scenarios.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/presence.h"
#include "files/partial_file.h"
#include "files/progress_model.h"
#include "files/transfer.h"
#include "messaging/messaging.h"
#include "messaging/port_messages.h"
#include "permissions/port_permissions.h"
#include "permissions/request_sender.h"
#include "relay/relay_service.h"
#include "sim/sim_host_info.h"
#include "sim/sim_random.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace veskar::soak {
namespace {

namespace fs = std::filesystem;
using platform::Ipv4Address;
using testing::SimInstance;

constexpr int chatPort = 5;
constexpr std::uint64_t exchangeMs = 1000;
// Long enough for every request of a port to have been answered or to have run out.
constexpr std::uint64_t requestSettleMs = permissions::requestTimeoutMs + 1000;
// A user whose farewell was lost is dropped after four keep-alive ticks without a word.
constexpr std::uint64_t presenceSettleMs = 5ull * core::Presence::keepAliveIntervalMs;
constexpr std::uint64_t transferSizeBytesMin = 200 * 1024;
constexpr std::uint64_t transferSizeBytesMax = 400 * 1024;
constexpr std::uint64_t faultPhaseMsMax = 60000;
// Under loss every lost block costs idle rate ticks; even a slow transfer ends well within this.
constexpr std::uint64_t transferLimitMs = 4ull * 3600 * 1000;
constexpr std::uint64_t relayPieceBytesMax = 64;
constexpr std::uint64_t relaySettleMs = 120000;
constexpr std::uint64_t openingPauseMsMax = 500;
constexpr std::uint64_t chatPauseMsMax = 300;
constexpr std::uint64_t chatLinesMin = 2;
constexpr std::uint64_t chatLinesMax = 8;
constexpr std::uint64_t connectionCutMsMax = 3000;
constexpr int relayChatRounds = 6;
constexpr std::uint64_t lanInstancesMin = 3;
constexpr std::uint64_t lanInstancesMax = 4;
constexpr std::uint64_t messagesBeforeLeavingMax = 4;
constexpr std::uint64_t relayLatencyMsMax = 30;

// Seeds its own chances apart from the world's, so a scenario's choices do not shift the faults.
sim::SimRandom scenarioRandom(std::uint64_t seed)
{
    return sim::SimRandom(seed ^ 0x50A4C0DE5EEDull);
}

// The instances of one scenario, on one segment of one world; the instances go before the world.
class SoakWorld {
public:
    explicit SoakWorld(std::uint64_t seed) : world(seed) {}
    ~SoakWorld() { instances.clear(); }
    SoakWorld(const SoakWorld&) = delete;
    SoakWorld& operator=(const SoakWorld&) = delete;

    SimInstance& add(const std::string& nick, std::uint8_t lastOctet, core::Settings settings = {})
    {
        sim::SimHost& host = world.addHost(
            {"PC" + std::to_string(lastOctet), nick, {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
        const std::string root = host.simInfo().rootDir();
        settings.nickName = nick;
        settings.downloadsDirectory = root + "/downloads";
        settings.baseDirectory = root + "/guests";
        settings.fileRecvPrivacy = settings.fileSendPrivacy = settings.fileExecPrivacy =
            settings.fileDirPrivacy = 0;
        fs::create_directories(settings.baseDirectory);
        instances.push_back(std::make_unique<SimInstance>(host, std::move(settings)));
        instances.back()->start();
        return *instances.back();
    }

    // Opens the port on each instance given while datagrams come twice and late but none is lost:
    // an announce that never arrives is never repeated, and keep-alives of an unknown user teach
    // nothing, so a lost announce would leave the lists apart for good.
    void openWithoutLoss(const std::vector<SimInstance*>& who, sim::SimRandom& random)
    {
        const sim::SegmentFaults faults = world.segment(lan).faults;
        sim::SegmentFaults lossless = faults;
        lossless.lossProbability = 0.0;
        world.setSegmentFaults(lan, lossless);
        for (SimInstance* instance : who) {
            instance->open(chatPort);
            world.advance(random.between(0, openingPauseMsMax));
        }
        world.advance(requestSettleMs);
        world.setSegmentFaults(lan, faults);
    }

    sim::SimWorld world;
    sim::SegmentId lan = world.addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    std::vector<std::unique_ptr<SimInstance>> instances;
};

std::string nickOf(SimInstance& instance)
{
    return instance.core.settings().nickName;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : ",") + word;
    }
    return out;
}

std::vector<std::string> sortedNicks(const core::Port* port)
{
    std::vector<std::string> nicks;
    if (port) {
        for (const auto& user : port->users()) {
            nicks.push_back(user->nick);
        }
    }
    std::sort(nicks.begin(), nicks.end());
    return nicks;
}

// Every port given lists exactly the expected users, each once; the detail names the first that
// does not.
bool usersConverge(SoakReport& report, const std::vector<std::pair<std::string, const core::Port*>>& ports,
                   std::vector<std::string> expected)
{
    std::sort(expected.begin(), expected.end());
    std::string detail;
    for (const auto& [who, port] : ports) {
        const std::vector<std::string> seen = sortedNicks(port);
        if (seen != expected && detail.empty()) {
            detail = who + " sees [" + joined(seen) + "], expected [" + joined(expected) + "]";
        }
    }
    return report.check("user lists converge", detail.empty(), detail);
}

// After the longest request time-out has passed, no port of any instance still waits for an answer.
bool noPendingRequests(SoakReport& report, const std::vector<std::unique_ptr<SimInstance>>& instances)
{
    std::string detail;
    for (const auto& instance : instances) {
        for (const auto& network : instance->core.networks().all()) {
            for (const auto& port : network->ports()) {
                const std::size_t pending = permissions::portPermissions(*port).pending.size();
                if (pending > 0 && detail.empty()) {
                    detail = nickOf(*instance) + " port " + std::to_string(port->number()) + " has " +
                             std::to_string(pending) + " pending";
                }
            }
        }
    }
    return report.check("no request pending past its time-out", detail.empty(), detail);
}

std::string randomBytes(sim::SimRandom& random, std::size_t size)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random.between(0, 255));
    }
    return bytes;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The received file is the sent one byte for byte; or there is none and every partial file holds
// a leading piece of it, kept for a later resume.
bool fileIntact(SoakReport& report, const fs::path& downloads, const std::string& name,
                const std::string& sent)
{
    const fs::path target = downloads / name;
    if (fs::exists(target)) {
        const std::string got = readFile(target);
        return report.check("received file is byte-identical", got == sent,
                            std::to_string(got.size()) + " bytes of " + std::to_string(sent.size()) +
                                (got.size() == sent.size() && got != sent ? ", contents differ" : ""));
    }
    std::string detail = "no complete file";
    bool partialsSound = true;
    if (fs::exists(downloads)) {
        for (const auto& entry : fs::directory_iterator(downloads)) {
            if (!files::matchesPartialPattern(entry.path().filename().string())) {
                continue;
            }
            const auto header = files::PartialFile::readHeader(entry.path().string());
            const std::string held = readFile(entry.path());
            const bool prefix =
                header && held.size() >= header->totalBytes &&
                held.size() - header->totalBytes <= sent.size() &&
                sent.compare(0, held.size() - header->totalBytes, held, header->totalBytes) == 0;
            partialsSound = partialsSound && prefix;
            detail += "; partial " + entry.path().filename().string() + (prefix ? " sound" : " corrupt");
        }
    }
    return report.check("transfer stopped cleanly with its partial file", partialsSound, detail);
}

core::Network* ovixNetwork(SimInstance& instance)
{
    for (const auto& network : instance.core.networks().all()) {
        if (!network->isLan()) {
            return network.get();
        }
    }
    return nullptr;
}

core::Port* ovixPort(SimInstance& instance, int number)
{
    core::Network* network = ovixNetwork(instance);
    return network ? network->findPort(static_cast<std::uint8_t>(number)) : nullptr;
}

} // namespace

void lanChatAndTransfer(SoakReport& report)
{
    report.scenario("lan: chat, a leaver and a file transfer on a faulty segment");
    SoakWorld soak(report.seed());
    sim::SimRandom random = scenarioRandom(report.seed());
    const sim::SegmentFaults faults = soak.world.chaosFaults();
    const std::size_t count = random.between(lanInstancesMin, lanInstancesMax);
    for (std::size_t i = 0; i < count; ++i) {
        soak.add("user" + std::to_string(i), static_cast<std::uint8_t>(i + 1));
    }

    soak.world.setSegmentFaults(soak.lan, faults);
    std::vector<SimInstance*> everyone;
    for (auto& instance : soak.instances) {
        everyone.push_back(instance.get());
    }
    soak.openWithoutLoss(everyone, random);

    // Chat in a room; the last instance leaves partway.
    for (auto& instance : soak.instances) {
        instance->rooms().joinRoomByName(*instance->port(chatPort), &instance->port(chatPort)->mainRoom(),
                                         "soak");
        soak.world.advance(random.between(0, exchangeMs));
    }
    const std::size_t lines = random.between(chatLinesMin, chatLinesMax);
    for (std::size_t line = 0; line < lines; ++line) {
        SimInstance& speaker = *soak.instances[random.between(0, count - 1)];
        speaker.type("line " + std::to_string(line) + " of seed " + std::to_string(report.seed()), chatPort,
                     "soak");
        soak.world.advance(random.between(0, chatPauseMsMax));
    }
    SimInstance& leaver = *soak.instances.back();
    leaver.core.presence().closePort(*leaver.port(chatPort), false);

    // The first instance sends a file to one of those that stay.
    SimInstance& sender = *soak.instances.front();
    SimInstance& receiver = *soak.instances[random.between(1, count - 2)];
    const std::string name = "soak" + std::to_string(report.seed() % 1000) + ".bin";
    const std::string sent = randomBytes(random, random.between(transferSizeBytesMin, transferSizeBytesMax));
    const fs::path source = fs::path(sender.host.simInfo().rootDir()) / "outbox" / name;
    fs::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << sent;
    core::PeerUser* peer = sender.user(nickOf(receiver), chatPort);
    if (report.check("sender knows the receiver", peer != nullptr)) {
        sender.core.files().offerFile(*peer, source.string(), "", nullptr);
    }
    soak.world.advance(random.between(exchangeMs, faultPhaseMsMax));

    // Faults off: the transfer ends one way or another, the leaver's silence runs out, and every
    // request has had its answer or its time-out.
    soak.world.setSegmentFaults(soak.lan, {});
    soak.world.runUntil(
        [&] { return sender.frontend.progress.empty() && receiver.frontend.progress.empty(); },
        transferLimitMs);
    const bool rejoins = random.chance(0.5);
    if (rejoins) {
        soak.world.advance(presenceSettleMs); // the others have dropped the silent leaver by now
        leaver.open(chatPort);
    }
    soak.world.advance(presenceSettleMs);

    // A reception whose grant never reached the sender waits for its opening block until the user
    // stops it: the user does so now, keeping the partial file.
    std::vector<std::string> leftOpen;
    for (SimInstance* side : {&sender, &receiver}) {
        const std::vector<files::ProgressModel*> open = side->frontend.progress;
        for (files::ProgressModel* window : open) {
            leftOpen.push_back(nickOf(*side) + " at " + std::to_string(window->transfer().offset()) +
                               " bytes");
            window->stop();
        }
    }
    soak.world.advance(exchangeMs);
    report.check("transfers end or close when stopped",
                 sender.frontend.progress.empty() && receiver.frontend.progress.empty(),
                 leftOpen.empty() ? "" : "stopped " + joined(leftOpen));
    const fs::path downloads = receiver.core.settings().downloadsDirectory;
    fileIntact(report, downloads, name, sent);
    std::vector<std::pair<std::string, const core::Port*>> ports;
    std::vector<std::string> present;
    for (auto& instance : soak.instances) {
        if (instance.get() != &leaver || rejoins) {
            ports.emplace_back(nickOf(*instance), instance->port(chatPort));
            present.push_back(nickOf(*instance));
        }
    }
    usersConverge(report, ports, present);
    noPendingRequests(report, soak.instances);
}

void delayedMessages(SoakReport& report)
{
    report.scenario("messaging: stored messages survive the server leaving");
    SoakWorld soak(report.seed());
    sim::SimRandom random = scenarioRandom(report.seed());
    soak.world.setSegmentFaults(soak.lan, soak.world.chaosFaults());
    core::Settings serverSettings;
    serverSettings.delayedMsgServer = true;
    SimInstance& srv = soak.add("srv", 1, serverSettings);
    SimInstance& ann = soak.add("ann", 2);
    soak.openWithoutLoss({&srv, &ann}, random);

    // Messages for bob, who is not there; one more while the server is away. A message travels to
    // the server in fragments that nobody repeats, so under loss only what the server took in is
    // owed to bob.
    std::vector<std::string> texts;
    std::set<std::string> stored;
    const auto holds = [](std::span<const std::uint8_t> bytes, const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };
    const auto storedAtServer = [&](const std::string& text) {
        core::Port* port = srv.port(chatPort);
        return port && std::any_of(messaging::portMessages(*port).stored.begin(),
                                   messaging::portMessages(*port).stored.end(),
                                   [&](const auto& message) { return holds(message.packet.bytes(), text); });
    };
    const auto send = [&] {
        texts.push_back("message " + std::to_string(texts.size()) + " of seed " +
                        std::to_string(report.seed()));
        ann.core.messaging().sendMessage(*ann.port(chatPort), "bob", "", "soak", texts.back(),
                                         random.chance(0.5));
        soak.world.advance(random.between(0, exchangeMs));
    };
    const std::size_t before = random.between(1, messagesBeforeLeavingMax);
    for (std::size_t i = 0; i < before; ++i) {
        send();
    }
    soak.world.advance(requestSettleMs);
    for (const std::string& text : texts) {
        if (storedAtServer(text)) {
            stored.insert(text);
        }
    }
    srv.core.presence().closePort(*srv.port(chatPort), false);
    soak.world.advance(requestSettleMs);
    send();
    soak.world.advance(random.between(exchangeMs, faultPhaseMsMax));
    soak.openWithoutLoss({&srv}, random);

    soak.world.setSegmentFaults(soak.lan, {});
    SimInstance& bob = soak.add("bob", 3);
    bob.open(chatPort);
    soak.world.advance(presenceSettleMs);

    // Each message the server took in reached bob exactly once, or waits at the server or in its
    // store file; no message reached bob twice.
    const auto& received = bob.core.messaging().messagesWindow().messages();
    const std::string file = readFile(srv.core.messaging().storePath(chatPort));
    const std::vector<std::uint8_t> storeFile(file.begin(), file.end());
    std::string detail;
    for (const std::string& text : texts) {
        const auto delivered = std::count_if(received.begin(), received.end(), [&](const auto& message) {
            return message.messageText == text;
        });
        if (delivered > 1) {
            detail += "; \"" + text + "\" shown " + std::to_string(delivered) + " times";
        }
        if (stored.contains(text) && delivered == 0 && !storedAtServer(text) && !holds(storeFile, text)) {
            detail += "; \"" + text + "\" neither delivered nor stored";
        }
    }
    report.check("no stored delayed message lost", detail.empty(),
                 std::to_string(stored.size()) + " of " + std::to_string(texts.size()) + " stored" + detail);
    usersConverge(report,
                  {{"srv", srv.port(chatPort)}, {"ann", ann.port(chatPort)}, {"bob", bob.port(chatPort)}},
                  {"srv", "ann", "bob"});
    noPendingRequests(report, soak.instances);
}

void ovixRelay(SoakReport& report)
{
    report.scenario("relay: pieces of frames and a cut connection");
    SoakWorld soak(report.seed());
    sim::SimRandom random = scenarioRandom(report.seed());
    sim::SegmentFaults faults;
    faults.tcpPieceBytesMax = random.between(1, relayPieceBytesMax);
    faults.latencyMsMax = static_cast<std::uint32_t>(random.between(1, relayLatencyMsMax));
    soak.world.setSegmentFaults(soak.lan, faults);
    SimInstance& srv = soak.add("srv", 1);
    SimInstance& ann = soak.add("ann", 2);
    SimInstance& bob = soak.add("bob", 3);
    srv.open(chatPort);
    soak.world.advance(requestSettleMs);
    const std::vector<std::uint8_t> ports{chatPort};
    ann.core.relay().connect("10.0.0.1", "", ports);
    bob.core.relay().connect("10.0.0.1", "", ports);
    soak.world.advance(requestSettleMs);

    // Chat while one client's connection is cut at a moment drawn from the seed.
    SimInstance& cut = random.chance(0.5) ? ann : bob;
    soak.world.scheduleIn(random.between(0, connectionCutMsMax),
                          [&] { soak.world.breakAllConnections(cut.host); });
    for (int line = 0; line < relayChatRounds; ++line) {
        for (SimInstance* speaker : {&srv, &ann, &bob}) {
            core::Port* port = speaker == &srv ? srv.port(chatPort) : ovixPort(*speaker, chatPort);
            if (port) {
                speaker->core.commands().handleLine(port->mainRoom(), "relay line " + std::to_string(line));
            }
        }
        soak.world.advance(random.between(0, exchangeMs));
    }
    soak.world.advance(relaySettleMs);
    report.check("cut client is told", cut.saw("Disconnected from Ovix server !!!"));
    report.check("server forgets the cut client", sortedNicks(srv.port(chatPort)).size() == 2,
                 "srv sees [" + joined(sortedNicks(srv.port(chatPort))) + "]");

    // The cut client leaves the dead network and connects again.
    if (core::Network* dead = ovixNetwork(cut)) {
        cut.core.presence().closeNetwork(*dead);
    }
    soak.world.advance(requestSettleMs);
    cut.core.relay().connect("10.0.0.1", "", ports);
    soak.world.advance(relaySettleMs);

    usersConverge(report,
                  {{"srv", srv.port(chatPort)},
                   {"ann", ovixPort(ann, chatPort)},
                   {"bob", ovixPort(bob, chatPort)},
                   {"srv 255", srv.port(core::ovixPortNumber)},
                   {"ann 255", ovixPort(ann, core::ovixPortNumber)},
                   {"bob 255", ovixPort(bob, core::ovixPortNumber)}},
                  {"srv", "ann", "bob"});
    noPendingRequests(report, soak.instances);
}

} // namespace veskar::soak
