/*
 * Checks the reader and writer for binary records. Both move a position through a buffer they do
 * not own; a number that does not fit is not written, or is read as zero, and ok() then turns
 * false.
 */
#include "platform/byte_io.h"

#include <array>
#include <gtest/gtest.h>
#include <string_view>

namespace veskar::platform {
namespace {

TEST(ByteIo, LittleEndianFieldsAndBoundsChecks)
{
    std::array<std::uint8_t, 8> bytes{};
    ByteWriter writer(bytes);
    EXPECT_TRUE(writer.u16(0x1234));
    EXPECT_TRUE(writer.u32(0xA1B2C3D4));
    EXPECT_FALSE(writer.u32(1)) << "only two bytes are left";
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[2], 0xD4);
    EXPECT_EQ(bytes[6], 0) << "a failed write changes nothing";

    ByteReader reader(bytes);
    EXPECT_EQ(reader.u16(), 0x1234);
    EXPECT_EQ(reader.u32(), 0xA1B2C3D4u);
    EXPECT_EQ(reader.u32(), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.u32At(6), 0u) << "a field past the end reads as zero";
}

TEST(ByteIo, TextFieldsCutTerminateAndStopAtTheEnd)
{
    std::array<std::uint8_t, 20> bytes{};
    bytes.fill(0xEE);
    ByteWriter writer(bytes);
    EXPECT_TRUE(writer.fixedText("abcdefgh", 4)); // three characters and the NUL
    // A default string_view has a null data pointer; it still takes the full four bytes, so the
    // next field starts at byte 8.
    EXPECT_TRUE(writer.fixedText(std::string_view{}, 4));
    EXPECT_TRUE(writer.cString(std::string_view{}));
    EXPECT_TRUE(writer.cString("xy"));
    ByteReader reader(bytes);
    EXPECT_EQ(reader.fixedText(4), "abc");
    EXPECT_EQ(reader.fixedText(4), "");
    // An empty string is a value here, unlike the nullopt for a missing end.
    EXPECT_EQ(reader.cString(), std::string());
    EXPECT_EQ(reader.cString(), std::string("xy"));
    // The rest is 0xEE with no NUL: a string run without its end is refused.
    EXPECT_EQ(reader.cString(), std::nullopt);
}

} // namespace
} // namespace veskar::platform
