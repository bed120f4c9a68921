// The compiled-in pictures as the windows load them: sizes (the buttons'
// pictures at each scale), alpha or not, transparent where it must be. Catches a regeneration that went wrong
// (a wrong size, a lost alpha channel, a broken .ico) before a window shows it.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "image_difference.h"

namespace {

enum class Alpha {
    Opaque,       // every pixel fully opaque
    ClearCorners, // the four corners fully transparent, the centre opaque
};

// PNG colour types in the IHDR chunk.
constexpr int pngRgb = 2;
constexpr int pngRgba = 6;

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// The files of a button's picture at 1x, 1.5x and 2x.
const QString scaleSuffixes[] = {QString(), QStringLiteral("@1.5x"), QStringLiteral("@2x")};

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/pictures/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Out-of-range reads give 0, which every check then rejects.
quint32 le32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void png_data();
    void png();
    void germanFlagBands_data();
    void germanFlagBands();
    void icoHoldsTheSixIcons();
    void icoCheckCatchesDefects_data();
    void icoCheckCatchesDefects();
};

void PicturesTest::png_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<Alpha>("alpha");

    // The buttons' pictures at 1x, 1.5x and 2x: the 1x size times the
    // scale, rounded half up, as the windows scale the buttons.
    const struct {
        const char *name;
        QSize sizes[3];
        int colourType;
        Alpha alpha;
    } pictures[] = {
        {"flag_de", {{25, 16}, {38, 24}, {50, 32}}, pngRgba, Alpha::Opaque},
        {"flag_uk", {{31, 16}, {47, 24}, {62, 32}}, pngRgba, Alpha::Opaque},
        {"badge_social", {{61, 23}, {92, 35}, {122, 46}}, pngRgba, Alpha::ClearCorners},
        {"badge_blog", {{70, 26}, {105, 39}, {140, 52}}, pngRgb, Alpha::Opaque},
        {"folder", {{16, 16}, {24, 24}, {32, 32}}, pngRgba, Alpha::ClearCorners},
    };
    for (const auto &picture : pictures) {
        for (int i = 0; i < 3; ++i) {
            const QString name = QLatin1String(picture.name) + scaleSuffixes[i] + QStringLiteral(".png");
            QTest::newRow(qPrintable(name)) << name << picture.sizes[i].width() << picture.sizes[i].height()
                                            << picture.colourType << picture.alpha;
        }
    }
    for (const int size : {256, 128, 64, 48, 32, 16}) {
        const QString name = QStringLiteral("icon_%1.png").arg(size);
        QTest::newRow(qPrintable(name)) << name << size << size << pngRgba << Alpha::ClearCorners;
    }
}

void PicturesTest::png()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colourType);
    QFETCH(Alpha, alpha);

    // The file itself: 8 bits per channel, RGBA (32 bits) or RGB (24 bits).
    const QByteArray data = resource(name);
    QVERIFY2(data.size() > 33, "missing resource");
    QCOMPARE(data.left(8), pngSignature);
    QCOMPARE(data.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(data[24]), 8);
    QCOMPARE(int(data[25]), colourType);

    const QImage image = QImage::fromData(data, "png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(width, height));

    const int last = width - 1, bottom = height - 1;
    if (alpha == Alpha::Opaque) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) == 255, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    } else {
        for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, bottom), QPoint(last, bottom)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        QCOMPARE(qAlpha(image.pixel(width / 2, height / 2)), 255);
    }
}

void PicturesTest::germanFlagBands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QList<int>>("bands"); // rows of black, red, gold

    QTest::newRow("1x") << "flag_de.png" << 1 << QList<int>{4, 5, 5};
    QTest::newRow("1.5x") << "flag_de@1.5x.png" << 2 << QList<int>{6, 7, 7};
    QTest::newRow("2x") << "flag_de@2x.png" << 2 << QList<int>{8, 10, 10};
}

void PicturesTest::germanFlagBands()
{
    // A blue frame around black, red and gold bands, every pixel one of the
    // four colours: drawn at its size, not stretched from another.
    QFETCH(QString, name);
    QFETCH(int, frame);
    QFETCH(QList<int>, bands);
    const QImage flag(QStringLiteral(":/pictures/") + name);
    QVERIFY(!flag.isNull());
    const int width = flag.width(), height = flag.height();
    QCOMPARE(height, 2 * frame + bands[0] + bands[1] + bands[2]);
    const auto isBlue = [](QRgb c) { return qBlue(c) > 2 * qRed(c) && qBlue(c) > 2 * qGreen(c); };
    const auto isBlack = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    const auto isRed = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 40 && qBlue(c) < 40; };
    const auto isGold = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 60; };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = flag.pixel(x, y);
            const int row = y - frame;
            const bool ok = (x < frame || x >= width - frame || row < 0 || y >= height - frame) ? isBlue(c)
                            : row < bands[0]                                                ? isBlack(c)
                            : row < bands[0] + bands[1]                                     ? isRed(c)
                                                                                            : isGold(c);
            QVERIFY2(ok, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

namespace {

// The .ico's own reading of the six images, or why it cannot be read. The
// DIBs are decoded here, byte for byte, rather than through Qt's ICO reader:
// that one hands back premultiplied pixels, and converting them back rounds
// differently depending on which routine the processor lets Qt pick.
QString icoProblem(const QByteArray &ico, QList<QImage> &images)
{
    const QList<int> sizes = {256, 128, 64, 48, 32, 16};
    images.clear();
    if (ico.size() < 6 + 16 * 6)
        return QStringLiteral("too short");
    // Directory: an icon with six 32-bit images; the 256 one as PNG, the
    // others as DIBs whose height counts the colour rows and the mask rows.
    if (le16(ico, 0) != 0 || le16(ico, 2) != 1 || le16(ico, 4) != 6)
        return QStringLiteral("not an icon of six images");
    for (int i = 0; i < 6; ++i) {
        const qsizetype entry = 6 + 16 * i;
        const int size = sizes[i];
        const QString which = QStringLiteral("icon %1: ").arg(size);
        if (int(quint8(ico[entry])) != size % 256 || int(quint8(ico[entry + 1])) != size % 256)
            return which + QStringLiteral("wrong size in the directory");
        if (le16(ico, entry + 6) != 32)
            return which + QStringLiteral("not 32 bits per pixel");
        const quint32 length = le32(ico, entry + 8);
        const quint32 offset = le32(ico, entry + 12);
        if (quint64(offset) + length > quint64(ico.size()))
            return which + QStringLiteral("data beyond the file");
        if (size == 256) {
            if (ico.mid(offset, 8) != pngSignature)
                return which + QStringLiteral("not PNG-compressed");
            images.append(QImage::fromData(ico.mid(offset, length), "png").convertToFormat(QImage::Format_ARGB32));
            continue;
        }
        const int maskStride = (size + 31) / 32 * 4;
        if (le32(ico, offset) != 40 || le32(ico, offset + 4) != quint32(size) ||
            le32(ico, offset + 8) != quint32(2 * size) || le16(ico, offset + 14) != 32 ||
            length != quint32(40 + size * size * 4 + maskStride * size))
            return which + QStringLiteral("bad DIB header");
        // BGRA rows, bottom row first, then the AND mask rows, bottom first.
        QImage image(size, size, QImage::Format_ARGB32);
        const auto *pixels = reinterpret_cast<const uchar *>(ico.constData()) + offset + 40;
        const uchar *mask = pixels + size * size * 4;
        for (int row = 0; row < size; ++row) {
            const int y = size - 1 - row;
            for (int x = 0; x < size; ++x) {
                const uchar *p = pixels + (row * size + x) * 4;
                image.setPixel(x, y, qRgba(p[2], p[1], p[0], p[3]));
                // A set mask bit lets the background through: exactly the
                // fully transparent pixels, for readers that ignore alpha.
                const bool clear = mask[row * maskStride + x / 8] & (0x80 >> (x % 8));
                if (clear != (p[3] == 0))
                    return which + QStringLiteral("AND mask disagrees with alpha at %1,%2").arg(x).arg(y);
            }
        }
        images.append(image);
    }
    return {};
}

// Why the .ico's images are not the PNGs, or nothing: compared exactly.
QString icoDiffersFromPngs(const QByteArray &ico)
{
    QList<QImage> images;
    if (QString problem = icoProblem(ico, images); !problem.isEmpty())
        return problem;
    const QList<int> sizes = {256, 128, 64, 48, 32, 16};
    for (int i = 0; i < 6; ++i) {
        const QImage png =
            QImage(QStringLiteral(":/pictures/icon_%1.png").arg(sizes[i])).convertToFormat(QImage::Format_ARGB32);
        if (images[i] != png)
            return QStringLiteral("icon %1 differs from its PNG").arg(sizes[i]);
    }
    return {};
}

// Copies of the .ico with one real defect each.
QByteArray withDibPixels(QByteArray ico, int image, const std::function<void(uchar *pixels, int size)> &change)
{
    const QList<int> sizes = {256, 128, 64, 48, 32, 16};
    const quint32 offset = le32(ico, 6 + 16 * image + 12);
    change(reinterpret_cast<uchar *>(ico.data()) + offset + 40, sizes[image]);
    return ico;
}

} // namespace

void PicturesTest::icoHoldsTheSixIcons()
{
    const QByteArray ico = resource(QStringLiteral("orvik.ico"));
    const QString problem = icoDiffersFromPngs(ico);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Qt, which the window uses, reads the same six images. It returns them
    // premultiplied, so they are compared premultiplied, within the one step
    // of rounding that its conversion routines may differ by.
    QImageReader reader(QStringLiteral(":/pictures/orvik.ico"));
    QCOMPARE(reader.imageCount(), 6);
    const QList<int> sizes = {256, 128, 64, 48, 32, 16};
    for (int i = 0; i < 6; ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage fromQt = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!fromQt.isNull(), qPrintable(reader.errorString()));
        const QImage png = QImage(QStringLiteral(":/pictures/icon_%1.png").arg(sizes[i]))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(fromQt.size(), png.size());
        const int worst = largestDifference(fromQt, png);
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("icon %1 off by %2").arg(sizes[i]).arg(worst)));
    }
}

void PicturesTest::icoCheckCatchesDefects_data()
{
    QTest::addColumn<QByteArray>("ico");
    const QByteArray ico = resource(QStringLiteral("orvik.ico"));
    QTest::newRow("red and blue swapped") << withDibPixels(ico, 1, [](uchar *p, int size) {
        for (int i = 0; i < size * size; ++i)
            std::swap(p[4 * i], p[4 * i + 2]);
    });
    QTest::newRow("rows upside down") << withDibPixels(ico, 2, [](uchar *p, int size) {
        for (int row = 0; row < size / 2; ++row)
            std::swap_ranges(p + row * size * 4, p + (row + 1) * size * 4, p + (size - 1 - row) * size * 4);
    });
    QTest::newRow("shifted by a pixel") << withDibPixels(ico, 3, [](uchar *p, int size) {
        std::memmove(p + 4, p, size_t(size * size - 1) * 4);
    });
    QTest::newRow("one step off") << withDibPixels(ico, 4, [](uchar *p, int size) {
        p[(size / 2 * size + size / 2) * 4 + 1] ^= 1;
    });
    QByteArray five = ico;
    five[4] = 5;
    QTest::newRow("an image missing") << five;
}

void PicturesTest::icoCheckCatchesDefects()
{
    QFETCH(QByteArray, ico);
    QVERIFY(!icoDiffersFromPngs(ico).isEmpty());
}

QTEST_GUILESS_MAIN(PicturesTest)
#include "pictures_test.moc"
