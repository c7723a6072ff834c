#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstdint>

namespace veskar::ui {

// The form of a predrawn image as the build stores it among the program's resources: its width
// and height (32 bits each, little-endian), then its pixels row by row, each a 32-bit
// premultiplied ARGB value, little-endian. The pixels go in and come out as the SVG engine drew
// them, with no conversion on the way; the resource compiler compresses them.
inline constexpr qsizetype predrawnHeaderBytes = 8;
inline constexpr std::uint32_t predrawnSidePxMax = 1024;

inline QByteArray predrawnBytes(const QImage& drawn)
{
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    QByteArray bytes(predrawnHeaderBytes + qsizetype(width) * height * 4, Qt::Uninitialized);
    qToLittleEndian(width, bytes.data());
    qToLittleEndian(height, bytes.data() + 4);
    for (int y = 0; y < image.height(); ++y) {
        qToLittleEndian<std::uint32_t>(image.constScanLine(y), width,
                                       bytes.data() + predrawnHeaderBytes + qsizetype(y) * width * 4);
    }
    return bytes;
}

// A null image where the bytes are not that form.
inline QImage predrawnImage(const QByteArray& bytes)
{
    if (bytes.size() < predrawnHeaderBytes) {
        return {};
    }
    const auto width = qFromLittleEndian<std::uint32_t>(bytes.constData());
    const auto height = qFromLittleEndian<std::uint32_t>(bytes.constData() + 4);
    if (width == 0 || height == 0 || width > predrawnSidePxMax || height > predrawnSidePxMax ||
        bytes.size() != predrawnHeaderBytes + qsizetype(width) * height * 4) {
        return {};
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        qFromLittleEndian<std::uint32_t>(bytes.constData() + predrawnHeaderBytes + qsizetype(y) * width * 4,
                                         width, image.scanLine(y));
    }
    return image;
}

} // namespace veskar::ui
