#pragma once

#include <string>
#include <string_view>

namespace veskar::platform {

// Text from outside (a peer's nick, line, room name, file name) shown to a person. Every control
// character appears as a sign of its own and is never acted on: no terminal, log viewer or window
// clears, retitles, rings or starts a new line because of what a peer sent.
//
// In UTF-8: the C0 controls and DEL become their Unicode control pictures ("␛" for ESC, "␊" for
// LF), the C1 controls and the characters that reorder text (bidirectional overrides and marks)
// the replacement character "�", as does a byte that is not UTF-8.
std::string visibleLine(std::string_view utf8);
// The same for a text of several lines (a message's body): its line ends stay line ends (CR LF
// and LF become LF) and so do its tabs; every other control is shown as visibleLine shows it.
std::string visibleText(std::string_view utf8);
// For a text file read in a terminal (the chat log, UTF-8): the C0 controls and DEL in caret
// notation, "^[" for ESC, "^M" for CR, "^?" for DEL; the C1 controls, the characters that reorder
// text and bytes that are not UTF-8 as "�"; everything else is kept.
std::string caretNotation(std::string_view utf8);

} // namespace veskar::platform
