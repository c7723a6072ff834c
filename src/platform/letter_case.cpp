/*
 * Maps a code point to its upper or lower case by testing fixed ranges and shifting by the
 * distance between the two cases. The tests within each function do not overlap, so their order is
 * free. The two functions undo each other except at 0x130, 0x131 and 0x3C2, so a range changed in
 * one must change in the other.
 */
#include "platform/letter_case.h"

namespace veskar::platform {

char32_t simpleUpper(char32_t c)
{
    // 0xF7 is the division sign, sitting among the letters; 0xDF (sharp s) has no single-character
    // capital here and stays as it is.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c == 0x131) {
        return 'I';
    }
    // Capitals are even here and the small letter follows: 0x101 gives 0x100.
    if (((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) &&
        (c & 1) != 0) {
        return c - 1;
    }
    // Parity flips in these runs, capitals being odd: 0x142 gives 0x141.
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1) == 0) {
        return c - 1;
    }
    if (c == 0x192) {
        return 0x191;
    }
    if (c == 0x3AC) {
        return 0x386;
    }
    if (c >= 0x3AD && c <= 0x3AF) {
        return c - 0x25;
    }
    // Final sigma shares its capital with 0x3C3, so lowering that capital gives 0x3C3.
    if (c == 0x3C2) {
        return 0x3A3;
    }
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) {
        return c - 0x20;
    }
    if (c == 0x3CC) {
        return 0x38C;
    }
    if (c >= 0x3CD && c <= 0x3CE) {
        return c - 0x3F;
    }
    if (c >= 0x430 && c <= 0x44F) {
        return c - 0x20;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x490 && c <= 0x4BF)) && (c & 1) != 0) {
        return c - 1;
    }
    return c;
}

char32_t simpleLower(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    if (c == 0x130) {
        return 'i';
    }
    if (((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) &&
        (c & 1) == 0) {
        return c + 1;
    }
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1) != 0) {
        return c + 1;
    }
    if (c == 0x191) {
        return 0x192;
    }
    if (c == 0x386) {
        return 0x3AC;
    }
    if (c >= 0x388 && c <= 0x38A) {
        return c + 0x25;
    }
    if (c == 0x38C) {
        return 0x3CC;
    }
    if (c >= 0x38E && c <= 0x38F) {
        return c + 0x3F;
    }
    // 0x3A2 is unassigned, the counterpart of final sigma's place in the small letters.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) {
        return c + 0x20;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    // This row lies 0x50 from its small letters, not 0x20: 0x401 gives 0x451.
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x490 && c <= 0x4BF)) && (c & 1) == 0) {
        return c + 1;
    }
    return c;
}

} // namespace veskar::platform
