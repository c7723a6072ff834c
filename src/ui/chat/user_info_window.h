#pragma once

#include "app/address_book_file.h"
#include "core/serial.h"
#include "core/user_id.h"
#include "ui/widgets/program_dialog.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace veskar::ui {

// "Veskar userinfo": the answer to "Get user info", in read-only fields under their labels, with
// "&Ok" and "&Add to address book". It is bound to the user and port of the answer it shows.
class UserInfoWindow final : public ProgramDialog {
    Q_OBJECT
public:
    static constexpr const char* caption = "Veskar userinfo";
    // The single-line fields, in the order they are shown.
    enum Field : std::size_t {
        Nick,
        Workstation,
        Network,
        InternalId,
        RealName,
        Company,
        Email,
        Phone,
        WebPage,
        fieldCount
    };

    // addToBook opens the users address book with the given entry filled in.
    UserInfoWindow(core::Serial port, const core::UserId& user, std::string portDescription,
                   std::function<void(const app::BookEntry&)> addToBook, QWidget* parent);

    core::Serial port() const { return m_port; }
    const core::UserId& user() const { return m_user; }
    // Whether an answer from this user on this port belongs here.
    bool accepts(core::Serial port, const core::UserId& user) const
    {
        return port == m_port && user == m_user;
    }
    // Part 0: nick, computer, real name, company, e-mail, web page, phone; part 1: contact address
    // and notes.
    void setPart(int part, const std::vector<std::string>& texts);

    QString fieldText(Field field) const;
    QString contactAddress() const;
    QString notes() const;

private:
    core::Serial m_port;
    core::UserId m_user;
    std::array<QLineEdit*, fieldCount> m_fields{};
    QPlainTextEdit* m_address = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

} // namespace veskar::ui
