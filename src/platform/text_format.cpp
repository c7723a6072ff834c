#include "platform/text_format.h"

#include <cstdio>
#include <locale.h>

namespace veskar::platform {

std::string formatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string result = formatTextV(format, arguments);
    va_end(arguments);
    return result;
}

namespace {

// The program's formats are those of the C locale ("12.0 Kb"), whatever locale a front-end
// toolkit switched the process to. uselocale changes only this thread, and only for a moment.
class CLocaleScope {
public:
    CLocaleScope()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale != static_cast<locale_t>(nullptr)) {
            m_previous = uselocale(cLocale);
        }
    }
    ~CLocaleScope()
    {
        if (m_previous != static_cast<locale_t>(nullptr)) {
            uselocale(m_previous);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

} // namespace

std::string formatTextV(const char* format, std::va_list arguments)
{
    if (format == nullptr) {
        return {};
    }
    const CLocaleScope cLocale;
    std::va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, arguments);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

std::string byteSizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t bytesPerKilo = 1000;
    constexpr double kilo = 1000.0;
    if (bytes < bytesPerKilo) {
        return formatText("%llu bytes", static_cast<unsigned long long>(bytes));
    }
    // A unit is used while its figure, rounded as shown, stays below 1000.
    constexpr double kbShownMax = 999.95;
    constexpr double mbShownMax = 999.995;
    const double kb = static_cast<double>(bytes) / kilo;
    if (kb < kbShownMax) {
        return formatText("%.1f kB", kb);
    }
    if (kb / kilo < mbShownMax) {
        return formatText("%.2f MB", kb / kilo);
    }
    return formatText("%.2f GB", kb / kilo / kilo);
}

} // namespace veskar::platform
