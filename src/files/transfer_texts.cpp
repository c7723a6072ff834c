#include "files/transfer_texts.h"

#include <array>
#include <cstdio>

namespace veskar::files {

namespace {

constexpr std::uint64_t kiloBytes = 1024;
constexpr std::uint64_t secondsPerMinute = 60;
constexpr std::uint64_t secondsPerHour = 3600;
constexpr std::uint64_t hoursPerDay = 24;

} // namespace

std::string sizeText(std::uint64_t bytes)
{
    std::array<char, 64> text{};
    if (bytes < kiloBytes) {
        std::snprintf(text.data(), text.size(), "%i bytes", static_cast<int>(bytes));
    } else if (bytes < kiloBytes * kiloBytes) {
        std::snprintf(text.data(), text.size(), "%.1f Kb", static_cast<double>(bytes) / kiloBytes);
    } else {
        std::snprintf(text.data(), text.size(), "%.2f Mb",
                      static_cast<double>(bytes) / (kiloBytes * kiloBytes));
    }
    return text.data();
}

std::uint32_t progressPercent(std::uint32_t done, std::uint32_t size)
{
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
