#include "core/wire_text.h"

#include "platform/code_page.h"

namespace veskar::core {

// Fixes the code page for comparing names as Windows-1252.
bool sameName(std::string_view a, std::string_view b)
{
    return platform::CodePage::windows1252().equalNoCase(a, b);
}

} // namespace veskar::core
