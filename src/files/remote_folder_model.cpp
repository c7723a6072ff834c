#include "files/remote_folder_model.h"

#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/settings.h"
#include "files/file_services.h"
#include "files/file_views.h"
#include "files/port_files.h"
#include "files/transfer_texts.h"
#include "permissions/request_sender.h"
#include "platform/event_loop.h"

namespace veskar::files {

namespace {

// Blanks inside the text stay: for " \ta b " the first kept index is 2 and the last is 4, so three
// characters, "a b", remain. A text of blanks only gives an empty one.
std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

RemoteFolderModel::RemoteFolderModel(FileServices& services, const core::Port& port,
                                     const core::PeerUser& user)
    : m_services(services), m_encoding(&port.network().encoding()), m_network(port.network().serial()),
      m_port(port.serial()), m_user(user.serial), m_displayName(user.displayName)
{
}

RemoteFolderModel::~RemoteFolderModel()
{
    closeViews();
}

std::string RemoteFolderModel::header() const
{
    return m_currentFolder.empty() ? std::string(rootFolderText) : m_encoding->toUtf8(m_currentFolder);
}

std::string RemoteFolderModel::statusText() const
{
    if (!m_selected || *m_selected >= m_rows.size()) {
        return " " + std::to_string(m_rows.size()) + " file(s)";
    }
    const ListingEntry& row = m_rows[*m_selected];
    std::string text = " " + shownName(row);
    if (!row.isFolder()) {
        text += " (" + sizeText(row.sizeBytes) + ")";
    }
    return text;
}

void RemoteFolderModel::show(const FolderListing& listing)
{
    // A blank path becomes empty here, which header, upEnabled and pathOf take for the root.
    m_currentFolder = trimBlanks(listing.path);
    m_rows = listing.entries;
    // The old index would point at an unrelated row of the new listing.
    m_selected.reset();
    changed();
}

void RemoteFolderModel::select(std::optional<std::size_t> row)
{
    m_selected = row && *row < m_rows.size() ? row : std::nullopt;
    changed();
}

std::optional<std::string_view> RemoteFolderModel::activateText() const
{
    if (!m_selected || *m_selected >= m_rows.size()) {
        return std::nullopt;
    }
    return m_rows[*m_selected].isFolder() ? openFolderText : fetchFileText;
}

std::string RemoteFolderModel::pathOf(std::size_t row) const
{
    const std::string& name = m_rows.at(row).name;
    return m_currentFolder.empty() ? name : m_currentFolder + "\\" + name;
}

core::PeerUser* RemoteFolderModel::reachableUser() const
{
    core::Port* port = m_services.uses().networks.findPort(m_network, m_port);
    core::PeerUser* user = port ? port->findUserBySerial(m_user) : nullptr;
    if (!user) {
        m_services.messageBox(m_encoding->toUtf8(m_displayName) + std::string(unreachableText));
    }
    return user;
}

void RemoteFolderModel::activate(std::size_t row)
{
    if (row >= m_rows.size()) {
        return;
    }
    if (m_rows[row].isFolder()) {
        browse(row);
    } else {
        getFile(row);
    }
}

void RemoteFolderModel::browse(std::size_t row)
{
    if (row >= m_rows.size() || !m_rows[row].isFolder()) {
        return;
    }
    if (core::PeerUser* user = reachableUser()) {
        m_services.browseFolder(*user, pathOf(row), false);
    }
}

void RemoteFolderModel::getFile(std::size_t row)
{
    if (row >= m_rows.size() || m_rows[row].isFolder()) {
        return;
    }
    if (core::PeerUser* user = reachableUser()) {
        m_services.requestFile(*user, pathOf(row), {});
    }
}

void RemoteFolderModel::executeFile(std::size_t row)
{
    if (row >= m_rows.size() || m_rows[row].isFolder()) {
        return;
    }
    if (core::PeerUser* user = reachableUser()) {
        m_services.executeRemote(*user, pathOf(row), {}, {});
    }
}

void RemoteFolderModel::goUp()
{
    if (!upEnabled()) {
        return;
    }
    // "a\b" goes up to "a"; "a" has no backslash, so the path becomes empty and the root is asked
    // for.
    const auto cut = m_currentFolder.rfind('\\');
    const std::string up = cut == std::string::npos ? std::string() : m_currentFolder.substr(0, cut);
    if (core::PeerUser* user = reachableUser()) {
        m_services.browseFolder(*user, up, false);
    }
}

void RemoteFolderModel::close()
{
    // Closing destroys this model, so it is posted rather than done inside its own method. The
    // task holds a weak pointer and the serial: if the services or the window are gone by then,
    // nothing happens.
    std::weak_ptr<FileServices> owner = m_services.weak_from_this();
    const core::Serial serial = m_serial;
    m_services.uses().loop.post([owner, serial] {
        if (auto services = owner.lock()) {
            services->closeRemoteFolder(serial);
        }
    });
}

} // namespace veskar::files
