/*
 * Draws a picture button by hand and adds a pop-up menu to Qt's ordinary button behaviour. Mouse
 * events set the hover, down and menu-open state, and paintEvent() turns that state into a frame,
 * a one-pixel shift and an icon mode. Label and key changes go through refreshNames(), which keeps
 * the accessible name and the tooltip in step. Without a menu, clicks are left to QAbstractButton.
 */
#include "ui/widgets/image_button.h"

#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace veskar::ui {

namespace {

constexpr int verticalLabelGapPx = 4;
constexpr int framePx = 1;

} // namespace

ImageButton::ImageButton(const QIcon& image, const QString& label, Label labelStyle, QWidget* parent)
    : QAbstractButton(parent), m_image(image), m_label(label), m_labelStyle(labelStyle)
{
    refreshNames();
    // Reached by Tab, not taken by a click: a click leaves the keyboard where the user types.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the button when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

// Rebuilds both names from the label without its "&" marks. The button's own shortcut wins over
// the action's key: "&Save" with Ctrl+S gives the tooltip "Save (Ctrl+S)", and with no key just
// "Save".
void ImageButton::refreshNames()
{
    setAccessibleName(QString(m_label).remove(QLatin1Char('&')));
    const QKeySequence key = shortcut().isEmpty() ? m_actionKey : shortcut();
    setToolTip(key.isEmpty()
                   ? accessibleName()
                   : QStringLiteral("%1 (%2)").arg(accessibleName(), key.toString(QKeySequence::NativeText)));
}

void ImageButton::setKey(const QKeySequence& key)
{
    // The shortcut must be set first, because refreshNames() reads it back for the tooltip.
    setShortcut(key);
    refreshNames();
}

void ImageButton::showKey(const QKeySequence& key)
{
    m_actionKey = key;
    refreshNames();
}

void ImageButton::setImage(const QIcon& image)
{
    m_image = image;
    update();
}

void ImageButton::setLabel(const QString& label)
{
    m_label = label;
    refreshNames();
    update();
}

void ImageButton::setPopupMenu(QMenu* menu)
{
    m_menu = menu;
    if (menu != nullptr) {
        // popup() returns at once, so the menu's closing is what ends the pressed look. The menu
        // is not owned here; the QPointer turns null if it is deleted.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            m_menuOpen = false;
            setDown(false);
            update();
        });
    }
}

void ImageButton::resetLook()
{
    setDown(false);
    // With the hover cleared, the raised frame stays off until the mouse enters again.
    m_hover = false;
    update();
}

// The margins here match the offsets in paintEvent(), so change them together. With a 24-pixel
// image and a 40-pixel text, Vertical gives 36 by 82, Beside gives 80 by 32, and no label gives 30
// by 30.
QSize ImageButton::sizeHint() const
{
    if (m_labelStyle == Label::Vertical) {
        const int textLength = fontMetrics().horizontalAdvance(QString(m_label).remove(QLatin1Char('&')));
        return {m_imagePx + 12, m_imagePx + verticalLabelGapPx + textLength + 14};
    }
    if (m_labelStyle == Label::Beside) {
        const int textLength = fontMetrics().horizontalAdvance(QString(m_label).remove(QLatin1Char('&')));
        return {m_imagePx + textLength + 16, m_imagePx + 8};
    }
    return {m_imagePx + 6, m_imagePx + 6};
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    // A button that is disabled when the mouse enters does not count as hovered, even if it is
    // enabled before the mouse leaves.
    m_hover = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    // With a menu, a left press never reaches the base class, so its release sends no click. Other
    // buttons, and a disabled button, take the usual path.
    if (m_menu != nullptr && event->button() == Qt::LeftButton && isEnabled()) {
        setDown(true);
        m_menuOpen = true;
        m_menu->popup(mapToGlobal(rect().bottomLeft()));
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown() || m_menuOpen || isChecked();
    const QRect area = rect();
    const QPalette& colours = palette();
    if (isEnabled() && (m_hover || pressed) && m_raised) {
        const QColor light = colours.color(QPalette::Light);
        const QColor dark = colours.color(QPalette::Dark);
        // Swapping light and dark makes the same four lines look sunken instead of raised.
        const QColor topLeft = pressed ? dark : light;
        const QColor bottomRight = pressed ? light : dark;
        painter.setPen(topLeft);
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomRight());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    const int shift = pressed ? framePx : 0;
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : (m_hover ? QIcon::Active : QIcon::Normal);
    const QString text = QString(m_label).remove(QLatin1Char('&'));
    if (m_labelStyle == Label::Vertical) {
        const QRect image((area.width() - m_imagePx) / 2 + shift, 4 + shift, m_imagePx, m_imagePx);
        m_image.paint(&painter, image, Qt::AlignCenter, mode);
        painter.save();
        painter.setPen(
            colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // Written bottom to top, like a spine label.
        painter.translate(area.width() / 2 + shift, area.height() - 6 + shift);
        // From here x runs up the button, starting 6 pixels above its bottom edge. In a button 82
        // high with a 24-pixel image, image.bottom() is 27, which leaves 82 - 27 - 4 - 6 = 45
        // pixels for the text.
        painter.rotate(-90);
        const int textHeight = fontMetrics().height();
        painter.drawText(
            QRect(0, -textHeight / 2, area.height() - image.bottom() - verticalLabelGapPx - 6, textHeight),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        return;
    }
    if (m_labelStyle == Label::Beside) {
        const QRect image(5 + shift, (area.height() - m_imagePx) / 2 + shift, m_imagePx, m_imagePx);
        m_image.paint(&painter, image, Qt::AlignCenter, mode);
        painter.setPen(
            colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(image.right() + 5, shift, area.width() - image.right() - 8, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    // The image shrinks to keep 2 pixels free on each side: a 24-pixel image in a 26 by 25 button
    // is drawn at 21.
    const int side = std::min({m_imagePx, area.width() - 4, area.height() - 4});
    const QRect image((area.width() - side) / 2 + shift, (area.height() - side) / 2 + shift, side, side);
    m_image.paint(&painter, image, Qt::AlignCenter, mode);
}

} // namespace veskar::ui
