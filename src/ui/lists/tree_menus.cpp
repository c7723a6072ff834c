/*
 * Builds the context menus of the tree's items and carries out what their entries start. An item
 * is known by serial numbers, not by pointers: the menu is laid out from the objects as they are
 * when it is filled, and they are looked up again when an entry is chosen, since a network, room
 * or user can go while the menu is up. Double-clicks and dropped files use the same lookup without
 * showing a menu. The work itself is passed on to the program's services or to the callbacks given
 * at construction.
 */
#include "ui/lists/tree_menus.h"

#include "app/program.h"
#include "chat/rooms.h"
#include "core/presence.h"
#include "core/wire_text.h"
#include "files/file_services.h"
#include "messaging/messaging.h"
#include "permissions/requests.h"
#include "permissions/room_rights_model.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/prompt_dialog.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace veskar::ui {

namespace {

constexpr const char* alertPromptText = "Alert text (you may leave it empty)";

// The objects of an item, found again; any of them may be gone.
struct Found {
    core::Network* network = nullptr;
    core::Port* port = nullptr;
    core::Room* room = nullptr;
    core::PeerUser* user = nullptr;
};

// Goes from the network to the port, then to the room and the user. A missing network or port ends
// the search and leaves the rest null, so a user that was found implies a port and a network.
Found find(app::Program& program, const ItemRef& item)
{
    Found found;
    found.network = program.networks().find(item.network);
    if (found.network == nullptr) {
        return found;
    }
    found.port = found.network->findPortBySerial(item.port);
    if (found.port == nullptr) {
        return found;
    }
    // Room 0 stands for the port's main room, which comes with the port. Any other serial has to
    // be found, so the room can be null although the port is there.
    found.room = item.room != 0 ? found.port->findRoomBySerial(item.room) : &found.port->mainRoom();
    if (item.user != 0) {
        found.user = found.port->findUserBySerial(item.user);
    }
    return found;
}

// Adds an entry whose action runs with the item's objects found again.
void entry(QMenu& menu, const QString& text, app::Program& program, const ItemRef& item,
           std::function<void(const Found&)> action)
{
    QAction* added = menu.addAction(text);
    // The item is copied into the action, as the caller's reference need not last until the click.
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(added, &QAction::triggered, &menu, [&program, item, action = std::move(action)] {
        const Found found = find(program, item);
        // What must still exist depends on the kind: the network alone for a network, the port and
        // the room as well for a port or a room, and the user too for a user. The actions can
        // therefore use those pointers without checking them.
        const bool complete =
            found.network != nullptr && (item.kind == ItemRef::Kind::Network ||
                                         (found.port != nullptr && found.room != nullptr &&
                                          (item.kind != ItemRef::Kind::User || found.user != nullptr)));
        if (complete) {
            action(found);
        }
    });
}

} // namespace

void TreeMenus::fill(QMenu& menu, const ItemRef& item) const
{
    app::Program& program = m_uses.program;
    const Found found = find(program, item);
    if (found.network == nullptr) {
        return;
    }
    switch (item.kind) {
    case ItemRef::Kind::None:
        return;
    case ItemRef::Kind::Network: {
        entry(menu, QStringLiteral("View network"), program, item,
              [this](const Found& f) { m_uses.viewNetwork(*f.network); });
        const core::Serial network = item.network;
        entry(menu, QStringLiteral("Add new port..."), program, item,
              [this, network](const Found&) { m_uses.askPortNumber(network); });
        if (!found.network->isLan()) {
            entry(menu, QStringLiteral("Leave network"), program, item,
                  [&program](const Found& f) { program.presence().closeNetwork(*f.network); });
        }
        return;
    }
    case ItemRef::Kind::Port:
    case ItemRef::Kind::Room: {
        // Ports and rooms share these entries; an item with room 0 gets the port's main room here.
        // A null room leaves the menu empty.
        if (found.room == nullptr) {
            return;
        }
        entry(menu, QStringLiteral("View room"), program, item,
              [this](const Found& f) { m_uses.viewRoom(*f.room); });
        // The command is run in the port's main room, whichever room of the port was clicked.
        entry(menu, QStringLiteral("Add new room..."), program, item,
              [&program](const Found& f) { program.commands().handleLine(f.port->mainRoom(), "/create"); });
        // Without an own member in the room there is nothing to leave, so the menu stays at two
        // entries. The rights entries need ownership on top of membership.
        if (found.room->ownMember() != nullptr) {
            entry(menu, QStringLiteral("Leave room"), program, item,
                  [&program](const Found& f) { program.rooms().leaveRoom(*f.room); });
            if (found.room->ownMemberIsOwner()) {
                menu.addSeparator();
                entry(menu, QStringLiteral("Access rights..."), program, item, [&program](const Found& f) {
                    program.requests().openRoomRights(*f.room, permissions::RoomRightsKind::Access);
                });
                entry(menu, QStringLiteral("Conference rights..."), program, item,
                      [&program](const Found& f) {
                          program.requests().openRoomRights(*f.room, permissions::RoomRightsKind::Conference);
                      });
            }
        }
        return;
    }
    case ItemRef::Kind::User: {
        if (found.user == nullptr || found.room == nullptr) {
            return;
        }
        const bool self = found.port->isMe(*found.user);
        if (!self) {
            entry(menu, QStringLiteral("Private chat"), program, item,
                  [&program](const Found& f) { program.rooms().openPrivateChat(*f.port, *f.user); });
        }
        entry(menu, QStringLiteral("Get user info"), program, item,
              [&program](const Found& f) { program.presence().requestWhois(*f.port, *f.user); });
        // One's own menu ends here, with "Get user info" as its single entry.
        if (self) {
            return;
        }
        // The alert's text is asked for first; it may stay empty.
        QPointer<QWidget> owner = menu.parentWidget() != nullptr ? menu.parentWidget()->window() : nullptr;
        // The objects passed in are not used: the prompt is answered later, so its answer looks
        // them up again. The owner window is held by a guarded pointer because it can be gone when
        // the entry is chosen; the prompt then opens without a parent.
        entry(menu, QStringLiteral("Alert user"), program, item, [&program, item, owner](const Found&) {
            auto* prompt = new PromptDialog(
                QString::fromLatin1(alertPromptText), PromptDialog::Mode::Plain,
                [&program, item](const QString& text) {
                    const Found again = find(program, item);
                    if (again.port == nullptr || again.user == nullptr || again.room == nullptr) {
                        return;
                    }
                    const platform::TextEncoding& encoding = again.port->network().encoding();
                    const std::string typed = typedText(text);
                    // A single character that the network's encoding lacks stops the whole alert,
                    // and the user is told why. The conversion below thus gets only text that the
                    // encoding can carry.
                    if (const auto missing = encoding.missingCharacters(typed); !missing.empty()) {
                        program.frontend().messageBox(core::uncarriedText(encoding, missing) +
                                                      ". The alert was not sent. To send it, " +
                                                      std::string(core::encodingHintText) + ".");
                        return;
                    }
                    program.messaging().sendAlert(*again.port, *again.user, *again.room,
                                                  encoding.fromUtf8(typed));
                },
                owner.data());
            prompt->show();
        });
        entry(menu, QStringLiteral("Mail user..."), program, item,
              [&program](const Found& f) { program.messaging().composeTo(f.port, f.user); });
        // No path is given here, while sendFiles passes one for each dropped file.
        entry(menu, QStringLiteral("Send file..."), program, item,
              [&program](const Found& f) { program.files().offerFile(*f.user, std::nullopt, {}, f.room); });
        entry(menu, QStringLiteral("Browse files..."), program, item,
              [&program](const Found& f) { program.files().browseFolder(*f.user, {}, true); });
        if (!found.room->ownMemberIsOwner()) {
            return;
        }
        menu.addSeparator();
        entry(menu, QStringLiteral("Kick user"), program, item,
              [&program](const Found& f) { program.rooms().kick(*f.room, *f.user); });
        // The member record decides if there is one, otherwise the user's main room rights do.
        // With talk 0 in the record and mainTalk 1, talks is false and "Make auditor" is offered.
        // These rights are read while the menu is filled, so its entries stay as they are if the
        // rights change before the click.
        const core::RoomMember* member = found.room->findMember(*found.user);
        const bool talks = member != nullptr ? member->talk != 0 : found.user->mainTalk != 0;
        const bool owns = member != nullptr ? member->owner != 0 : found.user->mainOwner != 0;
        if (talks) {
            entry(menu, QStringLiteral("Make reader"), program, item,
                  [&program](const Found& f) { program.rooms().makeReader(*f.room, *f.user); });
        } else {
            entry(menu, QStringLiteral("Make auditor"), program, item,
                  [&program](const Found& f) { program.rooms().makeAuditor(*f.room, *f.user); });
        }
        if (!owns) {
            entry(menu, QStringLiteral("Make owner"), program, item,
                  [&program](const Found& f) { program.rooms().makeOwner(*f.room, *f.user); });
        }
        return;
    }
    }
}

bool TreeMenus::takesFiles(const ItemRef& item) const
{
    if (item.kind != ItemRef::Kind::User) {
        return false;
    }
    const Found found = find(m_uses.program, item);
    // The port needs no check of its own, as a user is looked up only in a port that was found.
    return found.user != nullptr && !found.port->isMe(*found.user);
}

void TreeMenus::sendFiles(const ItemRef& item, const std::vector<std::string>& paths) const
{
    // Repeats the check because the user may have left since the item was first asked about; it
    // also guarantees the user used in the loop.
    if (!takesFiles(item)) {
        return;
    }
    const Found found = find(m_uses.program, item);
    for (const std::string& path : paths) {
        m_uses.program.files().offerFile(*found.user, path, {}, found.room);
    }
}

void TreeMenus::runFirst(const ItemRef& item) const
{
    if (item.kind == ItemRef::Kind::User) {
        // Private chat, also with oneself: the operation refuses that with its own message.
        const Found found = find(m_uses.program, item);
        // The menu's first entry would not do here: for oneself it is "Get user info". The room is
        // not needed, so an item whose room has closed still opens the chat.
        if (found.port != nullptr && found.user != nullptr) {
            m_uses.program.rooms().openPrivateChat(*found.port, *found.user);
        }
        return;
    }
    // This menu is filled but not shown, which keeps the default action in step with fill: "View
    // network" or "View room". The trigger runs the action before it returns, so the local menu
    // lasts long enough.
    QMenu menu;
    fill(menu, item);
    const QList<QAction*> actions = menu.actions();
    if (!actions.isEmpty()) {
        actions.first()->trigger();
    }
}

} // namespace veskar::ui
