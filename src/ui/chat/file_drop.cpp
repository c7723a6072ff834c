/*
 * Turns a drop of files into offers to one member of the room. It first gathers everybody but the
 * local user, then either offers at once to a single candidate or lets a RecipientDialog call the
 * same lambda later with the chosen serial.
 */
#include "ui/chat/file_drop.h"

#include "app/program.h"
#include "core/port.h"
#include "core/room.h"
#include "files/file_services.h"
#include "ui/boxes/recipient_dialog.h"
#include "ui/desktop/wire_text.h"

#include <QFileInfo>

namespace veskar::ui {

void offerDroppedFiles(app::Program& program, core::Room& room, std::vector<std::string> paths,
                       QWidget* parent)
{
    if (paths.empty()) {
        return;
    }
    core::Port& port = room.port();
    std::vector<RecipientDialog::Candidate> others;
    for (const core::RoomMember& member : room.members()) {
        // Members without a user and the local user are no candidates, so a room holding only
        // oneself ends in the notice below.
        if (member.user != nullptr && member.user != port.me) {
            others.push_back({member.user->serial, fromWire(port, member.user->displayName)});
        }
    }
    if (others.empty()) {
        program.feed().systemNotice(room, nobodyToSendToText);
        return;
    }
    // Found again when the user has picked: anybody may have left meanwhile.
    const core::Serial network = port.network().serial();
    const core::Serial portSerial = port.serial();
    const core::Serial roomSerial = room.serial();
    // Holds serials and its own copy of the paths, because the dialog may run it long after this
    // function returned. A user who is found implies that the port was found too, so the loop can
    // use it unchecked.
    auto offer = [&program, network, portSerial, roomSerial, paths](core::Serial user) {
        core::Port* still = program.findPort(network, portSerial);
        core::PeerUser* to = still != nullptr ? still->findUserBySerial(user) : nullptr;
        if (to == nullptr) {
            return;
        }
        for (const std::string& path : paths) {
            program.files().offerFile(*to, path, {}, still->findRoomBySerial(roomSerial));
        }
    };
    if (others.size() == 1) {
        offer(others.front().user);
        return;
    }
    // One path ending in "notes.txt" is named as such in the question; three paths become "3
    // files".
    const QString what = paths.size() == 1 ? QFileInfo(QString::fromStdString(paths.front())).fileName()
                                           : QStringLiteral("%1 files").arg(paths.size());
    auto* dialog = new RecipientDialog(QStringLiteral("Send %1 to whom?").arg(what), std::move(others),
                                       std::move(offer), parent);
    dialog->show();
}

} // namespace veskar::ui
