#pragma once

#include "core/presentation_model.h"

#include <QDialog>
#include <QIcon>

class QAction;

namespace veskar::ui {

// The program's dialog, in the desktop's own frame with its title: a fixed size, and the caption
// commands of the system's dialogs (hide, always on top, close) as actions, offered in the
// dialog's context menu. A dialog with its own taskbar entry is a top-level window with the given
// caption and icon; the others belong to their parent.
//
// The dialog never closes on its own when the user dismisses it: dismissed() tells its owner,
// which answers its model, and the model's closing closes the window. A dialog on a model watches
// it (showModel): it draws again when the model changed (refresh) and closes when it closed.
// Closing with closeLater() deletes it on a later turn, never under the caller.
class ProgramDialog : public QDialog, public core::ModelView {
    Q_OBJECT
public:
    enum Caption : unsigned { NoCaption = 0, Hide = 1, Pin = 2, Close = 4 };

    struct Frame {
        QString title{};           // the window title
        unsigned captions = Close; // Caption bits
        bool taskbarEntry = false; // a top-level window of its own
        QString taskbarCaption{};  // its caption, with taskbarEntry
        QIcon image{};             // the window icon
    };

    ProgramDialog(Frame frame, QWidget* parent = nullptr);

    // Where the dialog's controls go.
    QWidget* body() const { return m_body; }
    QAction* hideAction() const { return m_hide; }
    QAction* pinAction() const { return m_pin; }
    QAction* closeAction() const { return m_close; }
    bool pinned() const;

    // Closes the window and deletes it on a later turn of the loop.
    void closeLater();
    // The model this dialog shows from now on.
    void showModel(core::PresentationModel& model) { watch(model); }

    // core::ModelView
    void modelChanged() override { refresh(); }
    void modelClosed() override { closeLater(); }

signals:
    // The user asked to close the dialog (close action, Esc, the window's close).
    void dismissed();

protected:
    // Draws what the model shows now.
    virtual void refresh() {}
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setPinned(bool on);

    Frame m_frame;
    QWidget* m_body = nullptr;
    QAction* m_hide = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_close = nullptr;
    bool m_closing = false;
};

} // namespace veskar::ui
