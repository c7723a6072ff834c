#pragma once

namespace veskar::platform {
class EventLoop;
class NetStack;
} // namespace veskar::platform

namespace veskar::core {
class ChatViews;
class LanTransports;
class LogSink;
class Networks;
class Presence;
struct OwnIdentity;
struct Settings;
} // namespace veskar::core

namespace veskar::relay {

class RelayViews;

// What the relay's parts use of the rest of the program, handed in by the program.
struct RelayUses {
    platform::EventLoop& loop;
    platform::NetStack& net;
    const core::Settings& settings;
    const core::OwnIdentity& own;
    core::Networks& networks;
    core::LanTransports& transports;
    core::Presence& presence;
    core::ChatViews& chatView;
    RelayViews& view;
    core::LogSink& log;
};

} // namespace veskar::relay
