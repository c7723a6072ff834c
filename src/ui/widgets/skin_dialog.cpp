/*
 * Builds a non-modal dialog of fixed size: a painted band along its top or left side and a body
 * widget beside it for the content. Each requested caption becomes one QAction that the band's
 * context menu, the dialog and, with the band at the top, an image button share, so every route
 * runs the same code. Closing is a request first: the close caption, a window close and reject()
 * only emit dismissed(), and it is closeLater() that hides the dialog and schedules its deletion.
 */
#include "ui/widgets/skin_dialog.h"

#include "ui/desktop/icons.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/stay_on_top.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

constexpr int captionButtonWidthPx = 26;
constexpr int captionButtonHeightPx = 25;

// The band: the active-caption colour with a shadow line on its inner edge, the title image at
// (5, 8) and the title beside it.
class Band final : public QWidget {
public:
    Band(const SkinDialog::Frame& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
    {
        setAccessibleName(QStringLiteral("Title band"));
        // A right click lists the actions added to the band. With the band on the left no buttons
        // are made, so this menu is where the captions appear.
        setContextMenuPolicy(Qt::ActionsContextMenu);
        if (frame.bandAtTop) {
            setFixedHeight(SkinDialog::bandTopPx);
        } else {
            setFixedWidth(SkinDialog::bandLeftPx);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        painter.fillRect(rect(), colours.color(QPalette::Active, QPalette::Highlight));
        painter.setPen(colours.color(QPalette::Shadow));
        if (m_frame.bandAtTop) {
            painter.drawLine(0, height() - 1, width(), height() - 1);
            m_frame.image.paint(&painter, QRect(5, 8, 20, 20));
            painter.setPen(colours.color(QPalette::Active, QPalette::HighlightedText));
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            // The image covers x 5 to 24, so starting at 30 leaves a gap of 5 pixels.
            painter.drawText(QRect(30, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             m_frame.title);
        } else {
            painter.drawLine(width() - 1, 0, width() - 1, height());
            // Measured up from the bottom: in a band 100 pixels high the image starts at 81 and
            // leaves 3 pixels free below it.
            m_frame.image.paint(&painter, QRect(2, height() - 3 - 16, 16, 16));
        }
    }

private:
    // Refers to the dialog's own m_frame, so that member must be set before the band is made and
    // must not be replaced by a shorter-lived object.
    const SkinDialog::Frame& m_frame;
};

} // namespace

// The base class is initialised before m_frame, so taskbarEntry is read before the frame is moved
// from. A dialog with a taskbar entry gets no parent and is therefore not deleted along with the
// one passed in.
SkinDialog::SkinDialog(Frame frame, QWidget* parent)
    : QDialog(frame.taskbarEntry ? nullptr : parent), m_frame(std::move(frame))
{
    setModal(false);
    setWindowTitle(m_frame.taskbarEntry && !m_frame.taskbarCaption.isEmpty() ? m_frame.taskbarCaption
                                                                             : m_frame.title);
    setAccessibleName(m_frame.title);
    if (!m_frame.image.isNull()) {
        setWindowIcon(m_frame.image);
    }
    if (m_frame.taskbarEntry) {
        setWindowFlag(Qt::Window, true);
    }

    auto* band = new Band(m_frame, this);
    m_body = new QWidget(this);
    // Both branches are cast because the conditional operator needs one common pointer type.
    auto* outer = m_frame.bandAtTop ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                    : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(band);
    outer->addWidget(m_body, 1);
    outer->setSizeConstraint(QLayout::SetFixedSize); // the dialog cannot be resized

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 5, 1, 4);
    buttons->setSpacing(1);
    if (m_frame.bandAtTop) {
        auto* bandLayout = new QHBoxLayout(band);
        bandLayout->setContentsMargins(0, 0, 0, 0);
        bandLayout->addStretch(1);
        bandLayout->addLayout(buttons);
    }
    // Registers an action with the band and the dialog, then makes its button if the band is at
    // the top. Captions appear in the order of these calls: Hide, Pin, Close.
    auto addCaption = [&](QAction* action, const char* image) {
        band->addAction(action);
        addAction(action);
        if (!m_frame.bandAtTop) {
            return;
        }
        auto* button = new ImageButton(icon(image), action->text(), ImageButton::Label::None, band);
        button->setImageSize(16);
        button->setFixedSize(captionButtonWidthPx, captionButtonHeightPx);
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        if (action->isCheckable()) {
            // The picture follows the action and not the click, so toggling from the context menu
            // changes it too.
            connect(action, &QAction::toggled, button,
                    [button](bool on) { button->setImage(icon(on ? "veskar-pin-on" : "veskar-pin-off")); });
        }
        buttons->addWidget(button);
    };
    if ((m_frame.captions & Hide) != 0) {
        m_hide = new QAction(QStringLiteral("Hide"), this);
        connect(m_hide, &QAction::triggered, this, [this] { showMinimized(); });
        addCaption(m_hide, "veskar-minimize");
    }
    if ((m_frame.captions & Pin) != 0) {
        m_pin = new QAction(QStringLiteral("Always on top"), this);
        m_pin->setCheckable(true);
        connect(m_pin, &QAction::toggled, this, [this](bool on) { setPinned(on); });
        addCaption(m_pin, "veskar-pin-off");
    }
    if ((m_frame.captions & Close) != 0) {
        m_close = new QAction(QStringLiteral("Close"), this);
        connect(m_close, &QAction::triggered, this, [this] { emit dismissed(); });
        addCaption(m_close, "veskar-close");
    }
}

bool SkinDialog::pinned() const
{
    return (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
}

void SkinDialog::setPinned(bool on)
{
    setStaysOnTop(*this, on);
}

// Deletion waits for the event loop, so a slot of dismissed() may call this while the dialog's own
// code is still running. Repeated calls do nothing.
void SkinDialog::closeLater()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    hide();
    deleteLater();
}

// Refuses the close and leaves the decision to whoever handles dismissed(). Once closeLater() has
// run, the event is accepted and no further signal is sent.
void SkinDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    emit dismissed();
}

// QDialog calls this for Escape. The base version is not called, since it would hide the dialog
// before dismissed() is answered.
void SkinDialog::reject()
{
    if (!m_closing) {
        emit dismissed();
    }
}

} // namespace veskar::ui
