// make_pictures: draws every picture of the program into one folder.
//
//   make_pictures <folder>
//
// Run through the build target `pictures`, which points it at
// assets. Runs without a display. The output depends only on this
// code and on the font file below, so running it again on an unchanged tree
// leaves the committed files as they are.

#include "drawings.h"
#include "ico_file.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

// From the Debian package fonts-liberation; loaded by path so that the
// lettering does not depend on what fontconfig prefers on this machine.
constexpr const char *fontFolder = "/usr/share/fonts/truetype/liberation/";

constexpr int iconSizes[] = {256, 128, 64, 48, 32, 16};

QString loadFont(const char *file)
{
    const QString path = QString::fromLatin1(fontFolder) + QString::fromLatin1(file);
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    if (families.isEmpty()) {
        std::fprintf(stderr, "make_pictures: cannot load %s (package fonts-liberation)\n",
                     qPrintable(path));
        return {};
    }
    return families.first();
}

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

    const BadgeFonts fonts{loadFont("LiberationSans-Bold.ttf"),
                           loadFont("LiberationSansNarrow-Bold.ttf")};
    if (fonts.bold.isEmpty() || fonts.narrowBold.isEmpty())
        return 1;

    std::printf("make_pictures: writing into %s\n", qPrintable(folder.absolutePath()));
    bool ok = savePng(folder, "flag_de.png", drawGermanFlag());
    ok = savePng(folder, "flag_uk.png", drawUnionFlag()) && ok;
    ok = savePng(folder, "badge_social.png", drawSocialBadge(fonts)) && ok;
    ok = savePng(folder, "badge_blog.png", drawBlogBadge(fonts)) && ok;
    ok = savePng(folder, "folder.png", drawFolder()) && ok;

    QList<QImage> icons;
    for (const int size : iconSizes) {
        icons.append(drawIcon(size));
        ok = savePng(folder, QStringLiteral("icon_%1.png").arg(size), icons.last()) && ok;
    }
    ok = saveFile(folder, "orvik.ico", makeIcoFile(icons)) && ok;
    return ok ? 0 : 1;
}
