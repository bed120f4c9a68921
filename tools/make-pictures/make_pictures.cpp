// make_pictures: draws every picture of the program into one folder.
//
//   make_pictures <folder>
//
// Run through the build target `pictures`, which points it at
// assets. Runs without a display. The output depends only on this
// code and on the font files it loads (drawings.cpp); the antialiased
// pictures may differ by a step of rounding on another processor.

#include "drawings.h"
#include "ico_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

constexpr int iconSizes[] = {256, 128, 64, 48, 32, 16};

bool savePng(const QDir &folder, const QString &name, const QImage &image)
{
    QImageWriter writer(folder.filePath(name), "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "make_pictures: cannot write %s: %s\n",
                     qPrintable(folder.filePath(name)), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("  %s\n", qPrintable(name));
    return true;
}

bool saveFile(const QDir &folder, const QString &name, const QByteArray &data)
{
    QFile file(folder.filePath(name));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(folder.filePath(name)));
        return false;
    }
    std::printf("  %s\n", qPrintable(name));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application, and a GUI application needs a platform;
    // the offscreen one needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "make_pictures: no folder %s\n", argv[1]);
        return 2;
    }

    const BadgeFonts fonts = loadBadgeFonts();
    if (fonts.bold.isEmpty() || fonts.narrowBold.isEmpty())
        return 1;

    std::printf("make_pictures: writing into %s\n", qPrintable(folder.absolutePath()));
    bool ok = true;
    for (const PictureFile &file : drawButtonPictures(fonts))
        ok = savePng(folder, file.name, file.image) && ok;

    QList<QImage> icons;
    for (const int size : iconSizes) {
        icons.append(drawIcon(size));
        ok = savePng(folder, QStringLiteral("icon_%1.png").arg(size), icons.last()) && ok;
    }
    ok = saveFile(folder, "orvik.ico", makeIcoFile(icons)) && ok;
    return ok ? 0 : 1;
}
