// The compiled-in pictures as the windows load them: sizes, alpha or not,
// transparent where it must be. Catches a regeneration that went wrong
// (a wrong size, a lost alpha channel, a broken .ico) before a window shows it.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

namespace {

enum class Alpha {
    Opaque,       // every pixel fully opaque
    ClearCorners, // the four corners fully transparent, the centre opaque
};

// PNG colour types in the IHDR chunk.
constexpr int pngRgb = 2;
constexpr int pngRgba = 6;

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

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
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return qFromLittleEndian<quint16>(data.constData() + at);
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void png_data();
    void png();
    void germanFlagBands();
    void icoHoldsTheSixIcons();
};

void PicturesTest::png_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<Alpha>("alpha");

    QTest::newRow("German flag") << "flag_de.png" << 25 << 16 << pngRgba << Alpha::Opaque;
    QTest::newRow("UK flag") << "flag_uk.png" << 31 << 16 << pngRgba << Alpha::Opaque;
    QTest::newRow("social badge") << "badge_social.png" << 61 << 23 << pngRgba << Alpha::ClearCorners;
    QTest::newRow("blog badge") << "badge_blog.png" << 70 << 26 << pngRgb << Alpha::Opaque;
    QTest::newRow("folder") << "folder.png" << 16 << 16 << pngRgba << Alpha::ClearCorners;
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

void PicturesTest::germanFlagBands()
{
    // A one-pixel frame around 4 black, 5 red and 5 gold rows.
    const QImage flag(QStringLiteral(":/pictures/flag_de.png"));
    QCOMPARE(flag.size(), QSize(25, 16));
    const auto isBlue = [](QRgb c) { return qBlue(c) > 2 * qRed(c) && qBlue(c) > 2 * qGreen(c); };
    const auto isBlack = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    const auto isRed = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 40 && qBlue(c) < 40; };
    const auto isGold = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 60; };

    for (int y = 0; y < 16; ++y) {
        QVERIFY2(isBlue(flag.pixel(0, y)) && isBlue(flag.pixel(24, y)), qPrintable(QString::number(y)));
        for (int x = 1; x < 24; ++x) {
            const QRgb c = flag.pixel(x, y);
            const bool ok = (y == 0 || y == 15) ? isBlue(c)
                            : y <= 4            ? isBlack(c)
                            : y <= 9            ? isRed(c)
                                                : isGold(c);
            QVERIFY2(ok, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void PicturesTest::icoHoldsTheSixIcons()
{
    const QList<int> sizes = {256, 128, 64, 48, 32, 16};
    const QByteArray ico = resource(QStringLiteral("orvik.ico"));
    QVERIFY(ico.size() > 6 + 16 * 6);

    // Directory: an icon with six 32-bit images; the 256 one as PNG, the
    // others as DIBs whose height counts the colour rows and the mask rows.
    QCOMPARE(le16(ico, 0), quint16(0));
    QCOMPARE(le16(ico, 2), quint16(1));
    QCOMPARE(le16(ico, 4), quint16(6));
    for (int i = 0; i < 6; ++i) {
        const qsizetype entry = 6 + 16 * i;
        const int size = sizes[i];
        QCOMPARE(int(quint8(ico[entry])), size % 256);
        QCOMPARE(int(quint8(ico[entry + 1])), size % 256);
        QCOMPARE(le16(ico, entry + 6), quint16(32));
        const quint32 length = le32(ico, entry + 8);
        const quint32 offset = le32(ico, entry + 12);
        QVERIFY(offset + length <= quint32(ico.size()));
        if (size == 256) {
            QCOMPARE(ico.mid(offset, 8), pngSignature);
        } else {
            const int maskStride = (size + 31) / 32 * 4;
            QCOMPARE(le32(ico, offset), quint32(40));
            QCOMPARE(le32(ico, offset + 4), quint32(size));
            QCOMPARE(le32(ico, offset + 8), quint32(2 * size));
            QCOMPARE(le16(ico, offset + 14), quint16(32));
            QCOMPARE(length, quint32(40 + size * size * 4 + maskStride * size));
        }
    }

    // A reader sees the same pixels as the PNGs: catches swapped channels
    // and rows written top-down.
    QImageReader reader(QStringLiteral(":/pictures/orvik.ico"));
    QCOMPARE(reader.imageCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage fromIco = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!fromIco.isNull(), qPrintable(reader.errorString()));
        const QImage png =
            QImage(QStringLiteral(":/pictures/icon_%1.png").arg(sizes[i])).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(fromIco.size(), QSize(sizes[i], sizes[i]));
        QVERIFY2(fromIco == png, qPrintable(QStringLiteral("icon %1 differs from its PNG").arg(sizes[i])));
    }
}

QTEST_GUILESS_MAIN(PicturesTest)
#include "pictures_test.moc"
