/*
 * Keeps, draws and scrolls a row of tabs and turns mouse and key input into selection changes. Tab
 * widths are cached, while positions are worked out anew on each request by adding widths from
 * m_first, the leftmost tab drawn; painting, hit testing and scrolling all rest on that sum.
 * m_selected, m_hover and m_pressed are indices with -1 for none, so removing a tab must correct
 * them. Whatever changes the tabs, their widths or m_first must also call updateScrollButtons().
 * Owners follow along through tabSelected and tabRemoved, and screen readers through accessibility
 * events.
 */
#include "ui/widgets/tab_row.h"

#include "ui/desktop/icons.h"
#include "ui/widgets/image_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace veskar::ui {

namespace {

constexpr int scrollButtonWidthPx = 11;
constexpr int scrollButtonHeightPx = 16;

} // namespace

TabRow::TabRow(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Networks"));
    // Without tracking, move events arrive only while a button is held and the hover colour would
    // not follow the pointer.
    setMouseTracking(true);
    // Tab reaches the row; the arrows then move between networks.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_left = new ImageButton(icon("veskar-scroll-left"), QStringLiteral("Scroll tabs left"),
                             ImageButton::Label::None, this);
    m_right = new ImageButton(icon("veskar-scroll-right"), QStringLiteral("Scroll tabs right"),
                              ImageButton::Label::None, this);
    for (ImageButton* button : {m_left, m_right}) {
        button->setImageSize(scrollButtonHeightPx - 2);
        button->setFixedSize(scrollButtonWidthPx + 2, scrollButtonHeightPx);
        button->setEnabled(false);
    }
    connect(m_left, &QAbstractButton::clicked, this, &TabRow::scrollLeft);
    connect(m_right, &QAbstractButton::clicked, this, &TabRow::scrollRight);
}

QSize TabRow::sizeHint() const
{
    return {400, rowHeightPx};
}

QSize TabRow::minimumSizeHint() const
{
    return {scrollAreaPx + 40, rowHeightPx};
}

// A text 50 pixels wide in bold gives 50 + 8 + 20 = 78. Painting starts the text 22 pixels in,
// which leaves it 56.
int TabRow::measure(const Tab& tab) const
{
    // Measured in the bold face the selected tab is drawn in, so selecting a tab moves nothing.
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(tab.text) + iconPx / 2 + tabPaddingPx;
}

// The new tab is not selected, even when it is the first. Values serve as keys and should be
// unique: nothing checks this, and indexOf() finds only the first match.
bool TabRow::addTab(const QString& text, const QIcon& image, std::uint64_t value)
{
    if (count() >= tabsMax) {
        return false;
    }
    Tab tab{text, image, value, 0};
    tab.width = measure(tab);
    m_tabs.push_back(std::move(tab));
    updateScrollButtons();
    update();
    announceTabs();
    return true;
}

int TabRow::indexOf(std::uint64_t value) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].value == value) {
            return i;
        }
    }
    return -1;
}

void TabRow::removeTab(std::uint64_t value)
{
    const int index = indexOf(value);
    if (index < 0) {
        return;
    }
    // Sent while the tab is still in the row, so slots can look it up. They must not remove tabs
    // themselves, because index was found beforehand and is used again below.
    emit tabRemoved(value);
    m_tabs.erase(m_tabs.begin() + index);
    // Later tabs have moved down one place, so the old hover and press indices may mean other
    // tabs. Clearing m_pressed also keeps a pending release from selecting anything.
    m_hover = -1;
    m_pressed = -1;
    // With three tabs and m_first at 2, removing one brings it to 1. The inner max keeps the upper
    // bound at 0 for an empty row, as std::clamp needs bounds in order.
    m_first = std::clamp(m_first, 0, std::max(0, count() - 1));
    if (m_tabs.empty()) {
        m_selected = -1;
    } else if (m_selected == index) {
        // The tab that takes the removed one's place, or the new last one, is selected.
        m_selected = std::min(index, count() - 1);
        emit tabSelected(m_tabs[static_cast<std::size_t>(m_selected)].value);
    } else if (m_selected > index) {
        --m_selected; // the same tab stays selected
    }
    updateScrollButtons();
    update();
    announceTabs();
}

// Removes from the back, announcing each tab while it is still present. No tabSelected follows,
// since nothing is left to select.
void TabRow::removeAll()
{
    while (!m_tabs.empty()) {
        const std::uint64_t value = m_tabs.back().value;
        emit tabRemoved(value);
        m_tabs.pop_back();
    }
    m_selected = -1;
    m_hover = -1;
    m_pressed = -1;
    m_first = 0;
    updateScrollButtons();
    update();
    announceTabs();
}

// Unknown values are ignored. With notify set the signal goes out even if the tab was selected
// already, and it comes last, so slots find the row up to date.
void TabRow::select(std::uint64_t value, bool notify)
{
    const int index = indexOf(value);
    if (index < 0) {
        return;
    }
    m_selected = index;
    if (index < m_first) {
        m_first = index;
    }
    // Stops as soon as part of the tab shows. With 200 pixels for tabs of 78, tab 3 would start at
    // 234; with m_first at 1 it starts at 156 and shows 44 pixels. The bound on m_first ends the
    // loop in a row too narrow to show anything.
    while (m_first < index && tabRect(index).isEmpty()) {
        ++m_first;
    }
    updateScrollButtons();
    update();
    announceSelection();
    if (notify) {
        emit tabSelected(value);
    }
}

void TabRow::selectStep(int step)
{
    if (m_tabs.empty() || step == 0) {
        return;
    }
    const int from = std::max(m_selected, 0);
    // The remainder of a negative number is negative in C++, so count is added before a second
    // remainder: from 0 by -1 in three tabs gives -1, then 2.
    const int to = ((from + step) % count() + count()) % count();
    if (to != m_selected) {
        select(valueAt(to), true);
    }
}

void TabRow::rename(std::uint64_t value, const QString& text)
{
    const int index = indexOf(value);
    if (index < 0) {
        return;
    }
    Tab& tab = m_tabs[static_cast<std::size_t>(index)];
    tab.text = text;
    tab.width = measure(tab);
    updateScrollButtons();
    update();
    // The index is unchanged, so only the name of that child is announced and not a new order.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

// Gives widget coordinates, with a tab that crosses the row's end cut to the part that shows. An
// index of -1 yields an empty rectangle too, as m_first is never negative.
QRect TabRow::tabRect(int index) const
{
    if (index < m_first || index >= count()) {
        return {};
    }
    int x = 0;
    for (int i = m_first; i < index; ++i) {
        x += m_tabs[static_cast<std::size_t>(i)].width;
        if (x >= rowEnd()) {
            return {};
        }
    }
    const int width = std::min(m_tabs[static_cast<std::size_t>(index)].width, rowEnd() - x);
    if (width <= 0) {
        return {};
    }
    return {x, 0, width, height()};
}

// The last tab counts as cut only when it passes the row's end; any other also when fewer than 11
// pixels remain after it. With the end at 200, a tab ending at 192 is cut off unless it is the
// last.
bool TabRow::cutOff(int index) const
{
    if (index < m_first) {
        return true;
    }
    int x = 0;
    for (int i = m_first; i <= index; ++i) {
        x += m_tabs[static_cast<std::size_t>(i)].width;
    }
    if (index == count() - 1) {
        return x > rowEnd();
    }
    return rowEnd() - x < cutOffSlackPx;
}

bool TabRow::canScrollLeft() const
{
    return m_first > 0;
}

bool TabRow::canScrollRight() const
{
    // Enabled while the row's last tab is not drawn whole.
    return !m_tabs.empty() && m_first < count() - 1 && cutOff(count() - 1);
}

void TabRow::scrollLeft()
{
    if (m_first > 0) {
        --m_first;
        updateScrollButtons();
        update();
    }
}

void TabRow::scrollRight()
{
    if (canScrollRight()) {
        ++m_first;
        updateScrollButtons();
        update();
    }
}

void TabRow::updateScrollButtons()
{
    m_left->setEnabled(canScrollLeft());
    m_right->setEnabled(canScrollRight());
}

int TabRow::tabAt(const QPoint& point) const
{
    for (int i = m_first; i < count(); ++i) {
        const QRect area = tabRect(i);
        // Tabs further right have no visible area either, so the search can end here.
        if (area.isEmpty()) {
            break;
        }
        if (area.contains(point)) {
            return i;
        }
    }
    return -1;
}

void TabRow::resizeEvent(QResizeEvent*)
{
    const int right = width();
    const int top = height() - 18;
    // At 400 pixels wide the buttons start at 375 and 387, inside the 32 pixels kept free of tabs;
    // in a row 28 high they start at 10.
    m_left->move(right - 25, std::max(0, top));
    m_right->move(right - 25 + scrollButtonWidthPx + 1, std::max(0, top));
    updateScrollButtons();
}

void TabRow::changeEvent(QEvent* event)
{
    // Cached widths belong to the old font and must be measured again before the scroll buttons
    // are judged.
    if (event->type() == QEvent::FontChange) {
        for (Tab& tab : m_tabs) {
            tab.width = measure(tab);
        }
        updateScrollButtons();
    }
    QWidget::changeEvent(event);
}

void TabRow::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = tabAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void TabRow::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void TabRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only remembers the tab. Selection waits for the release, so sliding off the tab first
        // cancels the click.
        m_pressed = tabAt(event->position().toPoint());
        update();
    }
}

void TabRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    const int released = tabAt(event->position().toPoint());
    // This only queues a repaint, which runs after the handler and so shows the selection and
    // scroll position set below.
    update();
    if (released < 0 || released != pressed || released == m_selected) {
        return;
    }
    m_selected = released;
    // Choosing a tab at the right edge scrolls by one place. With 78-pixel tabs and the end at
    // 200, clicking the third, which would end at 234, moves it to 78 through 155.
    if (cutOff(released) && canScrollRight()) {
        ++m_first;
    }
    updateScrollButtons();
    announceSelection();
    emit tabSelected(m_tabs[static_cast<std::size_t>(released)].value);
}

void TabRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        selectStep(-1);
        break;
    case Qt::Key_Right:
        selectStep(1);
        break;
    case Qt::Key_Home:
        if (!m_tabs.empty()) {
            select(m_tabs.front().value, true);
        }
        break;
    case Qt::Key_End:
        if (!m_tabs.empty()) {
            select(m_tabs.back().value, true);
        }
        break;
    default:
        // Unhandled keys go to the base class, which ignores them so that the parent widget can
        // have them.
        QWidget::keyPressEvent(event);
    }
}

void TabRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    // Keyboard focus belongs to the row as a whole, so the selected tab is named as the child that
    // has it.
    if (QAccessible::isActive() && m_selected >= 0) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_selected);
        QAccessible::updateAccessibility(&focus);
    }
}

void TabRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TabRow::announceTabs()
{
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void TabRow::announceSelection()
{
    if (!QAccessible::isActive() || m_selected < 0) {
        return;
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(m_selected);
    QAccessible::updateAccessibility(&selection);
    // A focus event is sent only if the row has the keyboard; otherwise a selection made by code
    // would pull the reader away from the user's place.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_selected);
        QAccessible::updateAccessibility(&focus);
    }
}

void TabRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, height() - 1, rowEnd(), height() - 1);
    // A tab's rectangle is already cut at the row's end, but its icon is drawn full size and could
    // otherwise reach under the scroll buttons.
    painter.setClipRect(QRect(0, 0, rowEnd(), height()));
    for (int i = m_first; i < count(); ++i) {
        const QRect area = tabRect(i);
        if (area.isEmpty()) {
            break;
        }
        const Tab& tab = m_tabs[static_cast<std::size_t>(i)];
        const bool selected = i == m_selected;
        // The selected tab starts 3 pixels higher than the others. Half-pixel edges centre the
        // thin outline on whole pixels, and in a row 28 high the bottom edge at 28.5 falls
        // outside, leaving the tab open below.
        QRectF shape = QRectF(area).adjusted(1.5, selected ? 1.5 : 4.5, -1.5, 0.5);
        QPainterPath path;
        path.addRoundedRect(shape, 4, 4);
        QColor fill =
            selected ? colours.color(QPalette::Base)
                     : (i == m_hover ? colours.color(QPalette::Midlight) : colours.color(QPalette::Button));
        painter.fillPath(path, fill);
        painter.setPen(selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid));
        painter.drawPath(path);
        const int iconTop = static_cast<int>(shape.top()) + (static_cast<int>(shape.height()) - iconPx) / 2;
        tab.icon.paint(&painter, QRect(area.left() + 4, iconTop, iconPx, iconPx));
        painter.setPen(colours.color(QPalette::WindowText));
        QFont font = painter.font();
        // The painter keeps its font between tabs, so bold must be switched off as well as on.
        font.setBold(selected);
        painter.setFont(font);
        painter.drawText(QRect(area.left() + 4 + iconPx + 2, static_cast<int>(shape.top()),
                               area.width() - iconPx - 6, static_cast<int>(shape.height())),
                         Qt::AlignLeft | Qt::AlignVCenter, tab.text);
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = area.adjusted(3, 3, -3, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

} // namespace veskar::ui
