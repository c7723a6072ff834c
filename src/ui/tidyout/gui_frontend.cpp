/*
 * Runs the uninstaller's questions and windows on Qt, along with a pause that keeps events
 * flowing. QtFrontend owns the QApplication, so it must exist before a dialog is shown, and each
 * dialog blocks its caller in exec() until the user has answered.
 */
#include "ui/tidyout/gui_frontend.h"

#include "ui/tidyout/uninstall_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace veskar::tidyout {

namespace {

QString fromCodePage(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

class QtFrontend final : public Frontend {
public:
    explicit QtFrontend(const char* programName)
        : m_argv{const_cast<char*>(programName), nullptr}, m_app(m_argc, m_argv)
    {
    }

    void showMessage(std::string_view text, MessageIcon icon) override
    {
        const auto boxIcon = icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning;
        QMessageBox box(boxIcon, fromCodePage(messageCaption), fromCodePage(text), QMessageBox::Ok);
        box.exec();
    }

    bool askYesNo(std::string_view text) override
    {
        QMessageBox box(QMessageBox::Question, fromCodePage(messageCaption), fromCodePage(text),
                        QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    DialogOutcome runDialog(UninstallDialog& dialog) override
    {
        UninstallWindow window(dialog);
        window.exec();
        // The result comes from the dialog's model, not from exec(); a window that ends with no
        // outcome set counts as Cancelled.
        return dialog.outcome().value_or(DialogOutcome::Cancelled);
    }

private:
    // The toolkit sees only the program's name: the script argument is ours alone.
    int m_argc = 1;
    // QApplication keeps referring to argc and argv, so both are members declared before m_app and
    // outlive it.
    char* m_argv[2];
    QApplication m_app;
};

} // namespace

std::unique_ptr<Frontend> makeGuiFrontend(const char* programName)
{
    return std::make_unique<QtFrontend>(programName);
}

Sleeper guiSleeper()
{
    return [](std::uint32_t ms) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
        // User input waits in the queue during the pause, while timers and paints still run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace veskar::tidyout
