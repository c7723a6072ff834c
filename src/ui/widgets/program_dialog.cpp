/*
 * Provides a modeless, fixed-size dialog that reports the wish to close instead of closing. The
 * close action, Esc and the window's own close all end in dismissed(), and the window goes only
 * when closeLater() is called, directly or through modelClosed(). After that m_closing keeps
 * dismissed() from being sent by closeEvent() or reject().
 */
#include "ui/widgets/program_dialog.h"

#include "ui/widgets/stay_on_top.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace veskar::ui {

ProgramDialog::ProgramDialog(Frame frame, QWidget* parent)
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

    m_body = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_body, 1);
    outer->setSizeConstraint(QLayout::SetFixedSize); // the dialog cannot be resized

    // The caption commands: a right click on the dialog offers them.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    if ((m_frame.captions & Hide) != 0) {
        m_hide = new QAction(QStringLiteral("Hide"), this);
        connect(m_hide, &QAction::triggered, this, [this] { showMinimized(); });
        addAction(m_hide);
    }
    if ((m_frame.captions & Pin) != 0) {
        m_pin = new QAction(QStringLiteral("Always on top"), this);
        m_pin->setCheckable(true);
        connect(m_pin, &QAction::toggled, this, [this](bool on) { setPinned(on); });
        addAction(m_pin);
    }
    if ((m_frame.captions & Close) != 0) {
        m_close = new QAction(QStringLiteral("Close"), this);
        connect(m_close, &QAction::triggered, this, [this] { emit dismissed(); });
        addAction(m_close);
    }
}

bool ProgramDialog::pinned() const
{
    // Read from the window flags rather than the action, so it also holds for a dialog without a
    // Pin command.
    return (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
}

void ProgramDialog::setPinned(bool on)
{
    setStaysOnTop(*this, on);
}

void ProgramDialog::closeLater()
{
    if (m_closing) {
        return;
    }
    // Set before hide(), so that a close arriving from now on is accepted and a second
    // closeLater() does nothing.
    m_closing = true;
    hide();
    deleteLater();
}

void ProgramDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Ignoring the event keeps the window open until its owner answers dismissed().
    event->ignore();
    emit dismissed();
}

// Esc arrives here. QDialog::reject() is not called, since it would hide the dialog before the
// owner has decided.
void ProgramDialog::reject()
{
    if (!m_closing) {
        emit dismissed();
    }
}

} // namespace veskar::ui
