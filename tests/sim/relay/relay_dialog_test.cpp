/*
 * Drives a relay's connect dialog through its model, from opening to joining or cancelling, and
 * judges the outcome by the network the instance ends up with. Both tests open port 5 on each
 * host's LAN and settle first, so the hosts have met before searchProxy() looks for a candidate.
 * In the first test one host qualifies as a proxy, in the second none does.
 */
#include "relay_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace veskar::relay::testing {
namespace {

using RelayDialogTest = RelayWorld;

TEST_F(RelayDialogTest, SearchProxySkipsItselfAndConnectBuildsTheOvixArgument)
{
    core::Settings gateway;
    gateway.internetAccess = true; // with "AcceptOvixproxy": flags 0x04 and 0x08
    RelayInstance& me = add("me", 2, gateway);
    add("plain", 3); // a proxy without internet access
    add("gate", 4, gateway);
    for (const auto& instance : instances) {
        instance->core.presence().openPort(*instance->core.lan(), 5);
    }
    settle();

    me.relay->openDialog();
    OvixConnectModel* dialog = me.relay->dialog();
    ASSERT_NE(dialog, nullptr);
    // Sixty characters go in and addressCharsMax remain, so the setter itself bounds the field.
    dialog->setServer(std::string(60, 'x'));
    EXPECT_EQ(dialog->server().size(), OvixConnectModel::addressCharsMax);
    dialog->setServer("");
    dialog->connect();
    EXPECT_FALSE(dialog->isClosed()) << "no server, nothing to join";

    dialog->setServer("10.0.0.1");
    dialog->searchProxy();
    EXPECT_EQ(dialog->proxy(), "10.0.0.4");
    // The argument has the form server#proxy:ports. Port 255 is not in the list but is opened with
    // it, which makes three ports out of "3,7".
    dialog->fillFromServerList(dialog->server(), dialog->proxy(), "3,7", false);
    EXPECT_EQ(dialog->argument(), "10.0.0.1#10.0.0.4:3,7");
    dialog->connect();
    EXPECT_EQ(me.relay->dialog(), nullptr);
    ASSERT_NE(me.ovix(), nullptr);
    EXPECT_EQ(me.ovix()->serverAddress, "10.0.0.1");
    EXPECT_EQ(me.ovix()->proxyAddress, "10.0.0.4");
    EXPECT_EQ(me.ovix()->ports().size(), 3u) << "255, 3 and 7";
    settle();
}

TEST_F(RelayDialogTest, SearchProxyWithoutCandidateChangesNothing)
{
    RelayInstance& me = add("me", 2);
    add("plain", 3);
    for (const auto& instance : instances) {
        instance->core.presence().openPort(*instance->core.lan(), 5);
    }
    settle();
    me.core.commands().handleLine(me.lanPort(5)->mainRoom(), "/ovix");
    OvixConnectModel* dialog = me.relay->dialog();
    ASSERT_NE(dialog, nullptr) << "the command without argument opens the dialog";
    // A value set beforehand tells a proxy left alone from one that the search cleared.
    dialog->setProxy("10.9.9.9");
    dialog->searchProxy();
    EXPECT_EQ(dialog->proxy(), "10.9.9.9");
    dialog->cancel();
    EXPECT_EQ(me.relay->dialog(), nullptr);
    EXPECT_EQ(me.ovix(), nullptr);
}

} // namespace
} // namespace veskar::relay::testing
