#include "ui/desktop/predrawn_icon_engine.h"

#include "ui/desktop/predrawn_image.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace veskar::ui {

namespace {

const QString predrawnFolder = QStringLiteral(":/icons/predrawn/");
// Images up to this many pixels are kept in Qt's pixmap cache once read, as the SVG engine keeps
// what it draws; larger ones (the window icon's sizes, read once for each window) are read again.
constexpr int cachedImagePixelsMax = 48 * 48;

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QStringList& svgDrawings()
{
    static QStringList drawings;
    return drawings;
}

} // namespace

PredrawnIconEngine::PredrawnIconEngine(const QString& name) : m_name(name) {}

QStringList PredrawnIconEngine::drawnFromSvg()
{
    return svgDrawings();
}

QIcon& PredrawnIconEngine::svg()
{
    if (m_svg.isNull()) {
        m_svg = QIcon(QStringLiteral(":/icons/") + m_name + QStringLiteral(".svg"));
    }
    return m_svg;
}

// As Qt's SVG engine paints: the pixmap for the rectangle's pixels on the device.
void PredrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    QSize pixels = rect.size();
    if (painter->device() != nullptr) {
        pixels *= painter->device()->devicePixelRatio();
    }
    painter->drawPixmap(rect, pixmap(pixels, mode, state));
}

QSize PredrawnIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap shown = pixmap(size, mode, state);
    return shown.isNull() ? QSize() : shown.size();
}

QPixmap PredrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QString drawn = m_name + QLatin1Char('@') + sizeText(size);
    QFile file(predrawnFolder + drawn + QStringLiteral(".pixels"));
    if (!file.exists()) {
        const QString drawing = m_name + QLatin1Char(' ') + sizeText(size);
        if (!svgDrawings().contains(drawing)) {
            svgDrawings().append(drawing);
        }
        return svg().pixmap(size, 1.0, mode, state);
    }
    const QString key = QStringLiteral("veskar-predrawn/") + drawn + QLatin1Char('/') + QString::number(mode);
    QPixmap shown;
    if (QPixmapCache::find(key, &shown)) {
        return shown;
    }
    if (file.open(QIODevice::ReadOnly)) {
        shown = QPixmap::fromImage(predrawnImage(file.readAll()));
    }
    // The other modes come from the normal image through the style, as they do for an SVG image
    // with one file for every mode.
    if (mode != QIcon::Normal && !shown.isNull()) {
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        if (!generated.isNull()) {
            shown = generated;
        }
    }
    if (!shown.isNull() && size.width() * size.height() <= cachedImagePixelsMax) {
        QPixmapCache::insert(key, shown);
    }
    return shown;
}

QPixmap PredrawnIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    if (scale <= 1.0) {
        return pixmap(size, mode, state);
    }
    // Nothing is predrawn for a denser screen: the SVG icon itself, asked for the same pixels.
    return svg().pixmap(QSize(qRound(size.width() / scale), qRound(size.height() / scale)), scale, mode,
                        state);
}

QString PredrawnIconEngine::key() const
{
    return QStringLiteral("veskar-predrawn");
}

QIconEngine* PredrawnIconEngine::clone() const
{
    return new PredrawnIconEngine(m_name);
}

} // namespace veskar::ui
