#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veskar::app {

// One running instance per user. The first start holds a lock in the user's runtime folder and
// listens on a local socket there; a later start finds the lock held, asks the running instance
// to show itself and ends.
//
// The socket is a datagram socket: a request is one whole datagram, so the running instance
// never waits for the rest of a request, and one that reaches a socket nobody is bound to fails
// at once. The lock, not the socket, says whether an instance runs, so a socket left behind by a
// crashed run is simply replaced.
class SingleInstance {
public:
    enum class Role {
        Primary,   // this is the running instance: watch fd() and call handlePending()
        Secondary, // another instance runs and was asked to show itself: end now
        Unguarded, // the runtime folder cannot be trusted or used: run without the guard
    };

    static constexpr std::string_view lockFileName = "instance.lock";
    static constexpr std::string_view socketFileName = "instance.sock";
    static constexpr std::string_view showRequest = "show";
    static constexpr std::size_t requestBytesMax = 64;
    // Requests taken in one handlePending call, so a flood cannot hold the loop.
    static constexpr std::size_t requestsPerCallMax = 16;
    // A later start may come while the running one holds the lock but has not bound its socket
    // yet; it tries for this long before giving up on the request (it ends either way).
    static constexpr int connectRetryCount = 20;
    static constexpr int connectRetryIntervalMs = 50;

    explicit SingleInstance(std::string runtimeDir);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock or asks the running instance to show itself; call once.
    Role start();
    Role role() const { return m_role; }
    // Secondary only: whether the request reached the running instance.
    bool showDelivered() const { return m_showDelivered; }

    // Primary only: the non-blocking socket to watch for reading; -1 otherwise.
    int fd() const { return m_socketFd; }
    void setShowHandler(std::function<void()> onShow) { m_onShow = std::move(onShow); }
    // Reads the requests waiting on the socket and reports each "show" to the handler.
    void handlePending();

private:
    bool prepareFolder() const;
    bool listen();
    void askToShow();

    std::string m_runtimeDir;
    std::string m_socketPath;
    Role m_role = Role::Unguarded;
    bool m_showDelivered = false;
    int m_lockFd = -1;
    int m_socketFd = -1;
    std::function<void()> m_onShow;
};

} // namespace veskar::app
