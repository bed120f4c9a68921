#pragma once

#include <QImage>
#include <QString>

// One function per picture. Each returns the finished image in the format it
// is to be saved in: Format_ARGB32 for pictures with an alpha channel (the
// flags too, which are opaque but stored with alpha), Format_RGB888 for the
// 24-bit blog badge.

// Families of the fonts for the badges' lettering, loaded from files: a bold
// sans-serif and a narrow one for the longer word.
struct BadgeFonts {
    QString bold;
    QString narrowBold;
};

QImage drawGermanFlag();
QImage drawUnionFlag();
QImage drawSocialBadge(const BadgeFonts &fonts);
QImage drawBlogBadge(const BadgeFonts &fonts);
QImage drawFolder();
QImage drawIcon(int size);
