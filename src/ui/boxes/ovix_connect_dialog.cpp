/*
 * Puts the server and proxy texts of an OvixConnectModel into a small form. Typing goes to the
 * model edit by edit and button clicks call it directly, so the dialog holds no state beyond its
 * widgets; refresh() carries the model's texts the other way. The model is held by reference and
 * has to stay alive as long as these handlers can run.
 */
#include "ui/boxes/ovix_connect_dialog.h"

#include "app/help_places.h"
#include "relay/ovix_connect_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace veskar::ui {

OvixConnectDialog::OvixConnectDialog(relay::OvixConnectModel& model, QWidget* parent)
    : ProgramDialog(dialogFrame(QStringLiteral("Ovix"), Close, "veskar-ovix"), parent), m_model(model)
{
    setHelpPlace(*this, app::help::ovix);
    showModel(model);
    using relay::OvixConnectModel;
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_server = new QLineEdit(body());
    m_server->setAccessibleName(QString::fromLatin1(OvixConnectModel::serverLabel));
    m_server->setMaxLength(static_cast<int>(OvixConnectModel::addressCharsMax));
    m_server->setMinimumWidth(260);
    m_proxy = new QLineEdit(body());
    m_proxy->setAccessibleName(QString::fromLatin1(OvixConnectModel::proxyLabel));
    m_proxy->setMaxLength(static_cast<int>(OvixConnectModel::addressCharsMax));
    layout->addRow(QString::fromLatin1(OvixConnectModel::serverLabel), m_server);
    layout->addRow(QString::fromLatin1(OvixConnectModel::proxyLabel), m_proxy);
    auto* row = new QHBoxLayout();
    QPushButton* connectButton = addButton(row, body(), OvixConnectModel::connectCaption);
    QPushButton* book = addButton(row, body(), OvixConnectModel::addressBookCaption);
    QPushButton* search = addButton(row, body(), OvixConnectModel::searchProxyCaption);
    QPushButton* cancel = addButton(row, body(), OvixConnectModel::cancelCaption);
    connectButton->setDefault(true);
    layout->addRow(row);
    // textEdited fires for the user's typing but not for setText(), so what refresh() writes into
    // a field is not sent back to the model.
    connect(m_server, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setServer(typedText(value)); });
    connect(m_proxy, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setProxy(typedText(value)); });
    connect(connectButton, &QPushButton::clicked, this, [this] { m_model.connect(); });
    connect(book, &QPushButton::clicked, this, [this] { m_model.addressBook(); });
    connect(search, &QPushButton::clicked, this, [this] {
        m_model.searchProxy();
        // The search may have changed the model's texts, so the fields are read anew; if the model
        // closed meanwhile, refresh() returns at once.
        refresh();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    connect(this, &ProgramDialog::dismissed, this, [this] { m_model.cancel(); });
    refresh();
}

void OvixConnectDialog::refresh()
{
    if (m_model.isClosed()) {
        return;
    }
    // setText() moves the cursor to the end and drops the undo history, so a field that already
    // shows the model's text is left alone.
    if (m_server->text() != shownText(m_model.server())) {
        m_server->setText(shownText(m_model.server()));
    }
    if (m_proxy->text() != shownText(m_model.proxy())) {
        m_proxy->setText(shownText(m_model.proxy()));
    }
}

} // namespace veskar::ui
