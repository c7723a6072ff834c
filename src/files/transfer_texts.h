#pragma once

#include <cstdint>
#include <string>

namespace veskar::files {

// A size as the file windows show it: "%i bytes", then "%.1f Kb", then "%.2f Mb". Sizes go up to
// 4 GB here, so the count is never taken as a signed 32-bit number.
std::string sizeText(std::uint64_t bytes);
// "12.0 Kb of 48.0 Kb (25%)"; an empty file reads 0%.
std::string progressText(std::uint32_t done, std::uint32_t size);
std::uint32_t progressPercent(std::uint32_t done, std::uint32_t size);
// "1.5 Kb/s".
std::string rateText(std::uint64_t bytesPerSecond);
// "%i hours ", "%i minutes " and "%i seconds", each only when not 0; hours count within the
// current day, so whole days are not shown; all zero is an empty text.
std::string timeLeftText(std::uint64_t seconds);

} // namespace veskar::files
