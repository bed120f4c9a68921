#include "ico_file.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>

// Layout of an .ico file (all numbers little-endian):
//   ICONDIR        6 bytes: reserved 0, type 1 (icon), image count
//   ICONDIRENTRY  16 bytes per image: width, height (0 means 256), colour
//                 count 0, reserved 0, planes 1, bits per pixel, size of the
//                 image data, offset of the image data from the file start
//   image data    per image, either a complete PNG file or a DIB:
//                 BITMAPINFOHEADER (height doubled: XOR rows plus AND rows),
//                 the BGRA pixels bottom row first, then a 1-bit AND mask,
//                 also bottom row first, each mask row padded to 4 bytes.

namespace {

void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, std::int64_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xff));
}

QByteArray pngData(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return data;
}

QByteArray dibData(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const int maskStride = (w + 31) / 32 * 4;

    QByteArray out;
    put32(out, 40);            // biSize
    put32(out, w);             // biWidth
    put32(out, 2 * h);         // biHeight: colour rows and mask rows
    put16(out, 1);             // biPlanes
    put16(out, 32);            // biBitCount
    put32(out, 0);             // biCompression: BI_RGB
    put32(out, std::int64_t(w) * h * 4 + std::int64_t(maskStride) * h); // biSizeImage
    put32(out, 0);             // biXPelsPerMeter
    put32(out, 0);             // biYPelsPerMeter
    put32(out, 0);             // biClrUsed
    put32(out, 0);             // biClrImportant

    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    // The AND mask still matters to readers that ignore alpha: a set bit
    // lets the background through.
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

} // namespace

QByteArray makeIcoFile(const QList<QImage> &images)
{
    QList<QByteArray> blobs;
    for (const QImage &image : images) {
        if (image.isNull() || image.width() != image.height() || image.width() > 256)
            return {};
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        blobs.append(argb.width() == 256 ? pngData(argb) : dibData(argb));
        if (blobs.last().isEmpty())
            return {};
    }

    QByteArray out;
    put16(out, 0);                  // reserved
    put16(out, 1);                  // type: icon
    put16(out, int(images.size()));

    std::int64_t offset = 6 + 16 * std::int64_t(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        out.append(char(side == 256 ? 0 : side)); // width
        out.append(char(side == 256 ? 0 : side)); // height
        out.append('\0');                          // colour count
        out.append('\0');                          // reserved
        put16(out, 1);                             // planes
        put16(out, 32);                            // bits per pixel
        put32(out, blobs[i].size());
        put32(out, offset);
        offset += blobs[i].size();
    }
    for (const QByteArray &blob : blobs)
        out.append(blob);
    return out;
}
