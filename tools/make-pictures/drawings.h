#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <array>

// One function per picture. Each returns the finished image in the format it
// is to be saved in: Format_ARGB32 for pictures with an alpha channel (the
// flags too, which are opaque but stored with alpha), Format_RGB888 for the
// 24-bit blog badge.
//
// The pictures of the windows' buttons are drawn at each of `pictureScales`,
// each at its own size rather than scaled from another, so that their edges
// stay on whole pixels: 1x for 96 DPI, 1.5x for 144, 2x for 192.

constexpr std::array<double, 3> pictureScales = {1.0, 1.5, 2.0};

// The size of a picture of `size` pixels at 1x, drawn at `scale`: rounded
// half up, as both windows round their layout, so that a picture fills the
// same share of its button at every scale.
QSize scaledSize(QSize size, double scale);

// The file name of picture `name` at `scale`: name.png, name@1.5x.png,
// name@2x.png.
QString scaledFileName(const QString &name, double scale);

// Families of the fonts for the badges' lettering, loaded from files: a bold
// sans-serif and a narrow one for the longer word. Empty when a file is
// missing (it says which on stderr).
struct BadgeFonts {
    QString bold;
    QString narrowBold;
};
BadgeFonts loadBadgeFonts();

QImage drawGermanFlag(double scale);
QImage drawUnionFlag(double scale);
QImage drawSocialBadge(const BadgeFonts &fonts, double scale);
QImage drawBlogBadge(const BadgeFonts &fonts, double scale);
QImage drawFolder(double scale);
QImage drawIcon(int size);

// Every picture of the windows' buttons at every scale, named as its file.
struct PictureFile {
    QString name;
    QImage image;
};
QList<PictureFile> drawButtonPictures(const BadgeFonts &fonts);
