#include "platform/net.h"

#include <gtest/gtest.h>

namespace veskar::platform {
namespace {

Ipv4Address ip(const char* text)
{
    return *Ipv4Address::parse(text);
}

TEST(BroadcastAddress, InterfaceFirstThenClassfulRule)
{
    const std::vector<InterfaceInfo> interfaces = {
        // Added without a broadcast address: the system reports the address itself.
        {"eth0", ip("10.77.0.1"), ip("255.255.255.0"), ip("10.77.0.1"), true, false},
        {"eth1", ip("172.20.3.4"), ip("255.255.240.0"), ip("172.20.15.255"), true, false},
        {"tun0", ip("10.9.0.2"), ip("255.255.255.255"), Ipv4Address{}, true, false},
    };
    const struct {
        const char* address;
        const char* broadcast;
    } cases[] = {
        {"10.77.0.1", "10.77.0.255"}, // subnetted 10.x: the interface's, not 10.255.255.255
        {"172.20.3.4", "172.20.15.255"},
        {"10.9.0.2", "10.255.255.255"},   // cannot broadcast: classful fallback
        {"10.0.0.5", "10.255.255.255"},   // no interface holds it: class A
        {"172.16.1.1", "172.16.255.255"}, // class B
        {"192.168.1.5", "192.168.1.255"}, // class C
    };
    for (const auto& c : cases) {
        EXPECT_EQ(broadcastFor(ip(c.address), interfaces).toString(), c.broadcast) << c.address;
    }
}

} // namespace
} // namespace veskar::platform
