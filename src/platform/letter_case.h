#pragma once

namespace veskar::platform {

// Simple (one character to one character) case mappings of the scripts the single-byte code pages
// carry: Latin, Greek, Cyrillic. Other characters are their own case. Deliberately independent of
// the process locale, so two machines compare names alike.
char32_t simpleUpper(char32_t c);
char32_t simpleLower(char32_t c);

} // namespace veskar::platform
