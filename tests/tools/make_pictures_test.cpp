// The generator against what is committed in assets (compiled in): every
// picture of the buttons at every scale is there, as the generator draws it
// now, and the 1x ones are still the pictures the windows have always shown.

#include "drawings.h"
#include "image_difference.h"

#include <QCryptographicHash>
#include <QImage>
#include <QtTest>

namespace {

QImage committed(const QString &name)
{
    return QImage(QStringLiteral(":/pictures/") + name).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class MakePicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnAsCommitted_data();
    void drawnAsCommitted();
    void oneXUnchanged_data();
    void oneXUnchanged();

private:
    BadgeFonts fonts_;
};

void MakePicturesTest::initTestCase()
{
    fonts_ = loadBadgeFonts();
    QVERIFY(!fonts_.bold.isEmpty() && !fonts_.narrowBold.isEmpty());
}

void MakePicturesTest::drawnAsCommitted_data()
{
    QTest::addColumn<QImage>("drawn");
    QTest::addColumn<int>("tolerance");

    const QList<PictureFile> files = drawButtonPictures(fonts_);
    QCOMPARE(files.size(), 15); // five pictures, three scales
    for (const PictureFile &file : files) {
        // Pictures placed pixel by pixel come out the same everywhere; the
        // painted badges' antialiasing may round a step differently on
        // another processor.
        const bool painted = file.name.startsWith(QLatin1String("badge_"));
        QTest::newRow(qPrintable(file.name)) << file.image.convertToFormat(QImage::Format_ARGB32)
                                             << (painted ? 2 : 0);
    }
}

void MakePicturesTest::drawnAsCommitted()
{
    QFETCH(QImage, drawn);
    QFETCH(int, tolerance);
    const QImage file = committed(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(!file.isNull(), "not in assets: run scripts/make-pictures and commit");
    QCOMPARE(file.size(), drawn.size());
    const int difference = largestDifference(file, drawn);
    QVERIFY2(difference <= tolerance,
             qPrintable(QStringLiteral("differs by %1: run scripts/make-pictures and commit").arg(difference)));
}

void MakePicturesTest::oneXUnchanged_data()
{
    QTest::addColumn<QByteArray>("sha256");

    // The pixels (ARGB32) of each 1x picture as the windows have always
    // shown it.
    QTest::newRow("flag_de.png")
        << QByteArray("d6157299220be3f279d4b428f3403e45bc39a0155df35e00e631d3fdec3ac0dc");
    QTest::newRow("flag_uk.png")
        << QByteArray("36b6223cd9a424899f89259e9bed41082248a1ea1ff9676fd85ef71c18be978b");
    QTest::newRow("badge_social.png")
        << QByteArray("760ccb39706bdf95a878ee4163641e1644f92e02522e2bc7f09e9082391e5083");
    QTest::newRow("badge_blog.png")
        << QByteArray("19a1e65041cd407ecc15030592c74a40e40e7d5e750ab3a3ee02246548af26fe");
    QTest::newRow("folder.png")
        << QByteArray("7c95099cb0f70701ee1b0e7ef4f5f799227ef34c880d56fd5193284f007817b3");
}

void MakePicturesTest::oneXUnchanged()
{
    QFETCH(QByteArray, sha256);
    const QImage image = committed(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!image.isNull());
    const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    QCOMPARE(QCryptographicHash::hash(pixels, QCryptographicHash::Sha256).toHex(), sha256);
}

QTEST_MAIN(MakePicturesTest)
#include "make_pictures_test.moc"
