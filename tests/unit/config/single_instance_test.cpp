/*
 * Starts the program's instance guard several times on one runtime folder and checks which role
 * each start gets. The first start binds a datagram socket in the folder and becomes primary; a
 * later one, run in a forked process, sends it a show request and ends as secondary. Requests wait
 * in the socket until the primary calls handlePending, which runs the show handler for each. A
 * folder that others could tamper with leads to a third role, without a socket.
 */
#include "app/single_instance.h"
#include "unit/config/config_env.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veskar::app {
namespace {

class SingleInstanceTest : public test::ConfigEnv {
protected:
    std::string runtimeDir() const { return root() + "/run/veskar"; }

    // Starts a second instance in a process of its own; its exit code is its role, 10 more when
    // its request reached the running instance.
    int startInOtherProcess() const
    {
        const pid_t pid = ::fork();
        // The child leaves through _exit, so it does not run the exit handlers or flush the
        // buffered output it inherited from the test process.
        if (pid == 0) {
            SingleInstance other(runtimeDir());
            const auto role = other.start();
            ::_exit(static_cast<int>(role) + (other.showDelivered() ? 10 : 0));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code; -1 matches no expected value, so the
        // comparison fails.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

constexpr int secondaryDelivered = static_cast<int>(SingleInstance::Role::Secondary) + 10;

TEST_F(SingleInstanceTest, SecondStartAsksTheFirstToShowAndEnds)
{
    SingleInstance first(runtimeDir());
    ASSERT_EQ(first.start(), SingleInstance::Role::Primary);
    ASSERT_GE(first.fd(), 0);
    int shown = 0;
    first.setShowHandler([&] { ++shown; });

    // Both children have ended before the primary reads anything. Their two datagrams are queued,
    // and the single handlePending call below takes the count from 0 to 2.
    EXPECT_EQ(startInOtherProcess(), secondaryDelivered);
    EXPECT_EQ(startInOtherProcess(), secondaryDelivered);
    first.handlePending();
    EXPECT_EQ(shown, 2);
    first.handlePending(); // nothing waiting: returns at once
    EXPECT_EQ(shown, 2);

    struct stat folder {};
    ASSERT_EQ(::stat(runtimeDir().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, OnlyShowRequestsCount)
{
    SingleInstance first(runtimeDir());
    ASSERT_EQ(first.start(), SingleInstance::Role::Primary);
    int shown = 0;
    first.setShowHandler([&] { ++shown; });

    const int sender = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir() + "/instance.sock";
    // The copy leaves out the closing NUL; the zeroed structure supplies it as long as the path is
    // shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The one valid request comes last, so handlePending has to read on past the unknown ones and
    // past the empty datagram, which must not pass for the end of the queue. "showw" shows that
    // the text is compared whole, not by its beginning.
    for (const char* request : {"quit", "showw", "", "show"}) {
        ::send(sender, request, std::strlen(request), 0);
    }
    ::close(sender);
    first.handlePending();
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, LeftoverSocketOfAnEndedRunIsReplaced)
{
    {
        SingleInstance ended(runtimeDir());
        ASSERT_EQ(ended.start(), SingleInstance::Role::Primary);
    }
    // A crash leaves the socket file behind; nothing is bound to it any more.
    const int stale = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir() + "/instance.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // Binding works only while no file has this name, so it also shows that the ended instance
    // removed its own socket.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    SingleInstance next(runtimeDir());
    ASSERT_EQ(next.start(), SingleInstance::Role::Primary);
    int shown = 0;
    next.setShowHandler([&] { ++shown; });
    EXPECT_EQ(startInOtherProcess(), secondaryDelivered);
    next.handlePending();
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, UntrustedFolderRunsUnguarded)
{
    // A folder open to everyone, without the sticky bit, as the runtime folder's parent.
    std::filesystem::create_directories(root() + "/open");
    // The mode is set in a separate step because the umask would narrow the one given at creation.
    ASSERT_EQ(::chmod((root() + "/open").c_str(), 0777), 0);
    SingleInstance inOpen(root() + "/open/veskar");
    EXPECT_EQ(inOpen.start(), SingleInstance::Role::Unguarded);
    EXPECT_EQ(inOpen.fd(), -1);

    // A symbolic link in place of the folder.
    std::filesystem::create_directories(root() + "/real");
    std::filesystem::create_directories(root() + "/run");
    std::filesystem::create_directory_symlink(root() + "/real", runtimeDir());
    SingleInstance viaLink(runtimeDir());
    // The link leads to a real folder of the same user, so the link itself is the reason for the
    // refusal.
    EXPECT_EQ(viaLink.start(), SingleInstance::Role::Unguarded);
}

TEST_F(SingleInstanceTest, FolderOpenToOthersIsClosedBeforeUse)
{
    std::filesystem::create_directories(runtimeDir());
    // Unlike a link or an open parent, a mode that is merely too wide is put right: start narrows
    // the folder to 0700 and goes on.
    ASSERT_EQ(::chmod(runtimeDir().c_str(), 0755), 0);
    SingleInstance first(runtimeDir());
    EXPECT_EQ(first.start(), SingleInstance::Role::Primary);
    struct stat folder {};
    ASSERT_EQ(::stat(runtimeDir().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

} // namespace
} // namespace veskar::app
