/*
 * Pins the exact wording of the time left, progress and rate texts of a file transfer by comparing
 * each result with a literal string.
 */
#include "files/transfer_texts.h"

#include <gtest/gtest.h>

namespace veskar::files {
namespace {

TEST(TransferTexts, TimeLeftShowsHoursMinutesSecondsOnlyWhenNotZero)
{
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // A part that is zero is left out with its unit, yet hours and minutes keep their trailing
    // space: 3600 gives "1 hours " with nothing after it.
    const Case cases[] = {
        {0, ""},
        {1, "1 seconds"},
        {60, "1 minutes "},
        {3600, "1 hours "},
        {3661, "1 hours 1 minutes 1 seconds"},
        {86400 + 3661, "1 hours 1 minutes 1 seconds"}, // whole days are not shown
        {86400, ""},
        {2 * 3600 + 5, "2 hours 5 seconds"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeLeftText(c.seconds), c.text) << c.seconds;
    }
}

TEST(TransferTexts, ProgressAndRateUseTheSizeFormat)
{
    EXPECT_EQ(progressText(12000, 48000), "12.0 kB of 48.0 kB (25%)");
    // A total of zero has to give 0%, without a division by that total.
    EXPECT_EQ(progressText(0, 0), "0 bytes of 0 bytes (0%)");
    EXPECT_EQ(progressText(999, 1000000), "999 bytes of 1.00 MB (0%)");
    // Sizes above 2 GB are not read as negative numbers.
    EXPECT_EQ(progressText(0xFFFFFFFFu, 0xFFFFFFFFu), "4.29 GB of 4.29 GB (100%)");
    EXPECT_EQ(rateText(1536), "1.5 kB/s");
    EXPECT_EQ(rateText(19230000), "19.23 MB/s");
    EXPECT_EQ(rateText(0), "0 bytes/s");
}

} // namespace
} // namespace veskar::files
