/*
 * Draws the bound store's lines in one or two panes and keeps the scroll bar, dock and colours in
 * step with them. The view is the store's listener: the store's calls refresh or redraw the view,
 * while scrolling goes the other way, from the bar, keys or wheel to the store's anchor. Pane
 * rectangles are computed on demand from the dock and the scroll bar's left edge, so relayout()
 * places the bar first. Layout, drawing and hit testing share the character widths measured from
 * the font, which keeps the text and pointer positions together.
 */
#include "ui/chat/chat_text_view.h"

#include "platform/utf8.h"
#include "ui/desktop/wire_text.h"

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
// Matches other than the current one: the highlight colour this opaque, so any text stays readable.
constexpr int findTintAlpha = 90;

// Picks out control characters, tab and newline included, and the bidirectional marks, embeddings,
// overrides and isolates. Each fits in one UTF-16 unit, so testing unit by unit misses none and
// does not touch half of a surrogate pair.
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

// Red, green and blue per row. The row number is the offset from codeColourFirstEntry, so the
// order matters: row 10, {255, 0, 0}, lands at codeColourFirstEntry + 10. These colours do not
// follow the palette.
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

// A base colour this dark or darker is a dark theme's.
constexpr int darkBaseLightness = 128;
// Kept colours are lightened to this on a dark base, keeping their hue.
constexpr int lightenedLightness = 170;

// A chat colour as drawn: one the user chose stays as chosen; a default the user kept follows the
// palette, so the text stays readable on a dark theme: black becomes the palette's text colour,
// and a dark colour on a dark base is lightened.
QColor followPalette(core::ColorRef chosen, core::ColorRef byDefault, const QPalette& palette)
{
    const QColor colour = rgb(chosen);
    // The value alone tells a kept default from a choice, so a user who picks exactly the default
    // colour gets the palette's version too.
    if (!(chosen == byDefault)) {
        return colour;
    }
    // Black has no hue to keep, so it is handled before the lightening.
    if (colour == QColor(Qt::black)) {
        return palette.color(QPalette::Text);
    }
    if (palette.color(QPalette::Base).lightness() >= darkBaseLightness ||
        colour.lightness() >= lightenedLightness) {
        return colour;
    }
    // On a black base, (0, 0, 127) has lightness 63, which is below 170, and becomes about (85,
    // 85, 255).
    return QColor::fromHsl(colour.hslHue(), colour.hslSaturation(), lightenedLightness);
}

// The index into m_overflow, shared by refreshScrollBar(), which fills it, and paneOverflows(),
// which reads it.
std::size_t paneIndex(chattext::Pane pane)
{
    return pane == chattext::Pane::System ? 1 : 0;
}

} // namespace

QString drawnText(std::string_view text)
{
    QString shown = shownText(text);
    for (QChar& c : shown) {
        if (hiddenControl(c.unicode())) {
            c = QLatin1Char(chattext::CharWidths::controlStandIn);
        }
    }
    return shown;
}

ChatTextView::ChatTextView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Chat text"));
    // Qt no longer clears the background, so paintEvent() has to fill the whole area left of the
    // scroll bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab reaches the text too: the arrows and page keys scroll it, the menu key opens its menu.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is down, and the splitter would not
    // light up under the pointer.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setAccessibleName(QStringLiteral("Chat scroll bar"));
    m_scrollBar->setCursor(Qt::ArrowCursor);
    m_scrollBar->setEnabled(false);
    // actionTriggered reports an action on the bar, not a mere change of value, so the value
    // refreshScrollBar() sets does not scroll the store.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &ChatTextView::scrollBarAction);

    m_clearAction = new QAction(QStringLiteral("Clear text"), this);
    connect(m_clearAction, &QAction::triggered, this, [this] {
        if (m_store != nullptr) {
            m_store->clear();
        }
    });
    m_copyAction = new QAction(QStringLiteral("Copy"), this);
    connect(m_copyAction, &QAction::triggered, this, &ChatTextView::copySelection);
    m_selectAllAction = new QAction(QStringLiteral("Select all"), this);
    connect(m_selectAllAction, &QAction::triggered, this, &ChatTextView::selectAll);
    m_findAction = new QAction(QStringLiteral("Find..."), this);
    m_findAction->setShortcut(QKeySequence::Find); // shown in the menu; the panel holds the key
    connect(m_findAction, &QAction::triggered, this, &ChatTextView::findRequested);
    m_dockAction = new QAction(QStringLiteral("Dock system messages"), this);
    m_dockAction->setCheckable(true);
    // setChecked() does not emit triggered, so the check mark can be set from code without
    // toggling the dock again.
    connect(m_dockAction, &QAction::triggered, this, &ChatTextView::toggleDock);

    m_slideTimer.setInterval(chattext::ChatDock::slideIntervalMs);
    connect(&m_slideTimer, &QTimer::timeout, this, &ChatTextView::slideStep);
    m_autoScrollTimer.setInterval(autoScrollIntervalMs);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &ChatTextView::autoScroll);

    setColors(core::ChatColors{});
    // Measured before relayout(), which needs the line height for the page step.
    measureFont();
    m_dock.reset(chattext::DockReport{}, 0);
    m_dockAction->setChecked(m_dock.docked());
    relayout();
}

ChatTextView::~ChatTextView()
{
    // The store must not keep a pointer to a destroyed listener.
    unbind();
}

// Binding the store already shown changes nothing, not even the find state. Otherwise the old
// store is let go first, and with nullptr the work ends there.
void ChatTextView::bind(chattext::LineStore* store)
{
    if (store == m_store) {
        return;
    }
    unbind();
    m_find.clear();
    if (store == nullptr) {
        return;
    }
    if (store->listener() != nullptr) {
        // A store shows in one view at a time.
        store->listener()->detached();
        // detached() makes the other view forget the store without touching it, so a hold left by
        // a drag there is released here.
        store->release();
    }
    m_store = store;
    m_store->setListener(this);
    refreshScrollBar();
    update();
}

void ChatTextView::unbind()
{
    if (m_store == nullptr) {
        return;
    }
    // The hold must end with this view's drag, or the store would go on holding lines back with no
    // mouse release to free it.
    if (m_selecting) {
        endDrag();
        m_store->release();
    }
    m_store->setListener(nullptr);
    m_store = nullptr;
    // m_selectedText stays as it is, so "Copy" still works after the store is gone.
    m_overflow = {};
    refreshScrollBar();
    update();
}

void ChatTextView::setColors(const core::ChatColors& colors)
{
    const QPalette& palette = QWidget::palette();
    // Each entry starts as the text colour, so one that is not set below is still readable on the
    // palette's base.
    m_colours.fill(palette.color(QPalette::Text));
    m_colours[chattext::splitterHighlightEntry] = QColor(255, 0, 0);
    m_colours[chattext::systemSelectionBackgroundEntry] = palette.color(QPalette::Highlight);
    m_colours[chattext::mainSelectionBackgroundEntry] = palette.color(QPalette::Highlight);
    // Kept as passed in, before the palette is applied, so a palette change can work the colours
    // out again from the same input. changeEvent() passes this very member, which is then assigned
    // to itself.
    m_chatColors = colors;
    const core::ChatColors defaults;
    m_colours[5] = followPalette(colors.local, defaults.local, palette);
    m_colours[6] = followPalette(colors.external, defaults.external, palette);
    m_colours[7] = followPalette(colors.system, defaults.system, palette);
    m_colours[8] = followPalette(colors.users, defaults.users, palette);
    for (int entry = 9; entry <= 11; ++entry) {
        m_colours[static_cast<std::size_t>(entry)] = palette.color(QPalette::HighlightedText);
    }
    for (std::size_t i = 0; i < codeColours.size(); ++i) {
        const auto& [r, g, b] = codeColours[i];
        m_colours[chattext::codeColourFirstEntry + i] = QColor(r, g, b);
    }
    m_background = palette.color(QPalette::Base);
    update();
}

QColor ChatTextView::entryColour(int entry) const
{
    // An entry out of range falls back to entry 6, the external colour. The sign is tested before
    // the cast, which would turn -1 into a huge index.
    if (entry < 0 || entry >= chattext::colourTableEntries) {
        return m_colours[6];
    }
    return m_colours[static_cast<std::size_t>(entry)];
}

void ChatTextView::setDock(bool docked, bool animate, int paneHeightPx)
{
    // A slide still running belongs to the old state and must not step the new one.
    m_slideTimer.stop();
    m_dock.reset({animate, docked, paneHeightPx}, contentHeight());
    m_dock.resized(contentHeight());
    m_dockAction->setChecked(docked);
    relayout();
}

void ChatTextView::toggleDock()
{
    if (m_dock.sliding()) {
        return;
    }
    m_dock.toggle(contentHeight());
    // Needed when the call did not come from the action, whose check mark would otherwise show the
    // old state.
    m_dockAction->setChecked(m_dock.docked());
    // The timer runs when toggle() began a slide; otherwise the one relayout() below shows the end
    // state.
    if (m_dock.sliding()) {
        m_slideTimer.start();
    }
    relayout();
}

void ChatTextView::slideStep()
{
    // The last step also needs the relayout() below, which shows where the slide ended.
    if (!m_dock.slideStep(contentHeight())) {
        m_slideTimer.stop();
    }
    relayout();
}

int ChatTextView::contentHeight() const
{
    return height();
}

// Empty while the system pane is hidden, so no point lies in it and no press can start a splitter
// drag.
QRect ChatTextView::splitterRect() const
{
    if (!m_dock.systemPaneShown()) {
        return {};
    }
    return {0, m_dock.shownHeightPx(), m_scrollBar->x(), chattext::ChatDock::splitterPx};
}

// The result leaves out the frame. With a shown height of 100 and the scroll bar at x = 284, the
// system pane's outer area is 284 by 100, and its text area starts at (1, 1) and measures 282 by
// 98. A pane too low for its frame comes out empty, and drawing and the overflow test skip it.
QRect ChatTextView::paneRect(chattext::Pane pane) const
{
    const int width = m_scrollBar->x();
    QRect outer;
    if (pane == chattext::Pane::System) {
        if (!m_dock.systemPaneShown()) {
            return {};
        }
        outer = QRect(0, 0, width, m_dock.shownHeightPx());
    } else {
        const int top =
            m_dock.systemPaneShown() ? m_dock.shownHeightPx() + chattext::ChatDock::splitterPx : 0;
        outer = QRect(0, top, width, height() - top);
    }
    return outer.adjusted(paneEdgePx, paneEdgePx, -paneEdgePx, -paneEdgePx);
}

// Borrows m_widths by pointer and takes the pane's size at the moment of the call, so it is built
// anew for each use rather than kept.
chattext::PaneView ChatTextView::paneView(chattext::Pane pane) const
{
    const QRect area = paneRect(pane);
    return {pane, m_dock.docked(), &m_widths, area.width(), area.height()};
}

// Gives the result of the last refreshScrollBar(); nothing is laid out here.
bool ChatTextView::paneOverflows(chattext::Pane pane) const
{
    return m_overflow[paneIndex(pane)];
}

void ChatTextView::measureFont()
{
    const QFontMetrics metrics(font());
    // The metrics are captured by value, so the callback does not depend on this function's local
    // variable.
    m_widths.measureWith([metrics](char32_t c) {
        std::string one;
        platform::utf8::append(one, c);
        return metrics.horizontalAdvance(drawnText(one));
    });
    // At least 1, because refreshScrollBar() divides by it.
    m_widths.setLineHeight(std::max(1, metrics.height()));
}

void ChatTextView::relayout()
{
    // The bar goes first, as paneRect() and splitterRect() take their width from its x: a widget
    // 300 wide with a bar of 16 puts it at 284.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    refreshScrollBar();
    update();
}

// Works without a store as well: both overflow flags are then false and the bar's state is worked
// out for a null store.
void ChatTextView::refreshScrollBar()
{
    m_overflow = {};
    if (m_store != nullptr) {
        for (const chattext::Pane pane : {chattext::Pane::Main, chattext::Pane::System}) {
            if (!paneRect(pane).isEmpty()) {
                m_overflow[paneIndex(pane)] = chattext::layoutPane(*m_store, paneView(pane)).overflows();
            }
        }
    }
    // The scroll bar serves the undocked view too, so a view scrolled back by a drag can return.
    const chattext::ScrollBarState state = chattext::scrollBarState(m_store, m_overflow[0] || m_overflow[1]);
    // The setters below emit signals of their own; blocking them keeps a refresh from passing for
    // a scroll by the user.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, state.maximum);
    m_scrollBar->setValue(state.value);
    // A pane of 200 with lines of 16 gives 12, and one lower than a line gives 1 instead of 0.
    // Paging does not go by this number: scrollBarAction() asks pageLines() for the distance.
    m_scrollBar->setPageStep(std::max(1, paneRect(chattext::Pane::Main).height() / m_widths.lineHeight()));
    m_scrollBar->setEnabled(state.enabled);
}

// Serves both the bar's signal and keyPressEvent(). It moves the store's anchor and then sets the
// slider from the anchor.
void ChatTextView::scrollBarAction(int action)
{
    if (m_store == nullptr) {
        return;
    }
    const chattext::PaneView main = paneView(chattext::Pane::Main);
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        m_store->scrollUp();
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_store->scrollDown();
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_store->scrollUp(chattext::pageLines(*m_store, main, true));
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_store->scrollDown(chattext::pageLines(*m_store, main, false));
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

void ChatTextView::scrollLines(int lines)
{
    if (m_store == nullptr || lines == 0) {
        return;
    }
    // The sign is removed before the cast, so -3 becomes scrollUp(3) and not a huge unsigned
    // count.
    if (lines < 0) {
        m_store->scrollUp(static_cast<std::uint32_t>(-lines));
    } else {
        m_store->scrollDown(static_cast<std::uint32_t>(lines));
    }
    update();
}

// chattext::LineStoreListener

void ChatTextView::rangeChanged()
{
    refreshScrollBar();
}

void ChatTextView::lineAdded(core::LineKind kind)
{
    // While undocked, system lines show in the main pane with the others, so that pane is redrawn
    // for them.
    const bool system = m_dock.docked() && kind == core::LineKind::System;
    update(system ? paneRect(chattext::Pane::System) : paneRect(chattext::Pane::Main));
    announceNewestLine();
}

void ChatTextView::cleared()
{
    // The selection's positions refer to lines that are gone. Text copied earlier is kept.
    if (m_selecting) {
        endDrag();
    }
    update();
}

void ChatTextView::holdBroken()
{
    // The beep tells the user that the selection ended before it was copied. The mouse release
    // that follows finds no drag and leaves the clipboard alone.
    if (m_selecting) {
        endDrag();
        QApplication::beep();
    }
}

void ChatTextView::lineHidden()
{
    refreshScrollBar();
    update();
}

// Reached from bind() when another view takes the store over. Unlike unbind() it leaves the store
// alone: the caller releases the hold and sets the new listener.
void ChatTextView::detached()
{
    m_store = nullptr;
    m_selecting = false;
    m_autoScrollTimer.stop();
    m_overflow = {};
    refreshScrollBar();
    update();
}

// Drawing

void ChatTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect content(0, 0, m_scrollBar->x(), height());
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    painter.fillRect(content, palette().color(QPalette::Window));
    for (const chattext::Pane pane : {chattext::Pane::System, chattext::Pane::Main}) {
        const QRect area = paneRect(pane);
        if (area.isEmpty()) {
            continue;
        }
        // With a one-pixel pen, drawRect() also covers the column and row just past the rectangle,
        // so moving the top left corner alone is enough. A text area at (1, 1) of 282 by 98 gets
        // its frame at x = 0 and 283 and at y = 0 and 99.
        const QRect edge = area.adjusted(-paneEdgePx, -paneEdgePx, 0, 0);
        // The main pane's edge shows where the keyboard is.
        const bool focusEdge = hasFocus() && pane == chattext::Pane::Main;
        painter.setPen(palette().color(focusEdge ? QPalette::Highlight : QPalette::Dark));
        painter.drawRect(edge);
        paintPane(painter, pane);
    }
    const QRect splitter = splitterRect();
    if (!splitter.isEmpty()) {
        painter.fillRect(splitter, m_splitterHover || m_splitterDrag
                                       ? entryColour(chattext::splitterHighlightEntry)
                                       : palette().color(QPalette::Window));
    }
}

void ChatTextView::paintPane(QPainter& painter, chattext::Pane pane)
{
    const QRect area = paneRect(pane);
    // The saved state brings the old clip back afterwards; this pane's clip would otherwise cut
    // off the other pane and the splitter, drawn later with the same painter.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, m_background);
    if (m_store != nullptr) {
        const chattext::PaneLayout layout = chattext::layoutPane(*m_store, paneView(pane));
        const int lineHeight = m_widths.lineHeight();
        for (const chattext::PlacedLine& placed : layout.lines) {
            const std::string_view text = m_store->text(placed.line);
            for (std::size_t k = 0; k < placed.subLines.size(); ++k) {
                const int top = area.top() + placed.topPx + static_cast<int>(k) * lineHeight;
                if (top + lineHeight <= area.top()) {
                    continue;
                }
                paintSubLine(painter, text, placed.kind, placed.subLines[k], placed.line.number,
                             {area.left() + chattext::textLeftPx, top}, pane);
            }
        }
    }
    painter.restore();
}

void ChatTextView::paintSubLine(QPainter& painter, std::string_view text, core::LineKind kind,
                                chattext::SubLine sub, std::uint32_t number, QPoint at, chattext::Pane pane)
{
    // Offsets into the whole line's text, as are those of the sub-line and the runs. Equal values
    // mean that nothing is selected.
    std::size_t selectedFrom = 0;
    std::size_t selectedTo = 0;
    const int lineHeight = m_widths.lineHeight();
    // A drag hides the find marks in its own pane alone; the other pane goes on showing them.
    if (m_selecting && m_selectionPane == pane) {
        const auto [start, end] = chattext::ordered(m_selectionStart, m_selectionEnd);
        std::tie(selectedFrom, selectedTo) = chattext::selectedCharacters(number, text.size(), start, end);
    } else if (m_find.active()) {
        // The current match shows as a selection does; the others are tinted beneath the text.
        const Marks marks = findMarks(number, text);
        selectedFrom = marks.current.begin;
        selectedTo = marks.current.end;
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlpha(findTintAlpha);
        for (const chattext::TextSpan& other : marks.others) {
            // Clamping cuts a match to this sub-line. If the sub-line covers 40 to 80, a match
            // from 75 to 85 is tinted here from 75 to 80, and one that lies elsewhere shrinks to
            // nothing and is skipped.
            const std::size_t from = std::clamp(other.begin, sub.begin, sub.end);
            const std::size_t to = std::clamp(other.end, sub.begin, sub.end);
            if (from < to) {
                const int left = at.x() + m_widths.width(text.substr(sub.begin, from - sub.begin));
                const int width = m_widths.width(text.substr(from, to - from));
                painter.fillRect(QRect(left, at.y(), width, lineHeight), tint);
            }
        }
    }
    const QColor selectionBackground =
        entryColour(pane == chattext::Pane::System ? chattext::systemSelectionBackgroundEntry
                                                   : chattext::mainSelectionBackgroundEntry);
    int x = at.x();
    // Runs are taken from the whole line and then cut to the sub-line, so a colour that began on
    // an earlier sub-line carries on here.
    for (const chattext::TextRun& run : chattext::colourRuns(text)) {
        const std::size_t runBegin = std::max(run.begin, sub.begin);
        const std::size_t runEnd = std::min(run.end, sub.end);
        // Pieces of the run split where the selection starts and ends.
        std::size_t from = runBegin;
        // For a run from 0 to 20 and a selection from 5 to 12 the pieces are 0 to 5, 5 to 12 and
        // 12 to 20. Each piece ends past its start, so the loop comes to an end.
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
                selected ? chattext::kindSelectedColourEntry(kind) : chattext::kindColourEntry(kind);
            // A run with a colour code keeps its colour even when selected; other text takes the
            // colour of its line kind, which has a separate entry for selected text.
            const QColor colour = entryColour(run.entry == chattext::ownColourEntry ? plainEntry : run.entry);
            if (selected) {
                painter.fillRect(QRect(x, at.y(), width, lineHeight), selectionBackground);
            }
            painter.setPen(colour);
            // The rectangle is one line height wider than the measured piece, so a glyph reaching
            // past its advance width is not clipped. The next piece still starts at the measured
            // width, the measure that hit testing also uses.
            painter.drawText(QRect(x, at.y(), width + lineHeight, lineHeight),
                             Qt::TextForceLeftToRight | Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter,
                             drawnText(piece));
            x += width;
            from = to;
        }
    }
}

} // namespace veskar::ui
