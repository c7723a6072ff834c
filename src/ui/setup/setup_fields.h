#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace veskar::app {
class Program;
}
namespace veskar::platform {
class TextEncoding;
}

// The setup sheet's fields, each bound to the working copy it edits: what a field shows is read
// from it when the page is built, and every change goes back into it at once.
namespace veskar::ui::setupfields {

QCheckBox* checkBox(QWidget* parent, std::string_view text, bool& value, QBoxLayout* into);

// What an edit's limit counts: bytes as the LAN sends the text (what travels to peers); a path
// of this machine counts its bytes of UTF-8.
const platform::TextEncoding& lanEncoding(const app::Program& program);
// An edit of one line that stops at bytesMax bytes as the measure sends its text.
QLineEdit* lineEdit(QWidget* parent, std::string_view name, std::string& value, std::size_t bytesMax,
                    const platform::TextEncoding& measure);
// An edit of several lines that never holds more than bytesMax bytes as the measure sends them.
QPlainTextEdit* longEdit(QWidget* parent, std::string_view name, std::string& value, std::size_t bytesMax,
                         const platform::TextEncoding& measure);

// A label; the one of an edit stays on one line beside it.
enum class Wrap { Lines, None };
QLabel* label(QWidget* parent, std::string_view text, Wrap wrap = Wrap::Lines);

// A text encoding to choose: the ones offered, with what each is for, and the one chosen now.
QComboBox* encodingChoice(QWidget* parent, std::string_view name, std::string& value);

} // namespace veskar::ui::setupfields
