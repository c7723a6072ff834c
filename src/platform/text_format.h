#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace veskar::platform {

// printf-style formatting into a std::string, for the program's fixed formats ("%02X.%02X.%02X.%02X#%02X",
// "Port %.2i", "%.1f Kb"). GCC checks the arguments against the format. Always formats as the C
// locale does, so a decimal point stays a point under any user locale.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatTextV(const char* format, std::va_list arguments) __attribute__((format(printf, 1, 0)));

// A size of bytes as people read it: "512 bytes", "1.5 kB", "2.86 MB", "4.30 GB" (1 kB = 1000 bytes,
// as the desktop's file manager counts).
std::string byteSizeText(std::uint64_t bytes);

} // namespace veskar::platform
