/*
 * Turns an image name into a QIcon, trying the built-in resource, the icon theme and a drawn
 * square in that order. Whichever it finds is kept by name until the program ends.
 */
#include "ui/desktop/icons.h"

#include "ui/desktop/predrawn_icon_engine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace veskar::ui {

namespace {

QIcon standIn(const QString& name)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x3b, 0x6e, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    // The letter after the seven characters of "veskar-": "veskar-tray" gives "T", while "veskar"
    // has no hyphen and gives "V".
    const QString letter =
        name.startsWith(QLatin1String("veskar-")) ? name.mid(7, 1).toUpper() : QStringLiteral("V");
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace

QIcon icon(std::string_view name)
{
    static QHash<QString, QIcon> cache;
    // A string_view need not end in a null, so its length goes along.
    const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    QIcon result;
    const QString builtIn = QStringLiteral(":/icons/") + key + QStringLiteral(".svg");
    if (QFile::exists(builtIn)) {
        // Drawn by the build at the sizes a start shows, so a start loads no SVG engine.
        result = QIcon(new PredrawnIconEngine(key));
    } else if (QIcon::hasThemeIcon(key)) {
        result = QIcon::fromTheme(key);
    } else {
        result = standIn(key);
    }
    cache.insert(key, result);
    return result;
}

} // namespace veskar::ui
