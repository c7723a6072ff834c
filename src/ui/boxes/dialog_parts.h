#pragma once

#include "ui/boxes/dialog_parts.h"
#include "ui/widgets/program_dialog.h"

#include <QString>
#include <string_view>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Small pieces every dialog on a model is built from.
namespace veskar::ui {

inline constexpr const char* alertCaption = "Veskar alert";

// A program text (ASCII, in the source) as Qt text.
QString literal(std::string_view text);
// A push button with the caption as it stands ("&Ok") and its accessible name without the '&'.
QPushButton* addButton(QBoxLayout* row, QWidget* parent, std::string_view caption);
// A label that shows its text as it is, never as markup.
QLabel* plainLabel(QWidget* parent, const QString& initial = {});
// The text of a box: centred, wrapped, selectable, never markup.
QLabel* centredText(QWidget* parent, const QString& text);
// The frame of the program's boxes: "Veskar alert", a window of its own.
ProgramDialog::Frame alertFrame();
// The frame of a dialog: its title, caption buttons and image; taskbar: a window of its own.
ProgramDialog::Frame dialogFrame(const QString& title, unsigned captions, const char* image,
                                 bool taskbar = false);

} // namespace veskar::ui
