/*
 * Draws the lines of a bound line store in one or two panes and turns mouse, wheel, key and scroll
 * bar input into scrolling, selection and dock changes. The store holds the text and the scroll
 * anchor; the view lays the panes out afresh from it for painting, hit tests and the scroll bar.
 * The dock gives the height of the system pane, paneRect derives the text areas from it, and
 * relayout must follow a change of size, font or dock. A left drag puts the store on hold, and its
 * release copies the selection before the store is let go.
 */
#include "ui/chat_view.h"

#include "ui/wire_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace veskar::ui {

namespace {

// Pane edges: a one-pixel sunken frame around each pane's text.
constexpr int paneEdgePx = 1;

// Besides the control codes, this covers the marks, embeddings, overrides and isolates that set
// text direction, so that a received line cannot reorder how it is shown.
bool hiddenControl(char16_t c)
{
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                      (c >= 0x2066 && c <= 0x2069);
    return control || bidi;
}

QColor rgb(core::ColorRef colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

// The order matters: setColors puts element i at codeColourFirstEntry + i of the colour table.
constexpr std::array<std::array<int, 3>, 16> codeColours{{{0, 0, 0},
                                                          {0, 0, 127},
                                                          {127, 0, 0},
                                                          {0, 127, 0},
                                                          {127, 127, 0},
                                                          {127, 0, 127},
                                                          {0, 127, 127},
                                                          {127, 127, 127},
                                                          {32, 32, 32},
                                                          {0, 0, 255},
                                                          {255, 0, 0},
                                                          {0, 255, 0},
                                                          {255, 255, 0},
                                                          {255, 0, 255},
                                                          {0, 255, 255},
                                                          {255, 255, 255}}};

std::size_t paneIndex(core::Pane pane)
{
    return pane == core::Pane::System ? 1 : 0;
}

} // namespace

QString shownText(std::string_view wire)
{
    QString shown = fromWire(wire);
    // One character is swapped for one, so the length and the positions in the text stay as they
    // were.
    for (QChar& c : shown) {
        if (hiddenControl(c.unicode())) {
            c = QLatin1Char(core::CharWidths::controlStandIn);
        }
    }
    return shown;
}

ChatView::ChatView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Chat text"));
    // Promises Qt that paintEvent fills the widget, so no background is drawn first. The strip
    // that paintEvent leaves out is covered by the scroll bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Moves without a pressed button are needed for the splitter's hover colour and cursor.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setAccessibleName(QStringLiteral("Chat scroll bar"));
    m_scrollBar->setCursor(Qt::ArrowCursor);
    m_scrollBar->setEnabled(false);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &ChatView::scrollBarAction);

    m_clearAction = new QAction(QStringLiteral("Clear text"), this);
    connect(m_clearAction, &QAction::triggered, this, [this] {
        if (m_store != nullptr) {
            m_store->clear();
        }
    });
    m_dockAction = new QAction(QStringLiteral("Dock system messages"), this);
    m_dockAction->setCheckable(true);
    connect(m_dockAction, &QAction::triggered, this, &ChatView::toggleDock);

    m_slideTimer.setInterval(core::ChatDock::slideIntervalMs);
    connect(&m_slideTimer, &QTimer::timeout, this, &ChatView::slideStep);
    m_autoScrollTimer.setInterval(autoScrollIntervalMs);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &ChatView::autoScroll);

    setColors(core::ChatColors{});
    // The line height must be known before relayout, because refreshScrollBar divides by it.
    measureFont();
    m_dock.reset(core::DockReport{}, 0);
    m_dockAction->setChecked(m_dock.docked());
    relayout();
}

ChatView::~ChatView()
{
    // The child widgets still exist at this point, so unbind can update the scroll bar. Afterwards
    // the store no longer points to this view.
    unbind();
}

// Taking a store over from another view has a fixed order: that view forgets the store, a hold
// left by its drag is released, and only then does this view become the listener. Binding the
// store already shown changes nothing, so a running drag goes on.
void ChatView::bind(core::LineStore* store)
{
    if (store == m_store) {
        return;
    }
    unbind();
    if (store == nullptr) {
        return;
    }
    if (store->listener() != nullptr) {
        // A store shows in one view at a time.
        store->listener()->detached();
        store->release();
    }
    m_store = store;
    m_store->setListener(this);
    refreshScrollBar();
    update();
}

void ChatView::unbind()
{
    if (m_store == nullptr) {
        return;
    }
    // The hold belongs to this view's drag, so it is given back here; otherwise the store would go
    // on holding with no view left to release it.
    if (m_selecting) {
        endDrag();
        m_store->release();
    }
    m_store->setListener(nullptr);
    m_store = nullptr;
    m_overflow = {};
    refreshScrollBar();
    update();
}

void ChatView::setColors(const core::ChatColors& colors)
{
    const QPalette& palette = QWidget::palette();
    // Filling first gives the entries that are not set below the palette's text colour.
    m_colours.fill(palette.color(QPalette::Text));
    m_colours[core::splitterHighlightEntry] = QColor(255, 0, 0);
    m_colours[core::systemSelectionBackgroundEntry] = palette.color(QPalette::Highlight);
    m_colours[core::mainSelectionBackgroundEntry] = palette.color(QPalette::Highlight);
    m_colours[5] = rgb(colors.local);
    m_colours[6] = rgb(colors.external);
    m_colours[7] = rgb(colors.system);
    m_colours[8] = rgb(colors.users);
    for (int entry = 9; entry <= 11; ++entry) {
        m_colours[static_cast<std::size_t>(entry)] = palette.color(QPalette::HighlightedText);
    }
    for (std::size_t i = 0; i < codeColours.size(); ++i) {
        const auto& [r, g, b] = codeColours[i];
        m_colours[core::codeColourFirstEntry + i] = QColor(r, g, b);
    }
    m_background = palette.color(QPalette::Base);
    update();
}

QColor ChatView::entryColour(int entry) const
{
    // An entry outside the table falls back to entry 6, the colour for external lines.
    if (entry < 0 || entry >= core::colourTableEntries) {
        return m_colours[6];
    }
    return m_colours[static_cast<std::size_t>(entry)];
}

void ChatView::setDock(bool docked, bool animate, int paneHeightPx)
{
    // A slide still running is stopped first, as its next step would move the dock away from the
    // state set here.
    m_slideTimer.stop();
    m_dock.reset({animate, docked, paneHeightPx}, contentHeight());
    m_dock.resized(contentHeight());
    m_dockAction->setChecked(docked);
    relayout();
}

void ChatView::toggleDock()
{
    if (m_dock.sliding()) {
        return;
    }
    m_dock.toggle(contentHeight());
    m_dockAction->setChecked(m_dock.docked());
    if (m_dock.sliding()) {
        // The timer is needed only when the toggle began a slide; relayout runs in both cases.
        m_slideTimer.start();
    }
    relayout();
}

void ChatView::slideStep()
{
    // A false result stops the timer, yet relayout still runs so that the last step is shown.
    if (!m_dock.slideStep(contentHeight())) {
        m_slideTimer.stop();
    }
    relayout();
}

int ChatView::contentHeight() const
{
    return height();
}

QRect ChatView::splitterRect() const
{
    if (!m_dock.systemPaneShown()) {
        return {};
    }
    return {0, m_dock.shownHeightPx(), m_scrollBar->x(), core::ChatDock::splitterPx};
}

QRect ChatView::paneRect(core::Pane pane) const
{
    const int width = m_scrollBar->x();
    QRect outer;
    if (pane == core::Pane::System) {
        if (!m_dock.systemPaneShown()) {
            return {};
        }
        outer = QRect(0, 0, width, m_dock.shownHeightPx());
    } else {
        const int top = m_dock.systemPaneShown() ? m_dock.shownHeightPx() + core::ChatDock::splitterPx : 0;
        outer = QRect(0, top, width, height() - top);
    }
    // The frame takes one pixel on each side: an outer area of 500 by 100 px leaves 498 by 98 px
    // for text.
    return outer.adjusted(paneEdgePx, paneEdgePx, -paneEdgePx, -paneEdgePx);
}

core::PaneView ChatView::paneView(core::Pane pane) const
{
    const QRect area = paneRect(pane);
    return {pane, m_dock.docked(), &m_widths, area.width(), area.height()};
}

bool ChatView::paneOverflows(core::Pane pane) const
{
    return m_overflow[paneIndex(pane)];
}

void ChatView::measureFont()
{
    const QFontMetrics metrics(font());
    for (int c = core::CharWidths::firstChar; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        // A byte is measured in the form in which it is drawn, through shownText, so wrapping and
        // hit tests agree with the painted text.
        m_widths.set(static_cast<unsigned char>(c), metrics.horizontalAdvance(shownText({&byte, 1})));
    }
    // At least 1, since the height is used as a divisor.
    m_widths.setLineHeight(std::max(1, metrics.height()));
}

void ChatView::relayout()
{
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The bar is placed first, because paneRect and splitterRect take its left edge as the width
    // of the text.
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    refreshScrollBar();
    update();
}

void ChatView::refreshScrollBar()
{
    m_overflow = {};
    if (m_store != nullptr) {
        for (const core::Pane pane : {core::Pane::Main, core::Pane::System}) {
            // A hidden pane has an empty rectangle and so counts as not overflowing.
            if (!paneRect(pane).isEmpty()) {
                m_overflow[paneIndex(pane)] = core::layoutPane(*m_store, paneView(pane)).overflows();
            }
        }
    }
    // The scroll bar serves the undocked view too, so a view scrolled back by a drag can return.
    const core::ScrollBarState state = core::scrollBarState(m_store, m_overflow[0] || m_overflow[1]);
    // Values taken from the store must not send signals as if the user had moved the bar. The
    // range is set before the value, because setValue clamps to the range.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, state.maximum);
    m_scrollBar->setValue(state.value);
    // A page is counted in whole lines of the main pane: 200 px with lines of 16 px gives 12.
    m_scrollBar->setPageStep(std::max(1, paneRect(core::Pane::Main).height() / m_widths.lineHeight()));
    m_scrollBar->setEnabled(state.enabled);
}

void ChatView::scrollBarAction(int action)
{
    if (m_store == nullptr) {
        return;
    }
    // Page steps are measured on the main pane, also while system lines are docked.
    const core::PaneView main = paneView(core::Pane::Main);
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        m_store->scrollUp();
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_store->scrollDown();
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_store->scrollUp(core::pageLines(*m_store, main, true));
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_store->scrollDown(core::pageLines(*m_store, main, false));
        break;
    case QAbstractSlider::SliderToMinimum:
        m_store->scrollTo(m_store->oldest());
        break;
    case QAbstractSlider::SliderToMaximum:
        m_store->scrollTo(m_store->count());
        break;
    case QAbstractSlider::SliderMove:
        m_store->scrollTo(m_store->oldest() + static_cast<std::uint32_t>(m_scrollBar->sliderPosition()));
        break;
    default:
        break;
    }
    // The bar shows where the anchor went, not where the action alone would put it.
    m_scrollBar->setSliderPosition(static_cast<int>(m_store->anchor().number - m_store->oldest()));
    update();
}

void ChatView::scrollLines(int lines)
{
    if (m_store == nullptr || lines == 0) {
        return;
    }
    // The sign gives the direction, and the store takes a plain count: -3 becomes scrollUp(3),
    // towards older lines.
    if (lines < 0) {
        m_store->scrollUp(static_cast<std::uint32_t>(-lines));
    } else {
        m_store->scrollDown(static_cast<std::uint32_t>(lines));
    }
    update();
}

// core::LineStoreListener

void ChatView::rangeChanged()
{
    refreshScrollBar();
}

void ChatView::lineAdded(core::LineKind kind)
{
    // Only the pane that shows the new line is redrawn. While nothing is docked, system lines
    // belong to the main pane.
    const bool system = m_dock.docked() && kind == core::LineKind::System;
    update(system ? paneRect(core::Pane::System) : paneRect(core::Pane::Main));
}

void ChatView::cleared()
{
    // The selection points to lines that are gone now, so the drag ends and nothing is copied.
    if (m_selecting) {
        endDrag();
    }
    update();
}

void ChatView::holdBroken()
{
    // The drag ends without a copy and without a call to release; the beep tells the user that the
    // selection was lost.
    if (m_selecting) {
        endDrag();
        QApplication::beep();
    }
}

void ChatView::detached()
{
    // The store itself is left alone here, since bind in the view that takes it over releases the
    // hold and sets the new listener.
    m_store = nullptr;
    m_selecting = false;
    m_autoScrollTimer.stop();
    m_overflow = {};
    refreshScrollBar();
    update();
}

// Drawing

void ChatView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect content(0, 0, m_scrollBar->x(), height());
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    painter.fillRect(content, palette().color(QPalette::Window));
    for (const core::Pane pane : {core::Pane::System, core::Pane::Main}) {
        const QRect area = paneRect(pane);
        if (area.isEmpty()) {
            continue;
        }
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height. For a text area from x 1 to 498 the edge starts at 0 with width 499, and its
        // right side falls on 499, just outside the text.
        const QRect edge = area.adjusted(-paneEdgePx, -paneEdgePx, 0, 0);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(edge);
        paintPane(painter, pane);
    }
    const QRect splitter = splitterRect();
    if (!splitter.isEmpty()) {
        // The highlight also stays during a drag, when the pointer can run ahead of the splitter.
        painter.fillRect(splitter, m_splitterHover || m_splitterDrag
                                       ? entryColour(core::splitterHighlightEntry)
                                       : palette().color(QPalette::Window));
    }
}

void ChatView::paintPane(QPainter& painter, core::Pane pane)
{
    const QRect area = paneRect(pane);
    painter.save();
    // Clipping cuts a partly visible line at the pane's edge and keeps it off the frame and the
    // splitter.
    painter.setClipRect(area);
    painter.fillRect(area, m_background);
    if (m_store != nullptr) {
        const core::PaneLayout layout = core::layoutPane(*m_store, paneView(pane));
        const int lineHeight = m_widths.lineHeight();
        for (const core::PlacedLine& placed : layout.lines) {
            const std::string_view text = m_store->text(placed.line);
            for (std::size_t k = 0; k < placed.subLines.size(); ++k) {
                const int top = area.top() + placed.topPx + static_cast<int>(k) * lineHeight;
                // A wrapped line can begin above the pane, so sub-lines that end at or above its
                // top are passed over.
                if (top + lineHeight <= area.top()) {
                    continue;
                }
                paintSubLine(painter, text, placed.kind, placed.subLines[k], placed.line.number,
                             {area.left() + core::textLeftPx, top}, pane);
            }
        }
    }
    painter.restore();
}

void ChatView::paintSubLine(QPainter& painter, std::string_view text, core::LineKind kind, core::SubLine sub,
                            std::uint32_t number, QPoint at, core::Pane pane)
{
    std::size_t selectedFrom = 0;
    std::size_t selectedTo = 0;
    // Without a drag in this pane both bounds stay 0, and no character counts as selected.
    if (m_selecting && m_selectionPane == pane) {
        // Dragging upwards puts the end before the start, so the two are sorted first.
        const auto [start, end] = core::ordered(m_selectionStart, m_selectionEnd);
        std::tie(selectedFrom, selectedTo) = core::selectedCharacters(number, text.size(), start, end);
    }
    const int lineHeight = m_widths.lineHeight();
    const QColor selectionBackground =
        entryColour(pane == core::Pane::System ? core::systemSelectionBackgroundEntry
                                               : core::mainSelectionBackgroundEntry);
    int x = at.x();
    for (const core::TextRun& run : core::colourRuns(text)) {
        // A colour run can reach over several sub-lines; only its overlap with this one is drawn,
        // and without an overlap the loop below does not run.
        const std::size_t runBegin = std::max(run.begin, sub.begin);
        const std::size_t runEnd = std::min(run.end, sub.end);
        // Pieces of the run split where the selection starts and ends.
        std::size_t from = runBegin;
        // Each pass draws one piece that is wholly selected or wholly not. For a run from 0 to 10
        // with characters 4 to 7 selected (end excluded), the pieces are 0 to 4, 4 to 7 and 7 to
        // 10.
        while (from < runEnd) {
            const bool selected = from >= selectedFrom && from < selectedTo;
            std::size_t to = runEnd;
            if (selected) {
                to = std::min(to, selectedTo);
            } else if (selectedFrom > from) {
                to = std::min(to, selectedFrom);
            }
            const std::string_view piece = text.substr(from, to - from);
            const int width = m_widths.width(piece);
            const int plainEntry =
                selected ? core::kindSelectedColourEntry(kind) : core::kindColourEntry(kind);
            // Text with a colour code keeps that colour even when selected; only text in the
            // line's own colour switches to the selected one.
            const QColor colour = entryColour(run.entry == core::ownColourEntry ? plainEntry : run.entry);
            if (selected) {
                painter.fillRect(QRect(x, at.y(), width, lineHeight), selectionBackground);
            }
            painter.setPen(colour);
            // The rectangle is one line height wider than the measured piece, so a glyph that
            // reaches past its advance width is not cut off. The next piece still starts at the
            // measured width.
            painter.drawText(QRect(x, at.y(), width + lineHeight, lineHeight),
                             Qt::TextForceLeftToRight | Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter,
                             shownText(piece));
            x += width;
            from = to;
        }
    }
}

// Geometry and input

void ChatView::resizeEvent(QResizeEvent*)
{
    // The dock adjusts to the new height first, because relayout reads the pane rectangles from
    // it.
    m_dock.resized(contentHeight());
    relayout();
}

void ChatView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The widths must be measured anew before relayout, which wraps the lines with them.
        measureFont();
        relayout();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void ChatView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || m_dock.sliding()) {
        return;
    }
    if (splitterRect().contains(at)) {
        m_splitterDrag = true;
        return;
    }
    for (const core::Pane pane : {core::Pane::Main, core::Pane::System}) {
        const QRect area = paneRect(pane);
        if (!area.contains(at)) {
            continue;
        }
        setFocus(Qt::MouseFocusReason);
        // A store that is already on hold is not held a second time, so this press starts no
        // selection.
        if (m_store == nullptr || m_store->holding()) {
            return;
        }
        const core::PaneView view = paneView(pane);
        const auto hit = core::hitTest(*m_store, view, core::layoutPane(*m_store, view), at.x() - area.left(),
                                       at.y() - area.top());
        // Hold only once a line is hit: a press on nothing must not leave the store holding.
        if (hit && m_store->hold()) {
            m_selecting = true;
            m_selectionPane = pane;
            m_selectionStart = *hit;
            m_selectionEnd = *hit;
            update(area);
        }
        return;
    }
}

void ChatView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Kept for autoScroll, whose timer ticks bring no mouse position with them.
    m_lastMouse = at;
    if (m_splitterDrag) {
        if (m_dock.dragTo(at.y(), contentHeight())) {
            relayout();
        }
        return;
    }
    if (m_selecting) {
        const QRect area = paneRect(m_selectionPane);
        // Above the pane means scrolling to older lines, below it to newer ones, and 0 means the
        // pointer is level with the pane.
        m_autoScrollLines = at.y() < area.top() ? -1 : at.y() > area.bottom() ? 1 : 0;
        if (m_autoScrollLines == 0) {
            m_autoScrollTimer.stop();
        } else if (!m_autoScrollTimer.isActive()) {
            // The first step is taken at once and the timer repeats it. autoScroll moves the
            // selection end as well, so nothing more is left to do for this event.
            autoScroll();
            m_autoScrollTimer.start();
            return;
        }
        updateSelectionEnd(at);
        return;
    }
    const bool hover = splitterRect().contains(at);
    if (hover != m_splitterHover) {
        m_splitterHover = hover;
        setCursor(hover ? Qt::SplitVCursor : Qt::IBeamCursor);
        update(splitterRect());
    }
}

void ChatView::updateSelectionEnd(QPoint at)
{
    if (m_store == nullptr) {
        return;
    }
    const QRect area = paneRect(m_selectionPane);
    const int halfLine = m_widths.lineHeight() / 2;
    // While scrolling the hit stays half a line inside the pane.
    const int y = std::clamp(at.y() - area.top(), std::min(halfLine, area.height() - 1),
                             std::max(0, area.height() - 1 - halfLine));
    const int x = std::clamp(at.x() - area.left(), 0, std::max(0, area.width() - 1));
    const core::PaneView view = paneView(m_selectionPane);
    const auto hit = core::hitTest(*m_store, view, core::layoutPane(*m_store, view), x, y);
    // repaint draws immediately, so it is kept for a position that really changed. During
    // auto-scroll, scrollLines has already asked for an update of its own.
    if (hit && !(*hit == m_selectionEnd)) {
        m_selectionEnd = *hit;
        repaint(area);
    }
}

void ChatView::autoScroll()
{
    if (!m_selecting || m_autoScrollLines == 0) {
        m_autoScrollTimer.stop();
        return;
    }
    scrollLines(m_autoScrollLines);
    updateSelectionEnd(m_lastMouse);
}

void ChatView::endDrag()
{
    // The store is not released here, because cleared and holdBroken end a drag too. unbind and
    // mouseReleaseEvent call release themselves.
    m_selecting = false;
    m_autoScrollTimer.stop();
    m_autoScrollLines = 0;
    update();
}

void ChatView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_splitterDrag) {
        m_splitterDrag = false;
        m_splitterHover = splitterRect().contains(event->position().toPoint());
        update();
        return;
    }
    if (!m_selecting) {
        return;
    }
    updateSelectionEnd(event->position().toPoint());
    endDrag();
    if (m_store == nullptr) {
        return;
    }
    const auto [start, end] = core::ordered(m_selectionStart, m_selectionEnd);
    // A click without a drag leaves both ends equal, and the clipboard then keeps its content.
    if (!(start == end)) {
        const auto copied = core::copiedText(*m_store, m_selectionPane, m_dock.docked(), start, end);
        if (copied) {
            QGuiApplication::clipboard()->setText(fromWire(*copied));
        } else {
            QGuiApplication::clipboard()->clear();
        }
    }
    // Released only after the copy, since the selected positions refer to the lines as they were
    // held.
    m_store->release();
}

void ChatView::leaveEvent(QEvent*)
{
    // During a splitter drag the hover state stays, and the release works it out anew from the
    // pointer.
    if (m_splitterHover && !m_splitterDrag) {
        m_splitterHover = false;
        setCursor(Qt::IBeamCursor);
        update(splitterRect());
    }
}

void ChatView::keyPressEvent(QKeyEvent* event)
{
    // With the bar disabled the key is left to the base class, which lets it go on to the parent
    // widget.
    if (!m_scrollBar->isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        // The keys reuse the scroll bar's actions, so both step alike and the bar follows the
        // anchor.
        scrollBarAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        scrollBarAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        scrollBarAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        scrollBarAction(QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ChatView::wheelEvent(QWheelEvent* event)
{
    // The wheel does not scroll during a selection drag; the ignored event goes on to the parent.
    if (!m_scrollBar->isEnabled() || m_selecting) {
        event->ignore();
        return;
    }
    // One wheel notch is 120 units: a delta of 240 gives 2 steps and scrollLines(-6), six lines
    // towards older text.
    const int steps = event->angleDelta().y() / 120;
    scrollLines(-steps * wheelLines);
}

void ChatView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_dock.sliding() || m_selecting) {
        return;
    }
    auto* menu = new QMenu(this);
    // The menu deletes itself when it closes. Its two actions belong to the view, so they outlive
    // it and serve the next menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_clearAction);
    menu->addAction(m_dockAction);
    menu->popup(event->globalPos());
}

} // namespace veskar::ui
