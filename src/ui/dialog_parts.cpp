#include "ui/dialog_parts.h"

#include "ui/icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace veskar::ui {

QString literal(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* addButton(QBoxLayout* row, QWidget* parent, std::string_view caption)
{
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

SkinDialog::Frame dialogFrame(const QString& title, unsigned captions, const char* image, bool taskbar)
{
    return SkinDialog::Frame{.title = title,
                             .captions = captions,
                             .taskbarEntry = taskbar,
                             .taskbarCaption = taskbar ? title : QString(),
                             .image = icon(image)};
}

} // namespace veskar::ui
