/*
 * Formats byte counts, progress, rates and remaining time as display text; the size wording comes
 * from the platform helper, so progress and rate read alike.
 */
#include "files/transfer_texts.h"

#include "platform/text_format.h"

#include <array>
#include <cstdio>

namespace veskar::files {

namespace {

constexpr std::uint64_t secondsPerMinute = 60;
constexpr std::uint64_t secondsPerHour = 3600;
constexpr std::uint64_t hoursPerDay = 24;

} // namespace

std::string sizeText(std::uint64_t bytes)
{
    return platform::byteSizeText(bytes);
}

std::uint32_t progressPercent(std::uint32_t done, std::uint32_t size)
{
    // Widened before multiplying, since 50,000,000 * 100 no longer fits 32 bits. The division
    // rounds down: 999 of 1000 gives 99, and 100 needs done to reach size.
    return size == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{done} * 100 / size);
}

std::string progressText(std::uint32_t done, std::uint32_t size)
{
    return sizeText(done) + " of " + sizeText(size) + " (" + std::to_string(progressPercent(done, size)) +
           "%)";
}

std::string rateText(std::uint64_t bytesPerSecond)
{
    return sizeText(bytesPerSecond) + "/s";
}

std::string timeLeftText(std::uint64_t seconds)
{
    // For 90061 seconds this is 25 % 24 = 1, with 1 minute and 1 second left over.
    const std::uint64_t hours = seconds / secondsPerHour % hoursPerDay;
    const std::uint64_t minutes = seconds / secondsPerMinute % secondsPerMinute;
    const std::uint64_t rest = seconds % secondsPerMinute;
    std::string text;
    if (hours != 0) {
        text += std::to_string(hours) + " hours ";
    }
    if (minutes != 0) {
        text += std::to_string(minutes) + " minutes ";
    }
    if (rest != 0) {
        text += std::to_string(rest) + " seconds";
    }
    return text;
}

} // namespace veskar::files
