/*
 * Shows one user's details in read-only fields and can pass some of them on as an address book
 * entry. The constructor builds the fields and fills in the two values known from the start, the
 * internal ID and the network; the rest stay empty until setPart() delivers them, part by part and
 * in any order. The add button reads the fields back when it is clicked, so the entry holds what
 * is on display at that moment.
 */
#include "ui/chat/user_info_window.h"

#include "app/help_places.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

// Indexed by Field, so the order must follow the enum; a label left out at the end would become a
// null pointer.
constexpr const char* fieldLabels[UserInfoWindow::fieldCount] = {
    "Veskar name", "Workstation", "Veskar network", "Veskar Internal ID", "Real Name",
    "Company",     "Email",       "Phone",          "Web page",
};
constexpr const char* addressLabel = "Contact address";
constexpr const char* notesLabel = "Notes";
constexpr const char* okCaption = "&Ok";
constexpr const char* addCaption = "&Add to address book";

// Where each text of part 0 of the answer goes.
constexpr UserInfoWindow::Field part0Fields[] = {
    UserInfoWindow::Nick,  UserInfoWindow::Workstation, UserInfoWindow::RealName, UserInfoWindow::Company,
    UserInfoWindow::Email, UserInfoWindow::WebPage,     UserInfoWindow::Phone,
};

// The caption is a separate label widget, so the same text is also set as the accessible name
// here.
QLineEdit* readOnlyLine(QWidget* parent, const char* name)
{
    auto* line = new QLineEdit(parent);
    line->setReadOnly(true);
    line->setAccessibleName(QString::fromLatin1(name));
    line->setMinimumWidth(200);
    return line;
}

QPlainTextEdit* readOnlyText(QWidget* parent, const char* name)
{
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setAccessibleName(QString::fromLatin1(name));
    text->setFixedHeight(64);
    return text;
}

} // namespace

UserInfoWindow::UserInfoWindow(core::Serial port, const core::UserId& user, std::string portDescription,
                               std::function<void(const app::BookEntry&)> addToBook, QWidget* parent)
    : ProgramDialog(dialogFrame(QString::fromLatin1(caption), Close, "veskar-users", true), parent),
      m_port(port), m_user(user)
{
    setHelpPlace(*this, app::help::userInformation);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        m_fields[i] = readOnlyLine(body(), fieldLabels[i]);
        // Two fields share a pair of grid rows, label above and line below. InternalId, index 3,
        // gets its label in row 2, column 1 and its line in row 3; WebPage, index 8, stands alone
        // in rows 8 and 9.
        const int row = static_cast<int>(i / 2) * 2;
        const int column = static_cast<int>(i % 2);
        grid->addWidget(plainLabel(body(), QString::fromLatin1(fieldLabels[i])), row, column);
        grid->addWidget(m_fields[i], row + 1, column);
    }
    layout->addLayout(grid);
    m_address = readOnlyText(body(), addressLabel);
    m_notes = readOnlyText(body(), notesLabel);
    layout->addWidget(plainLabel(body(), QString::fromLatin1(addressLabel)));
    layout->addWidget(m_address);
    layout->addWidget(plainLabel(body(), QString::fromLatin1(notesLabel)));
    layout->addWidget(m_notes);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), okCaption);
    QPushButton* add = addButton(row, body(), addCaption);
    ok->setDefault(true);
    layout->addLayout(row);

    // These two are not among the texts of part 0, so setPart() never overwrites them.
    m_fields[InternalId]->setText(QString::fromStdString(user.toString()));
    m_fields[Network]->setText(shownText(portDescription));
    connect(ok, &QPushButton::clicked, this, &ProgramDialog::closeLater);
    connect(this, &ProgramDialog::dismissed, this, &ProgramDialog::closeLater);
    connect(add, &QPushButton::clicked, this, [this, addToBook = std::move(addToBook)] {
        // An empty callback makes the button do nothing. The entry's fields go by position: real
        // name, nick, workstation, email. The window stays open afterwards.
        if (addToBook) {
            app::BookEntry entry;
            entry.fields = {typedText(fieldText(RealName)), typedText(fieldText(Nick)),
                            typedText(fieldText(Workstation)), typedText(fieldText(Email))};
            addToBook(entry);
        }
    });
}

void UserInfoWindow::setPart(int part, const std::vector<std::string>& texts)
{
    if (part == 0) {
        // The answer's order differs from the order on screen: texts[5] is the web page and
        // texts[6] the phone. A short answer empties the remaining fields, so nothing from an
        // earlier one stays: with three texts only nick, workstation and real name are filled.
        // Extra texts and other part numbers are ignored.
        for (std::size_t i = 0; i < std::size(part0Fields); ++i) {
            m_fields[part0Fields[i]]->setText(i < texts.size() ? shownText(texts[i]) : QString());
        }
    } else if (part == 1) {
        m_address->setPlainText(!texts.empty() ? shownText(texts[0]) : QString());
        m_notes->setPlainText(texts.size() > 1 ? shownText(texts[1]) : QString());
    }
}

QString UserInfoWindow::fieldText(Field field) const
{
    // fieldCount is itself a Field value, so it has to be kept out of the array.
    return field < fieldCount ? m_fields[field]->text() : QString();
}

QString UserInfoWindow::contactAddress() const
{
    return m_address->toPlainText();
}

QString UserInfoWindow::notes() const
{
    return m_notes->toPlainText();
}

} // namespace veskar::ui
