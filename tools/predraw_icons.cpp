// Draws the program's built-in images at the sizes its windows ask for at start, through the very
// icon engine the program would otherwise draw them with at run time (Qt's SVG engine behind
// QIcon), so a window shows the same pixels whether an image was drawn here or there. The program
// then loads these files and maps no SVG library unless a window asks for another size.
//
//   veskar_predraw_icons <svg folder> <out folder> <list>
//
// Each line of the list is an image name and the sizes asked for ("veskar-users 22x22 24x24");
// "#" starts a comment. Writes <out folder>/<name>@<width>x<height>.pixels for each, in the form
// of ui/desktop/predrawn_image.h.

#include "ui/desktop/predrawn_image.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: veskar_predraw_icons <svg folder> <out folder> <list>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return usage();
    }
    // Drawn off screen: a build host has no display, and the pixels do not depend on one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString svgFolder = QString::fromLocal8Bit(argv[1]);
    const QString outFolder = QString::fromLocal8Bit(argv[2]);
    QFile list(QString::fromLocal8Bit(argv[3]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "veskar_predraw_icons: cannot read %s\n", argv[3]);
        return 1;
    }
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "veskar_predraw_icons: cannot make %s\n", argv[2]);
        return 1;
    }
    const QRegularExpression sizeForm(QStringLiteral("^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$"));
    QTextStream lines(&list);
    int lineNumber = 0;
    while (!lines.atEnd()) {
        ++lineNumber;
        const QString line = lines.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        const QString svg = svgFolder + QLatin1Char('/') + words.front() + QStringLiteral(".svg");
        const QIcon image(svg);
        if (!QFile::exists(svg) || image.isNull()) {
            std::fprintf(stderr, "veskar_predraw_icons: line %d: %s is not a readable SVG image\n",
                         lineNumber, qPrintable(svg));
            return 1;
        }
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QRegularExpressionMatch size = sizeForm.match(words[i]);
            if (!size.hasMatch()) {
                std::fprintf(stderr, "veskar_predraw_icons: line %d: \"%s\" is no size like 22x22\n",
                             lineNumber, qPrintable(words[i]));
                return 1;
            }
            // At a ratio of one: the engine's own pixmap for that many pixels, as a window of
            // ordinary density asks for it.
            const QPixmap pixmap =
                image.pixmap(QSize(size.captured(1).toInt(), size.captured(2).toInt()), 1.0);
            QFile out(outFolder + QLatin1Char('/') + words.front() + QLatin1Char('@') + words[i] +
                      QStringLiteral(".pixels"));
            const QByteArray bytes = veskar::ui::predrawnBytes(pixmap.toImage());
            if (pixmap.isNull() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "veskar_predraw_icons: cannot write %s\n", qPrintable(out.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
