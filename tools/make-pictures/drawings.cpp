#include "drawings.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws text so that its ink (not its line box) is centred in `box`, with
// the baseline on a whole pixel so that horizontal strokes stay sharp.
void drawCentredText(QPainter &painter, const QString &text, const QFont &font,
                     const QRectF &box, const QColor &colour, const QColor &shadow = {}, int shadowDrop = 1)
{
    const QFontMetricsF metrics(font, painter.device());
    const QRectF ink = metrics.tightBoundingRect(text);
    const QPointF origin(std::round(box.center().x() - ink.center().x()),
                         std::round(box.center().y() - ink.center().y()));
    painter.setFont(font);
    if (shadow.isValid()) {
        painter.setPen(shadow);
        painter.drawText(origin + QPointF(0, shadowDrop), text);
    }
    painter.setPen(colour);
    painter.drawText(origin, text);
}

// The largest bold font of at most `maxPixels` whose ink for `text` is no
// wider than `width`.
QFont fittingFont(const QString &family, const QString &text, int maxPixels, qreal width,
                  const QPaintDevice *device)
{
    QFont font(family);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    for (int pixels = maxPixels; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font, device).tightBoundingRect(text).width() <= width)
            break;
    }
    return font;
}

} // namespace

QSize scaledSize(QSize size, double scale)
{
    return {qRound(size.width() * scale), qRound(size.height() * scale)};
}

QString scaledFileName(const QString &name, double scale)
{
    if (scale == 1.0)
        return name + QStringLiteral(".png");
    return name + QStringLiteral("@%1x.png").arg(scale);
}

BadgeFonts loadBadgeFonts()
{
    // From the Debian package fonts-liberation; loaded by path so that the
    // lettering does not depend on what fontconfig prefers on this machine.
    const auto load = [](const char *file) -> QString {
        const QString path = QStringLiteral("/usr/share/fonts/truetype/liberation/") + QLatin1String(file);
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
        if (families.isEmpty()) {
            std::fprintf(stderr, "cannot load %s (package fonts-liberation)\n", qPrintable(path));
            return {};
        }
        return families.first();
    };
    return {load("LiberationSans-Bold.ttf"), load("LiberationSansNarrow-Bold.ttf")};
}

QImage drawGermanFlag(double scale)
{
    const QSize size = scaledSize({25, 16}, scale);
    // The frame a whole number of pixels; the bands share the inside 4:5:5,
    // each on whole rows.
    const int frame = qRound(scale);
    const int width = size.width() - 2 * frame;
    const int inside = size.height() - 2 * frame;
    const int redTop = frame + qRound(inside * 4 / 14.0);
    const int goldTop = frame + qRound(inside * 9 / 14.0);

    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x1f, 0x4e, 0xa8)); // the frame
    QPainter painter(&image);
    painter.fillRect(frame, frame, width, redTop - frame, QColor(0x00, 0x00, 0x00));
    painter.fillRect(frame, redTop, width, goldTop - redTop, QColor(0xdd, 0x00, 0x00));
    painter.fillRect(frame, goldTop, width, frame + inside - goldTop, QColor(0xff, 0xce, 0x00));
    return image;
}

namespace {

// The whole number of pixels nearest `ideal` that lies centred in `total`
// pixels, that is, has the same parity.
int centredWidth(int total, double ideal)
{
    int width = qRound(ideal);
    if ((total - width) % 2 != 0)
        width += ideal > width ? 1 : -1;
    return width;
}

} // namespace

QImage drawUnionFlag(double scale)
{
    const QSize size = scaledSize({31, 16}, scale);
    const int width = size.width();
    const int height = size.height();
    const QColor blue(0x01, 0x21, 0x69);
    const QColor red(0xc8, 0x10, 0x2e);
    const QColor white(0xff, 0xff, 0xff);

    // The red saltire is a little wider than true at 1x so that it still
    // shows at about one pixel; from 1.5x on it is true.
    const double redSaltire = std::max(2.0, 2.4 / scale);

    // The saltires, sampled on a fine grid per pixel. Geometry in the flag's
    // own units (60 x 30, origin in the centre): the white saltire is 6 units
    // wide; the red one, 2 units, lies beside the centre line, on the side
    // that turns it like a pinwheel (below the line in the upper hoist arm).
    const auto saltire = [&](double px, double py) -> const QColor & {
        const double u = (px - width / 2.0) * 60.0 / width;
        const double v = (py - height / 2.0) * 30.0 / height;
        const double k = 2.0 / std::sqrt(5.0);
        const bool rising = (u < 0) != (v < 0); // lower hoist to upper fly
        const double d = rising ? (v + u / 2) * k : (v - u / 2) * k; // > 0: below the line
        if (std::abs(d) >= 3.0)
            return blue;
        const double side = (u < 0) ? d : -d; // red lies at 0..2 on this side
        return (side > 0 && side < redSaltire) ? red : white;
    };

    QImage image(size, QImage::Format_ARGB32);
    constexpr int samples = 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    const QColor &c = saltire(x + (i + 0.5) / samples, y + (j + 0.5) / samples);
                    r += c.red();
                    g += c.green();
                    b += c.blue();
                }
            }
            constexpr int n = samples * samples;
            image.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    }

    // St George's cross on whole pixels, centred: a blurred cross reads as a
    // smudge. Red 6 units wide with a white border of 2 units, each at least
    // a pixel (at 1x: red 4 rows and 3 columns, white one pixel around).
    const int redRows = centredWidth(height, 6.0 * height / 30);
    const int redColumns = centredWidth(width, 6.0 * width / 60);
    const int whiteRows = redRows + 2 * std::max(1, qRound(2.0 * height / 30));
    const int whiteColumns = redColumns + 2 * std::max(1, qRound(2.0 * width / 60));
    QPainter painter(&image);
    painter.fillRect(0, (height - whiteRows) / 2, width, whiteRows, white);
    painter.fillRect((width - whiteColumns) / 2, 0, whiteColumns, height, white);
    painter.fillRect(0, (height - redRows) / 2, width, redRows, red);
    painter.fillRect((width - redColumns) / 2, 0, redColumns, height, red);
    return image;
}

QImage drawSocialBadge(const BadgeFonts &fonts, double scale)
{
    const QSize size = scaledSize({61, 23}, scale);
    QImage image = blank(size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // The outline a whole number of pixels wide, on whole pixels.
    const int line = qRound(scale);
    const QRectF shape(line / 2.0, line / 2.0, size.width() - line, size.height() - line);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor(0x7a, 0xca, 0xf8));
    fill.setColorAt(1, QColor(0x3b, 0xa3, 0xea));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0x2a, 0x8c, 0xd4), line));
    painter.drawRoundedRect(shape, 5 * scale, 5 * scale);

    const QString text = QStringLiteral("twitter");
    const QFont font = fittingFont(fonts.bold, text, qRound(16 * scale), 49 * scale, &image);
    drawCentredText(painter, text, font, QRectF(QPointF(0, 0), size), Qt::white,
                    QColor(0x10, 0x60, 0xa0, 110), line);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage drawBlogBadge(const BadgeFonts &fonts, double scale)
{
    const QSize size = scaledSize({70, 26}, scale);
    QImage image = blank(size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0, QColor(0x2c, 0x4a, 0x80));
    background.setColorAt(1, QColor(0x17, 0x2c, 0x55));
    painter.fillRect(image.rect(), background);

    // The logo's square on whole pixels, as far from the left as from the top.
    const int side = qRound(20 * scale);
    const int margin = (size.height() - side) / 2;
    const QRectF square(margin, margin, side, side);
    QLinearGradient orange(0, margin, 0, margin + side);
    orange.setColorAt(0, QColor(0xff, 0xa0, 0x30));
    orange.setColorAt(1, QColor(0xf0, 0x70, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(orange);
    painter.drawRoundedRect(square, 3 * scale, 3 * scale);

    const QString letter = QStringLiteral("B");
    drawCentredText(painter, letter, fittingFont(fonts.bold, letter, qRound(15 * scale), 12 * scale, &image),
                    square, Qt::white);

    const QString name = QStringLiteral("blogger");
    const QRectF nameBox(qRound(25 * scale), 0, qRound(43 * scale), size.height());
    drawCentredText(painter, name,
                    fittingFont(fonts.narrowBold, name, qRound(13 * scale), nameBox.width(), &image), nameBox,
                    Qt::white);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage drawFolder(double scale)
{
    // Drawn pixel by pixel: every edge must sit on a whole pixel. The shape
    // is given on a grid of 16 (at 1x one unit a pixel) and each edge is
    // rounded to a whole pixel, measured from the nearer side so that the
    // margins match; outlines and edge lines stay one pixel at every scale.
    // At 1x:
    //   o outline, b back and tab, t top edge of the front, f front (shaded
    //   top to bottom), s bottom edge of the front, . transparent
    //     ................
    //     ................
    //     ..ooooo.........   tab from 1 to 8, from row 2
    //     .obbbbbo........
    //     .obbbbbbooooooo.   back from 1 to 15, from row 4
    //     .obbbbbbbbbbbbo.
    //     .otttttttttttto.   front from row 6
    //     .offffffffffffo.
    //     ...
    //     .osssssssssssso.
    //     ..oooooooooooo..   to row 15, corners cut
    //     ................
    const int size = qRound(16 * scale);
    const auto near = [&](int unit) { return qRound(unit * scale); };
    const auto far = [&](int unit) { return size - qRound((16 - unit) * scale); };
    const int left = near(1), right = far(15), bottom = far(15);
    const int tabTop = near(2), tabRight = near(8), backTop = near(4), front = near(6);
    const int corner = qRound(scale); // cut diagonally: pixels nearer a corner than this

    const auto inside = [&](int x, int y) {
        const bool tab = x >= left && x < tabRight && y >= tabTop && y < bottom;
        const bool back = x >= left && x < right && y >= backTop && y < bottom;
        if (!tab && !back)
            return false;
        const auto cut = [&](int dx, int dy) { return dx >= 0 && dy >= 0 && dx + dy < corner; };
        return !cut(x - left, y - tabTop) && !cut(tabRight - 1 - x, y - tabTop) &&
               !cut(x - left, bottom - 1 - y) && !cut(right - 1 - x, bottom - 1 - y);
    };

    const QColor outline(0x9c, 0x6b, 0x10);
    const QColor back(0xe3, 0xa8, 0x2b);
    const QColor topEdge(0xff, 0xf1, 0xb8);
    const QColor frontTop(0xff, 0xdc, 0x6a);
    const QColor frontBottom(0xf6, 0xc2, 0x3e);
    const QColor bottomEdge(0xe0, 0xa8, 0x30);
    // The shaded rows of the front: below its top edge, above its bottom edge.
    const int shadeFirst = front + 1, shadeLast = bottom - 3;

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y))
                continue;
            QColor c;
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) {
                c = outline;
            } else if (y < front) {
                c = back;
            } else if (y == front) {
                c = topEdge;
            } else if (y == bottom - 2) {
                c = bottomEdge;
            } else {
                const double t = double(y - shadeFirst) / (shadeLast - shadeFirst);
                c = QColor::fromRgbF(float(frontTop.redF() + t * (frontBottom.redF() - frontTop.redF())),
                                     float(frontTop.greenF() + t * (frontBottom.greenF() - frontTop.greenF())),
                                     float(frontTop.blueF() + t * (frontBottom.blueF() - frontTop.blueF())));
            }
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

QList<PictureFile> drawButtonPictures(const BadgeFonts &fonts)
{
    QList<PictureFile> files;
    for (const double scale : pictureScales) {
        files.append({scaledFileName(QStringLiteral("flag_de"), scale), drawGermanFlag(scale)});
        files.append({scaledFileName(QStringLiteral("flag_uk"), scale), drawUnionFlag(scale)});
        files.append({scaledFileName(QStringLiteral("badge_social"), scale), drawSocialBadge(fonts, scale)});
        files.append({scaledFileName(QStringLiteral("badge_blog"), scale), drawBlogBadge(fonts, scale)});
        files.append({scaledFileName(QStringLiteral("folder"), scale), drawFolder(scale)});
    }
    return files;
}

namespace {

// The paw print in the button's unit coordinates (button radius 1, y down):
// one large pad below the centre, four toe pads on an arc above it.
QPainterPath pawPath()
{
    QPainterPath paw;
    paw.setFillRule(Qt::WindingFill);
    // The pad: a rounded triangle with a slight dip in its lower edge.
    paw.moveTo(0, 0.04);
    paw.cubicTo(0.13, 0.04, 0.24, 0.14, 0.29, 0.25);
    paw.cubicTo(0.345, 0.35, 0.345, 0.47, 0.21, 0.475);
    paw.cubicTo(0.13, 0.48, 0.075, 0.445, 0, 0.445);
    paw.cubicTo(-0.075, 0.445, -0.13, 0.48, -0.21, 0.475);
    paw.cubicTo(-0.345, 0.47, -0.345, 0.35, -0.29, 0.25);
    paw.cubicTo(-0.24, 0.14, -0.13, 0.04, 0, 0.04);
    paw.closeSubpath();

    struct Toe {
        double x, y, rx, ry, angle;
    };
    static constexpr std::array<Toe, 4> toes = {{
        {-0.44, -0.09, 0.115, 0.150, -30},
        {-0.16, -0.33, 0.120, 0.160, -10},
        {0.16, -0.33, 0.120, 0.160, 10},
        {0.44, -0.09, 0.115, 0.150, 30},
    }};
    for (const Toe &toe : toes) {
        QPainterPath ellipse;
        ellipse.addEllipse(QPointF(0, 0), toe.rx, toe.ry);
        QTransform place;
        place.translate(toe.x, toe.y);
        place.rotate(toe.angle);
        paw.addPath(place.map(ellipse));
    }
    return paw;
}

// At 16 pixels a drawn paw blurs into a blot; this one is placed pixel by
// pixel on the same button. # black, + and - partly covered edge pixels.
constexpr std::array<const char *, 16> paw16 = {
    "................",
    "................",
    "................",
    ".....+#..#+.....",
    ".....##..##.....",
    ".....##..##.....",
    "..+#........#+..",
    "..##........##..",
    "..-#..+##+..#-..",
    ".....+####+.....",
    "....+######+....",
    "....-######-....",
    ".....##++##.....",
    "................",
    "................",
    "................",
};

} // namespace

QImage drawIcon(int size)
{
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = size / 2.0;
    painter.translate(half, half);
    painter.scale(half, half);
    const double pixel = 1.0 / half; // one pixel in unit coordinates

    // Rim: a darker ring, never thinner than about a pixel.
    const double outer = 1.0 - 0.5 * pixel;
    const double rim = std::max(0.055, 1.1 * pixel);
    const double inner = outer - rim;
    QLinearGradient rimFill(0, -1, 0, 1);
    rimFill.setColorAt(0, QColor(0x1b, 0x4f, 0x9a));
    rimFill.setColorAt(1, QColor(0x06, 0x20, 0x4e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rimFill);
    painter.drawEllipse(QPointF(0, 0), outer, outer);

    // Face: light at the top, deep blue below, with a soft glow rising from
    // the bottom edge as on a lit glass button.
    QLinearGradient face(0, -inner, 0, inner);
    face.setColorAt(0, QColor(0x5c, 0xb4, 0xff));
    face.setColorAt(0.55, QColor(0x1a, 0x6f, 0xdb));
    face.setColorAt(1, QColor(0x0b, 0x4a, 0xb0));
    painter.setBrush(face);
    painter.drawEllipse(QPointF(0, 0), inner, inner);

    QRadialGradient glow(QPointF(0, inner), inner * 0.9);
    glow.setColorAt(0, QColor(0x7f, 0xd4, 0xff, 150));
    glow.setColorAt(1, QColor(0x7f, 0xd4, 0xff, 0));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(0, 0), inner, inner);

    // Highlight: a bright ellipse over the upper half, fading downwards.
    const QRectF shine(-0.72 * inner, -0.95 * inner, 1.44 * inner, 0.95 * inner);
    QLinearGradient shineFill(0, shine.top(), 0, shine.bottom());
    shineFill.setColorAt(0, QColor(255, 255, 255, 190));
    shineFill.setColorAt(1, QColor(255, 255, 255, 18));
    painter.setBrush(shineFill);
    painter.drawEllipse(shine);

    // The paw goes on top of the shine so that it stays black.
    const QColor ink(0x05, 0x05, 0x08);
    if (size == 16) {
        painter.resetTransform();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const char c = paw16[y][x];
                if (c == '.')
                    continue;
                QColor pixelInk = ink;
                pixelInk.setAlpha(c == '#' ? 255 : c == '+' ? 160 : 80);
                painter.fillRect(QRect(x, y, 1, 1), pixelInk);
            }
        }
    } else {
        // A little larger on small icons so that its pads stay apart.
        const double pawScale = size <= 32 ? 1.15 : 1.1;
        painter.translate(0, 0.02);
        painter.scale(pawScale, pawScale);
        painter.setBrush(ink);
        painter.drawPath(pawPath());
    }

    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
