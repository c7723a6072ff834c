/*
 * Paints a strip whose colours follow the window's active state and keeps a column of small
 * buttons at its top. Each paint draws either the label text, turned to read upwards, or the label
 * image when that text is empty.
 */
#include "ui/widgets/caption_strip.h"

#include "ui/desktop/icons.h"
#include "ui/widgets/image_button.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace veskar::ui {

CaptionStrip::CaptionStrip(const QString& labelImage, QWidget* parent)
    : QWidget(parent), m_labelImage(labelImage)
{
    setAccessibleName(QStringLiteral("Caption"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 0, 0);
    layout->setSpacing(2);
    m_buttons = layout;
    layout->addStretch(1);
}

void CaptionStrip::addButton(ImageButton* button)
{
    button->setFixedSize(buttonWidthPx, buttonHeightPx);
    button->setImageSize(16);
    // The constructor's stretch stays the last item, so a new button goes just before it: with one
    // button present the count is 2 and the index 1.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
}

void CaptionStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(rect(), palette().color(group, active ? QPalette::Highlight : QPalette::Mid));
    if (!m_labelText.isEmpty()) {
        painter.save();
        painter.setPen(palette().color(group, active ? QPalette::HighlightedText : QPalette::WindowText));
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        // After the turn, letters extend left from the baseline, so half the ascent moves it right
        // of the centre: width 27 and ascent 12 give x = 13 + 6 - 1 = 18.
        painter.translate(width() / 2 + painter.fontMetrics().ascent() / 2 - 1, height() - 10);
        painter.rotate(-90);
        painter.drawText(0, 0, m_labelText);
        painter.restore();
        return;
    }
    const QIcon label = icon(m_labelImage.toStdString());
    // A third of the strip's height, at most 90: 150 gives 50, 300 gives 90.
    const int labelHeight = std::min(90, height() / 3);
    label.paint(&painter, QRect(3, height() - labelHeight - 10, width() - 6, labelHeight));
}

void CaptionStrip::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu != nullptr && event->pos().x() >= width() - menuEdgePx) {
        m_menu->popup(event->globalPos());
    }
}

} // namespace veskar::ui
