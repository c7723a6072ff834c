/*
 * Builds the setup sheet's input widgets and ties each one to a caller's variable by reference. A
 * field takes its initial value before its change signal is connected, so building a page writes
 * nothing back. From then on a lambda stores every user change straight into the variable. The
 * variable, and for the edits the measure too, must therefore outlive the widget.
 */
#include "ui/setup/setup_fields.h"

#include "app/encoding_setting.h"
#include "app/program.h"
#include "core/network.h"
#include "platform/text_encoding.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/wire_length_validator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace veskar::ui::setupfields {

namespace {

constexpr int editWidthMinPx = 220;
constexpr int longEditHeightPx = 52;

} // namespace

QCheckBox* checkBox(QWidget* parent, std::string_view text, bool& value, QBoxLayout* into)
{
    auto* box = new QCheckBox(literal(text), parent);
    box->setAccessibleName(literal(text));
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::toggled, parent, [&value](bool on) { value = on; });
    into->addWidget(box);
    return box;
}

const platform::TextEncoding& lanEncoding(const app::Program& program)
{
    const core::Network* lan = program.lan();
    // With no LAN network there is nothing to ask, so Windows-1252 stands in as the measure.
    return lan ? lan->encoding() : platform::TextEncoding::windows1252();
}

QLineEdit* lineEdit(QWidget* parent, std::string_view name, std::string& value, std::size_t bytesMax,
                    const platform::TextEncoding& measure)
{
    auto* edit = new QLineEdit(shownText(value), parent);
    edit->setAccessibleName(literal(name));
    edit->setValidator(new WireLengthValidator(
        [&measure]() -> const platform::TextEncoding& { return measure; }, bytesMax, edit));
    edit->setMinimumWidth(editWidthMinPx);
    // textEdited is emitted for the user's typing but not for setText(), so text set from code
    // does not reach value through this connection.
    QObject::connect(edit, &QLineEdit::textEdited, parent,
                     [&value](const QString& text) { value = typedText(text); });
    return edit;
}

QPlainTextEdit* longEdit(QWidget* parent, std::string_view name, std::string& value, std::size_t bytesMax,
                         const platform::TextEncoding& measure)
{
    auto* edit = new QPlainTextEdit(shownText(value), parent);
    edit->setAccessibleName(literal(name));
    edit->setFixedHeight(longEditHeightPx);
    edit->setTabChangesFocus(true);
    // QPlainTextEdit takes no validator, so the limit is applied after the change: with bytesMax
    // 4, a fifth one-byte letter is accepted by the widget and then cut off again here.
    QObject::connect(edit, &QPlainTextEdit::textChanged, parent, [edit, &value, bytesMax, &measure] {
        std::string text = typedText(edit->toPlainText());
        if (measure.wireBytes(text) > bytesMax) {
            text = std::string(measure.fitting(text, bytesMax));
            // setPlainText() emits textChanged, which would enter this lambda again from within
            // itself. It also puts the cursor at the start, hence the move to the end.
            const QSignalBlocker quiet(edit);
            edit->setPlainText(QString::fromStdString(text));
            edit->moveCursor(QTextCursor::End);
        }
        value = text;
    });
    return edit;
}

QLabel* label(QWidget* parent, std::string_view text, Wrap wrap)
{
    QLabel* shown = plainLabel(parent, literal(text));
    shown->setAccessibleName(literal(text));
    shown->setWordWrap(wrap == Wrap::Lines);
    return shown;
}

QComboBox* encodingChoice(QWidget* parent, std::string_view name, std::string& value)
{
    auto* choice = new QComboBox(parent);
    choice->setAccessibleName(literal(name));
    for (const std::string& encoding : app::encodingChoices(value)) {
        choice->addItem(QString::fromStdString(app::encodingCaption(encoding)),
                        QString::fromStdString(encoding));
        // The item just added is the last one, so its index is count() - 1. If no item matches,
        // the box stays on its first item and value keeps its text until the user chooses.
        if (encoding == value) {
            choice->setCurrentIndex(choice->count() - 1);
        }
    }
    QObject::connect(choice, &QComboBox::currentIndexChanged, parent, [choice, &value](int index) {
        value = choice->itemData(index).toString().toStdString();
    });
    return choice;
}

} // namespace veskar::ui::setupfields
