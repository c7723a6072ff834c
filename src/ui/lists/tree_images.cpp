/*
 * Paints the tree icons in layers from named icons and describes the same images in words. An
 * image number carries its flags as bits: userImage and roomImage put them together, while compose
 * and treeImageText take them apart, so a change to a bit or to the bases in treeImage has to be
 * made in all four. treeIcon draws an image at its first use and keeps it for later calls.
 */
#include "ui/lists/tree_images.h"

#include "core/peer_user.h"
#include "core/room.h"
#include "ui/desktop/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <array>

namespace veskar::ui {

namespace {

constexpr int imageWidthPx = 19;
constexpr int imageHeightPx = 22;

QPixmap canvas()
{
    // The canvas is 38 by 44 pixels. A new pixmap has undefined content, hence the transparent
    // fill.
    QPixmap pixmap(imageWidthPx * 2, imageHeightPx * 2); // drawn at twice the size for sharp scaling
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void draw(QPainter& painter, const char* name)
{
    // Each layer fills the whole canvas, so a badge icon must hold its mark at the right place
    // within a full-size image.
    icon(name).paint(&painter, QRect(0, 0, imageWidthPx * 2, imageHeightPx * 2));
}

// A small padlock in the bottom-right corner: access is restricted.
void padlock(QPainter& painter)
{
    // Coordinates are those of the doubled canvas. Arc angles count in sixteenths of a degree, so
    // 180 * 16 is the upper half circle; its ends meet the body at y 29.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(24, 24, 10, 10), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd4, 0xa0, 0x17));
    painter.drawRoundedRect(QRectF(22, 29, 14, 11), 2, 2);
}

QIcon compose(int index)
{
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    // The low three bits are used directly, as users start at 0: image 5 is the away figure with
    // the owner badge.
    if (index < treeImage::room) {
        draw(painter, (index & 1) != 0 ? "veskar-tree-user-away" : "veskar-tree-user");
        if ((index & 2) != 0) {
            draw(painter, "veskar-tree-badge-talk");
        }
        if ((index & 4) != 0) {
            draw(painter, "veskar-tree-badge-owner");
        }
    } else if (index < treeImage::network) {
        const bool port = index >= treeImage::port;
        // Image 14 is a port with flags 14 - 12 = 2, a main room with a padlock; image 9 is a room
        // with flags 1, the moderated picture.
        const int flags = index - (port ? treeImage::port : treeImage::room);
        const bool restrictedTalk = (flags & 1) != 0;
        const bool restrictedAccess = (flags & 2) != 0;
        if (port) {
            draw(painter, "veskar-tree-mainroom");
            if (restrictedTalk) {
                // SourceAtop tints only where the icon has already painted, leaving the background
                // transparent. The mode is set back so that the padlock is drawn normally.
                painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                painter.fillRect(pixmap.rect(), QColor(200, 0, 0, 110));
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        } else {
            draw(painter, restrictedTalk ? "veskar-tree-room-moderated" : "veskar-tree-room");
        }
        if (restrictedAccess) {
            padlock(painter);
        }
    } else if (index == treeImage::network) {
        draw(painter, "veskar-tree-network");
    } else {
        // Only notInRoom gets here, since treeIcon turns away numbers out of range.
        draw(painter, "veskar-tree-notinroom");
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon treeIcon(int index)
{
    // Filled on demand, so no pixmap is made before the first call. Pixmaps belong to the GUI
    // thread, and the array has no lock.
    static std::array<QIcon, treeImage::count> images;
    if (index < 0 || index >= treeImage::count) {
        return {};
    }
    QIcon& image = images[static_cast<std::size_t>(index)];
    if (image.isNull()) {
        image = compose(index);
    }
    return image;
}

QString treeImageText(int index)
{
    constexpr int awayBit = 1;
    constexpr int talkBit = 2;
    constexpr int ownerBit = 4;
    constexpr int restrictedTalkBit = 1;
    constexpr int restrictedAccessBit = 2;
    QStringList words;
    if (index >= 0 && index < treeImage::room) {
        if ((index & ownerBit) != 0) {
            words << QStringLiteral("Owner");
        }
        if ((index & talkBit) != 0) {
            words << QStringLiteral("May talk");
        }
        // "Member" stands in when neither right is set, whether away or not: image 1 reads
        // "Member, Away", image 5 "Owner, Away".
        if ((index & (ownerBit | talkBit)) == 0) {
            words << QStringLiteral("Member");
        }
        if ((index & awayBit) != 0) {
            words << QStringLiteral("Away");
        }
    } else if (index >= treeImage::room && index < treeImage::network) {
        // Rooms and main rooms share one flag layout, four images each. For image 14, (14 - 8) % 4
        // = 2 gives "Main room, Private".
        const int modes = (index - treeImage::room) % (treeImage::port - treeImage::room);
        words << (index < treeImage::port ? QStringLiteral("Room") : QStringLiteral("Main room"));
        if ((modes & restrictedAccessBit) != 0) {
            words << QStringLiteral("Private");
        }
        if ((modes & restrictedTalkBit) != 0) {
            words << QStringLiteral("Conference");
        }
    } else if (index == treeImage::network) {
        words << QStringLiteral("Network");
    } else if (index == treeImage::notInRoom) {
        words << QStringLiteral("Not in the room");
    }
    // A number out of range has added no words and gives an empty text.
    return words.join(QStringLiteral(", "));
}

int userImage(const core::PeerUser& user, std::uint8_t owner, std::uint8_t talk)
{
    // Any nonzero value counts as one set bit. An owner without talk right who is away gives 4 + 0
    // + 1 = 5.
    return 4 * (owner != 0 ? 1 : 0) + 2 * (talk != 0 ? 1 : 0) + (user.away != 0 ? 1 : 0);
}

int roomImage(const core::Room& room, bool asPort)
{
    // A port with restricted access and open talk gives 12 + 2 + 0 = 14.
    return (asPort ? treeImage::port : treeImage::room) + 2 * (room.accessMode != 0 ? 1 : 0) +
           (room.chatMode != 0 ? 1 : 0);
}

int memberImage(const core::Room& room, const core::PeerUser& user)
{
    const core::RoomMember* member = room.findMember(user);
    // A user without a member record has the rights kept on the user itself in the main room, and
    // none in other rooms.
    if (member == nullptr) {
        return userImage(user, room.isMain() ? user.mainOwner : 0, room.isMain() ? user.mainTalk : 0);
    }
    return userImage(user, member->owner, member->talk);
}

} // namespace veskar::ui
