// Renders one of the program's SVG icons to a square PNG, for the hicolor sizes that desktops
// still look up as bitmaps and for looking at the artwork.
//
//   veskar_render_icon <in.svg> <out.png> <size in px>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr int sizePxMin = 1;
constexpr int sizePxMax = 4096;

int usage()
{
    std::fputs("usage: veskar_render_icon <in.svg> <out.png> <size in px>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return usage();
    }
    std::string_view sizeText = argv[3];
    int size = 0;
    auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || size < sizePxMin ||
        size > sizePxMax) {
        std::fprintf(stderr, "veskar_render_icon: size must be a number from %d to %d, not \"%s\"\n",
                     sizePxMin, sizePxMax, argv[3]);
        return 2;
    }

    // No QGuiApplication: a build host has no display, and the icons are drawn with paths only (no
    // text, so no fonts are needed).
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "veskar_render_icon: %s is not a readable SVG image\n", argv[1]);
        return 1;
    }

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keep the drawing's proportions: a tall image (the caption logo) is centred, not stretched.
        QSizeF box = renderer.viewBoxF().size();
        if (box.isEmpty()) {
            box = QSizeF(renderer.defaultSize());
        }
        QSizeF fitted = box.scaled(QSizeF(size, size), Qt::KeepAspectRatio);
        QRectF target((size - fitted.width()) / 2.0, (size - fitted.height()) / 2.0, fitted.width(),
                      fitted.height());
        renderer.render(&painter, target);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "veskar_render_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
