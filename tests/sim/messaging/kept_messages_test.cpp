/*
 * Received messages are kept in a file in the user's data folder, so that the list is there again
 * after a restart. The fixture tests send to bob, replace his program with a new one on the same
 * host and look at what it lists, also when the file is damaged or cannot be read. The last test
 * checks the encoding alone, without any instance. bob must be the second instance added, since
 * the restart works on that position.
 */
#include "messaging/received_messages_file.h"
#include "messaging_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace veskar::messaging::testing {
namespace {

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct KeptMessagesTest : MessagingFixture {
    // bob's program ends and starts again on the same machine.
    Instance& restartBob()
    {
        sim::SimHost& host = instances[1]->host;
        // The order matters: the ports are left first, the leave packets travel, and the old
        // program is destroyed before the new one starts on its host. Any earlier reference to
        // bob, or to something he owns, is invalid after this.
        instances[1]->core.shutdown();
        exchange();
        instances[1].reset();
        instances[1] = std::make_unique<Instance>(host);
        return *instances[1];
    }
    std::string keptPath(Instance& who)
    {
        return who.host.info().dataDir() + "/" + std::string(keptMessagesFile::fileName);
    }
};

TEST_F(KeptMessagesTest, ReceivedMessagesAreListedAgainAfterARestart)
{
    Instance& ann = add("ann", 1);
    add("bob", 2);
    meet({&ann, instances[1].get()});
    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "lunch", "at noon?", false);
    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "", "second", false);
    exchange();
    ASSERT_EQ(instances[1]->window().messages().size(), 2u);
    const std::string path = keptPath(*instances[1]);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // No port is opened on the new instance, so all that it lists comes from the file.
    Instance& bob = restartBob();
    const auto& kept = bob.window().messages();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].senderNick, "ann");
    EXPECT_EQ(kept[0].senderWorkstation, "PC1");
    EXPECT_EQ(kept[0].subject, "lunch");
    EXPECT_EQ(kept[0].messageText, "at noon?");
    EXPECT_EQ(kept[0].arrivalText, "01/02/24 10:00:00");
    EXPECT_EQ(kept[0].portDescription, "Port 05 @ LAN");
    EXPECT_EQ(kept[1].subject, "No subject");
    EXPECT_EQ(kept[0].sender, 0u) << "nobody is present before being seen again";
    EXPECT_EQ(bob.frontend.messagesIcon, std::vector<bool>{true});

    // Deleting is kept too.
    bob.window().select(0);
    bob.window().deleteMessage();
    EXPECT_EQ(restartBob().window().messages().size(), 1u);
}

// The file is the user's: a damaged one is set aside with a word to the user, one that cannot be
// read at all is never written over.
TEST_F(KeptMessagesTest, ADamagedFileIsSetAsideAndAnUnreadableOneLeftAlone)
{
    Instance& ann = add("ann", 1);
    add("bob", 2);
    const std::string path = keptPath(*instances[1]);
    // The data folder may not exist before the program has written anything.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The signature and the format byte are right and the rest is not, so the file is recognised
    // and then fails. The escape ends at \x01 because g is not a hexadecimal digit.
    std::ofstream(path, std::ios::binary) << "VSKM\x01garbage";

    Instance& bob = restartBob();
    ASSERT_EQ(bob.frontend.boxes.size(), 1u);
    EXPECT_EQ(bob.frontend.boxes[0], std::string(MessagesModel::setAsideText) + path + ".damaged.");
    EXPECT_EQ(readAll(path + ".damaged"), "VSKM\x01garbage");
    meet({&ann, &bob});
    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "new", "text", false);
    exchange();
    // Setting the damaged file aside freed its name, so the new message was saved in a fresh file.
    EXPECT_EQ(restartBob().window().messages().size(), 1u);

    std::filesystem::remove(path);
    // A folder under the file's name cannot be read as a file. The program must then start with an
    // empty list, still show what arrives, and leave the folder as it is.
    std::filesystem::create_directory(path);
    Instance& again = restartBob();
    EXPECT_TRUE(again.window().messages().empty());
    meet({&ann, &again});
    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "one more", "text", false);
    exchange();
    EXPECT_EQ(again.window().messages().size(), 1u) << "shown for this run";
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The file format as a table: what decodes, and what is damage.
TEST(KeptMessagesFile, RoundTripsAndRefusesWhatIsNotWhole)
{
    // The second entry tries the edges: empty fields, a zero time and a text of 3000 characters.
    const std::vector<KeptMessage> messages = {
        {"ann", "PC1", "Port 05 @ LAN", "lunch", "at noon?", "01/02/24 10:00:00", 1704189600},
        {"", "", "", "", std::string(3000, 'x'), "", 0},
    };
    const std::vector<std::uint8_t> bytes = encodeKeptMessages(messages);
    EXPECT_EQ(decodeKeptMessages(bytes), messages);
    // Without messages there is only the header: four bytes of signature, one for the format and
    // four for the count.
    const std::vector<std::uint8_t> empty = {'V', 'S', 'K', 'M', 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(encodeKeptMessages({}), empty);

    // One byte of a sound file is changed in a copy, so a refusal can come only from that byte.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } damaged[] = {
        {"nothing", {}},
        {"another signature", changed(0, 'X')},
        {"another format", changed(4, 0x02)},
        {"a count past the limit", changed(8, 0xFF)},
        {"a text length past its limit", changed(20, 0x7F)},
        {"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"bytes left over",
         [&] {
             // A single extra byte is damage too: the messages must use up the data exactly.
             std::vector<std::uint8_t> longer = bytes;
             longer.push_back(0);
             return longer;
         }()},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        EXPECT_FALSE(decodeKeptMessages(d.bytes).has_value());
    }
}

} // namespace
} // namespace veskar::messaging::testing
