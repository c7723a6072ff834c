#pragma once

#include <cstdint>
#include <string>

namespace veskar::files {

// Said in the port's chat on both sides when a file has crossed, before its name.
inline constexpr const char* transferCompletedText = "File transfer completed: ";

// A size as the file windows show it: "512 bytes", "1.5 kB", "2.86 MB", "4.30 GB".
std::string sizeText(std::uint64_t bytes);
// "12.0 kB of 48.0 kB (25%)"; an empty file reads 0%.
std::string progressText(std::uint32_t done, std::uint32_t size);
std::uint32_t progressPercent(std::uint32_t done, std::uint32_t size);
// "1.5 kB/s".
std::string rateText(std::uint64_t bytesPerSecond);
// "%i hours ", "%i minutes " and "%i seconds", each only when not 0; hours count within the
// current day, so whole days are not shown; all zero is an empty text.
std::string timeLeftText(std::uint64_t seconds);

} // namespace veskar::files
