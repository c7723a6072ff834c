#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QStringList>

namespace veskar::ui {

// One of the program's built-in images, shown from the files the build drew from its SVG at the
// sizes the windows ask for at start (share/icons/predrawn.txt), by the same engine that would
// draw it here. Any other size, or a screen of higher density, is drawn from the SVG as Qt draws
// any SVG image: only then are the SVG engine and its library loaded. Either way a size looks
// the same.
class PredrawnIconEngine final : public QIconEngine {
public:
    // name: the image's file name under :/icons without ".svg".
    explicit PredrawnIconEngine(const QString& name);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QString key() const override;
    QIconEngine* clone() const override;

    // The images drawn from their SVG so far for want of a predrawn size, as "name WxH": what a
    // window asked for that the list does not hold.
    static QStringList drawnFromSvg();

private:
    QIcon& svg();

    QString m_name;
    QIcon m_svg;
};

} // namespace veskar::ui
