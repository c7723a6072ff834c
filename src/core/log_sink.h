#pragma once

#include <string>

namespace veskar::core {

// The chat log, for events that are no chat line of a room (relay connections, stored messages).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void logLine(const std::string& text) = 0;
};

} // namespace veskar::core
