/*
 * Switches a list between a drop-down and a floating window. The stored dropDown option is the
 * only record of the mode: floating() reads it, and toggle and tearOff change it, lay the children
 * out again and announce the change. The mouse handlers turn a drag on the margin into a tear-off,
 * while the move and resize handlers write the geometry back into the options object shared with
 * the caller.
 */
#include "ui/lists/list_window.h"

#include "app/help_places.h"
#include "ui/desktop/icons.h"
#include "ui/lists/network_view.h"
#include "ui/widgets/caption_strip.h"
#include "ui/widgets/help_place.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/stay_on_top.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace veskar::ui {

namespace {

constexpr int dropDownWidthMinPx = 180;
// The drop-down minimum plus the 33-pixel caption, so the tree is 168 pixels wide at either
// minimum: 180 - 12, or 213 - 33 - 12.
constexpr int floatingWidthMinPx = 213;
constexpr int heightMinPx = 180;

QRect screenArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Edges are computed as left plus width because QRect::right() is one pixel less. On a screen 1024
// wide, a button at 900 with width 60 puts a 200-pixel list at 960; that would end at 1160, so it
// goes to 900 - 200 = 700 instead.
QRect dropDownRect(const QRect& button, const QSize& size, const QRect& screen)
{
    QPoint topLeft(button.left() + button.width(), button.top());
    if (topLeft.x() + size.width() > screen.left() + screen.width()) {
        topLeft.setX(button.left() - size.width());
    }
    if (topLeft.y() + size.height() > screen.top() + screen.height()) {
        topLeft.setY(button.top() + button.height() - size.height());
    }
    return {topLeft, size};
}

ListWindow::ListWindow(NetworkView* tree, const QString& label, core::ListOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_tree(tree), m_options(options)
{
    setHelpPlace(*this, app::help::lists);
    setWindowTitle(label);
    setAccessibleName(label);
    tree->setParent(this);
    m_caption = new CaptionStrip(QStringLiteral("veskar-logo-vertical"), this);
    m_caption->setLabelText(label);
    auto* close =
        new ImageButton(icon("veskar-close"), QStringLiteral("Close"), ImageButton::Label::None, m_caption);
    m_pin = new ImageButton(icon(options.alwaysOnTop != 0 ? "veskar-pin-on" : "veskar-pin-off"),
                            QStringLiteral("Always on top"), ImageButton::Label::None, m_caption);
    m_caption->addButton(close);
    m_caption->addButton(m_pin);
    connect(close, &QAbstractButton::clicked, this, [this] { toggle({}); });
    connect(m_pin, &QAbstractButton::clicked, this, [this] { setAlwaysOnTop(m_options.alwaysOnTop == 0); });
    resize(std::max(m_options.width, dropDownWidthMinPx), std::max(m_options.height, heightMinPx));
    if (floating()) {
        move(m_options.floatingX, m_options.floatingY);
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, m_options.alwaysOnTop != 0);
    layoutChildren();
}

void ListWindow::layoutChildren()
{
    const int captionWidth = floating() ? captionWidthPx : 0;
    m_caption->setVisible(floating());
    m_tree->setGeometry(marginPx, marginPx, width() - 2 * marginPx - captionWidth, height() - 2 * marginPx);
    m_caption->setGeometry(width() - captionWidth, 0, captionWidth, height());
    setMinimumSize(floating() ? floatingWidthMinPx : dropDownWidthMinPx, heightMinPx);
}

void ListWindow::toggle(const QRect& buttonOnScreen)
{
    if (floating()) {
        hide();
        m_options.dropDown = 1;
        layoutChildren();
        emit floatingChanged(false);
        return;
    }
    if (isVisible()) {
        hide();
        return;
    }
    if (!buttonOnScreen.isNull()) {
        setGeometry(dropDownRect(buttonOnScreen, size(), screenArea()));
    }
    // The window has to be activated as well as shown, since a drop-down is closed by the later
    // loss of that activation in changeEvent.
    show();
    raise();
    activateWindow();
}

void ListWindow::tearOff()
{
    if (floating()) {
        return;
    }
    // The mode must change before layoutChildren, which reads it to make room for the caption. The
    // position is stored by hand because moveEvent ignores moves made as a drop-down.
    m_options.dropDown = 0;
    layoutChildren();
    m_options.floatingX = x();
    m_options.floatingY = y();
    emit floatingChanged(true);
}

void ListWindow::setAlwaysOnTop(bool on)
{
    m_options.alwaysOnTop = on ? 1 : 0;
    setStaysOnTop(*this, on);
    m_pin->setImage(icon(on ? "veskar-pin-on" : "veskar-pin-off"));
}

void ListWindow::changeEvent(QEvent* event)
{
    // A drop-down list hides as soon as it loses activation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !floating() && isVisible() &&
        !m_pressed) {
        // A held mouse button suppresses this, so losing activation in the middle of a drag does
        // not close the list before it tears off.
        hide();
    }
    QWidget::changeEvent(event);
}

void ListWindow::moveEvent(QMoveEvent* event)
{
    if (floating()) {
        m_options.floatingX = x();
        m_options.floatingY = y();
    }
    QWidget::moveEvent(event);
}

void ListWindow::resizeEvent(QResizeEvent*)
{
    m_options.width = width() - (floating() ? captionWidthPx : 0);
    m_options.height = height();
    layoutChildren();
}

void ListWindow::mousePressEvent(QMouseEvent* event)
{
    // A press on the margin (outside the tree) starts tearing a drop-down list off.
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->globalPosition().toPoint() - pos();
    }
}

void ListWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        return;
    }
    const QPoint wanted = event->globalPosition().toPoint() - m_pressAt;
    // The distance is the sum of both axes: a drag of 5 across and 3 down reaches 8 and tears off,
    // 4 and 3 does not. The window then moves within the same event.
    if (!floating() && (wanted - pos()).manhattanLength() >= tearOffDistancePx) {
        tearOff();
    }
    if (floating()) {
        move(wanted);
    }
}

void ListWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

} // namespace veskar::ui
