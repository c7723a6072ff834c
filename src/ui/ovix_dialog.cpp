/*
 * Builds the Ovix connect form and ties it to its model in both directions. Typing goes to the
 * model through toWire(), and refresh() brings the model's texts back through fromWire(). The
 * buttons act on the model, which is held by reference and so must outlive the dialog.
 */
#include "ui/ovix_dialog.h"

#include "relay/ovix_connect_dialog.h"
#include "ui/dialog_parts.h"
#include "ui/wire_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace veskar::ui {

OvixDialog::OvixDialog(relay::OvixConnectDialog& model, QWidget* parent)
    : SkinDialog(dialogFrame(QStringLiteral("Ovix"), Close, "veskar-ovix"), parent), m_model(model)
{
    using relay::OvixConnectDialog;
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_server = new QLineEdit(body());
    m_server->setAccessibleName(QString::fromLatin1(OvixConnectDialog::serverLabel));
    m_server->setMaxLength(static_cast<int>(OvixConnectDialog::addressCharsMax));
    m_server->setMinimumWidth(260);
    m_proxy = new QLineEdit(body());
    m_proxy->setAccessibleName(QString::fromLatin1(OvixConnectDialog::proxyLabel));
    m_proxy->setMaxLength(static_cast<int>(OvixConnectDialog::addressCharsMax));
    layout->addRow(QString::fromLatin1(OvixConnectDialog::serverLabel), m_server);
    layout->addRow(QString::fromLatin1(OvixConnectDialog::proxyLabel), m_proxy);
    auto* row = new QHBoxLayout();
    QPushButton* connectButton = addButton(row, body(), OvixConnectDialog::connectCaption);
    QPushButton* book = addButton(row, body(), OvixConnectDialog::addressBookCaption);
    QPushButton* search = addButton(row, body(), OvixConnectDialog::searchProxyCaption);
    QPushButton* cancel = addButton(row, body(), OvixConnectDialog::cancelCaption);
    connectButton->setDefault(true);
    layout->addRow(row);
    // textEdited fires for the user's typing but not for setText(), so refresh() does not write
    // its own texts back into the model.
    connect(m_server, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setServer(toWire(value)); });
    connect(m_proxy, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setProxy(toWire(value)); });
    connect(connectButton, &QPushButton::clicked, this, [this] { m_model.connect(); });
    connect(book, &QPushButton::clicked, this, [this] { m_model.addressBook(); });
    connect(search, &QPushButton::clicked, this, [this] {
        m_model.searchProxy();
        // The fields are read again right after the search, so a text it changed in the model
        // shows at once.
        refresh();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    // A dismissed dialog reaches the model as the same cancel() as the Cancel button.
    connect(this, &SkinDialog::dismissed, this, [this] { m_model.cancel(); });
    refresh();
}

void OvixDialog::refresh()
{
    // A closed model is not read; the fields keep what they last showed.
    if (m_model.isClosed()) {
        return;
    }
    // setText() moves the cursor to the end, so a field that already matches is left alone.
    if (m_server->text() != fromWire(m_model.server())) {
        m_server->setText(fromWire(m_model.server()));
    }
    if (m_proxy->text() != fromWire(m_model.proxy())) {
        m_proxy->setText(fromWire(m_model.proxy()));
    }
}

} // namespace veskar::ui
