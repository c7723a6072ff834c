/*
 * Makes the text, buttons, labels and frames that dialogs share. Widgets are created under the
 * given parent, which deletes them by Qt's ownership rules, so callers may keep plain pointers.
 * Labels come back without a place in a layout, while addButton also appends its button to the
 * row.
 */
#include "ui/boxes/dialog_parts.h"

#include "ui/desktop/icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace veskar::ui {

QString literal(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* addButton(QBoxLayout* row, QWidget* parent, std::string_view caption)
{
    // The parent is given outright because the row may not belong to a widget yet, as in
    // MessageBoxWindow, where it joins the layout after its button.
    auto* button = new QPushButton(literal(caption), parent);
    button->setAccessibleName(literal(caption).remove(QLatin1Char('&')));
    row->addWidget(button);
    return button;
}

QLabel* plainLabel(QWidget* parent, const QString& initial)
{
    auto* label = new QLabel(initial, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* centredText(QWidget* parent, const QString& text)
{
    constexpr int textWidthMinPx = 260;
    constexpr int textWidthMaxPx = 460;
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // texts from peers are never markup
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(textWidthMinPx);
    label->setMaximumWidth(textWidthMaxPx);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

ProgramDialog::Frame alertFrame()
{
    return ProgramDialog::Frame{.title = QString::fromLatin1(alertCaption),
                                .captions = ProgramDialog::Close,
                                .taskbarEntry = true,
                                .taskbarCaption = QString::fromLatin1(alertCaption),
                                .image = icon("veskar")};
}

// Without a taskbar entry the taskbar caption stays empty: the Ovix dialog leaves taskbar at false
// and so passes just its title.
ProgramDialog::Frame dialogFrame(const QString& title, unsigned captions, const char* image, bool taskbar)
{
    return ProgramDialog::Frame{.title = title,
                                .captions = captions,
                                .taskbarEntry = taskbar,
                                .taskbarCaption = taskbar ? title : QString(),
                                .image = icon(image)};
}

} // namespace veskar::ui
