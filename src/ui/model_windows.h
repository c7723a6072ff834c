#pragma once

#include "core/user_id.h"
#include "ui/widgets/skin_dialog.h"

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace veskar::files {
class ProgressWindow;
class RemoteFolderWindow;
} // namespace veskar::files
namespace veskar::messaging {
class ComposeWindow;
class MessagesWindow;
} // namespace veskar::messaging
namespace veskar::permissions {
class QueryDialog;
class RoomRightsPicker;
} // namespace veskar::permissions
namespace veskar::relay {
class OvixConnectDialog;
}

// The dialogs drawn on the program's models. Each forwards the user's clicks and edits to its
// model and redraws on refresh(); the model's "closed" closes it (QtFrontend does that), and
// closing the window is forwarded to the model, never acted on alone.
namespace veskar::ui {

// "Veskar userinfo": the two parts of a user-information reply.
class UserInfoWindow final : public SkinDialog {
    Q_OBJECT
public:
    UserInfoWindow(const core::UserId& user, QWidget* parent);
    const core::UserId& user() const { return m_user; }
    void setPart(int part, const std::vector<std::string>& fields);
    QString text() const;

private:
    core::UserId m_user;
    QLabel* m_fields = nullptr;
    std::vector<std::string> m_parts[2];
};

// The consent question: "&Allow", "&Get user info" and "&Deny".
class QueryWindow final : public SkinDialog {
    Q_OBJECT
public:
    QueryWindow(permissions::QueryDialog& model, QWidget* parent);
};

// The access or conference picker of a room: a mode and its password.
class RoomRightsWindow final : public SkinDialog {
    Q_OBJECT
public:
    RoomRightsWindow(permissions::RoomRightsPicker& model, QWidget* parent);

private:
    QLineEdit* m_password = nullptr;
};

// A transfer's progress: file, peer, progress, rate, time left and "&Stop".
class ProgressView final : public SkinDialog {
    Q_OBJECT
public:
    explicit ProgressView(files::ProgressWindow& model);
    void refresh();

private:
    files::ProgressWindow& m_model;
    QLabel* m_file = nullptr;
    QLabel* m_peer = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_rate = nullptr;
    QLabel* m_timeLeft = nullptr;
    QProgressBar* m_bar = nullptr;
};

// Another user's shared folder: its entries with sizes, up, get and run.
class RemoteFolderView final : public SkinDialog {
    Q_OBJECT
public:
    explicit RemoteFolderView(files::RemoteFolderWindow& model);
    void refresh();

private:
    files::RemoteFolderWindow& m_model;
    QLabel* m_header = nullptr;
    QTreeWidget* m_rows = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_up = nullptr;
    bool m_refreshing = false;
};

// The messages that arrived: the list, the selected one's text and the window's buttons.
class MessagesView final : public SkinDialog {
    Q_OBJECT
public:
    explicit MessagesView(messaging::MessagesWindow& model);
    void refresh();

private:
    messaging::MessagesWindow& m_model;
    QListWidget* m_list = nullptr;
    QLabel* m_header = nullptr;
    QPlainTextEdit* m_text = nullptr;
    bool m_refreshing = false;
};

// A message being written: where to, subject, text, delivery receipt, "&Send".
class ComposeView final : public SkinDialog {
    Q_OBJECT
public:
    explicit ComposeView(messaging::ComposeWindow& model);
    void refresh();

private:
    messaging::ComposeWindow& m_model;
    QComboBox* m_network = nullptr;
    QComboBox* m_user = nullptr;
    QLineEdit* m_nick = nullptr;
    QLineEdit* m_workstation = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_receipt = nullptr;
    QPushButton* m_mode = nullptr;
    QPushButton* m_send = nullptr;
    bool m_refreshing = false;
};

// Joining a network through an Ovix server (and proxy).
class OvixView final : public SkinDialog {
    Q_OBJECT
public:
    OvixView(relay::OvixConnectDialog& model, QWidget* parent);

private:
    QLineEdit* m_server = nullptr;
    QLineEdit* m_proxy = nullptr;
};

} // namespace veskar::ui
