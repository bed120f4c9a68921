#include "drawings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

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
                     const QRectF &box, const QColor &colour, const QColor &shadow = {})
{
    const QFontMetricsF metrics(font, painter.device());
    const QRectF ink = metrics.tightBoundingRect(text);
    const QPointF origin(std::round(box.center().x() - ink.center().x()),
                         std::round(box.center().y() - ink.center().y()));
    painter.setFont(font);
    if (shadow.isValid()) {
        painter.setPen(shadow);
        painter.drawText(origin + QPointF(0, 1), text);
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

QImage drawGermanFlag()
{
    QImage image(25, 16, QImage::Format_ARGB32);
    image.fill(QColor(0x1f, 0x4e, 0xa8)); // the frame
    QPainter painter(&image);
    painter.fillRect(1, 1, 23, 4, QColor(0x00, 0x00, 0x00));
    painter.fillRect(1, 5, 23, 5, QColor(0xdd, 0x00, 0x00));
    painter.fillRect(1, 10, 23, 5, QColor(0xff, 0xce, 0x00));
    return image;
}

QImage drawUnionFlag()
{
    constexpr int width = 31;
    constexpr int height = 16;
    const QColor blue(0x01, 0x21, 0x69);
    const QColor red(0xc8, 0x10, 0x2e);
    const QColor white(0xff, 0xff, 0xff);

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
        // The red band is a little wider than true so that it still shows
        // at about one pixel.
        return (side > 0 && side < 2.4) ? red : white;
    };

    QImage image(width, height, QImage::Format_ARGB32);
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

    // St George's cross on whole pixels: at this size a blurred cross reads
    // as a smudge. Red 4 rows and 3 columns, each with a one-pixel white border.
    QPainter painter(&image);
    painter.fillRect(0, 5, width, 6, white);
    painter.fillRect(13, 0, 5, height, white);
    painter.fillRect(0, 6, width, 4, red);
    painter.fillRect(14, 0, 3, height, red);
    return image;
}

QImage drawSocialBadge(const BadgeFonts &fonts)
{
    QImage image = blank(61, 23);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    const QRectF shape(0.5, 0.5, 60, 22); // strokes on pixel centres
    QLinearGradient fill(0, 0, 0, 23);
    fill.setColorAt(0, QColor(0x7a, 0xca, 0xf8));
    fill.setColorAt(1, QColor(0x3b, 0xa3, 0xea));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0x2a, 0x8c, 0xd4), 1));
    painter.drawRoundedRect(shape, 5, 5);

    const QString text = QStringLiteral("twitter");
    const QFont font = fittingFont(fonts.bold, text, 16, 49, &image);
    drawCentredText(painter, text, font, QRectF(0, 0, 61, 23), Qt::white,
                    QColor(0x10, 0x60, 0xa0, 110));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage drawBlogBadge(const BadgeFonts &fonts)
{
    QImage image = blank(70, 26);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, 26);
    background.setColorAt(0, QColor(0x2c, 0x4a, 0x80));
    background.setColorAt(1, QColor(0x17, 0x2c, 0x55));
    painter.fillRect(image.rect(), background);

    const QRectF square(3, 3, 20, 20);
    QLinearGradient orange(0, 3, 0, 23);
    orange.setColorAt(0, QColor(0xff, 0xa0, 0x30));
    orange.setColorAt(1, QColor(0xf0, 0x70, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(orange);
    painter.drawRoundedRect(square, 3, 3);

    const QString letter = QStringLiteral("B");
    drawCentredText(painter, letter, fittingFont(fonts.bold, letter, 15, 12, &image), square,
                    Qt::white);

    const QString name = QStringLiteral("blogger");
    const QRectF nameBox(25, 0, 43, 26);
    drawCentredText(painter, name, fittingFont(fonts.narrowBold, name, 13, nameBox.width(), &image),
                    nameBox, Qt::white);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage drawFolder()
{
    // Drawn pixel by pixel: at 16 x 16 every edge must sit on a whole pixel.
    //   o outline, b back and tab, t top edge of the front, f front (shaded
    //   top to bottom), s bottom edge of the front, . transparent
    static constexpr std::array<const char *, 16> rows = {
        "................",
        "................",
        "..ooooo.........",
        ".obbbbbo........",
        ".obbbbbbooooooo.",
        ".obbbbbbbbbbbbo.",
        ".otttttttttttto.",
        ".offffffffffffo.",
        ".offffffffffffo.",
        ".offffffffffffo.",
        ".offffffffffffo.",
        ".offffffffffffo.",
        ".offffffffffffo.",
        ".osssssssssssso.",
        "..oooooooooooo..",
        "................",
    };
    const QColor outline(0x9c, 0x6b, 0x10);
    const QColor back(0xe3, 0xa8, 0x2b);
    const QColor topEdge(0xff, 0xf1, 0xb8);
    const QColor frontTop(0xff, 0xdc, 0x6a);
    const QColor frontBottom(0xf6, 0xc2, 0x3e);
    const QColor bottomEdge(0xe0, 0xa8, 0x30);

    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QColor c;
            switch (rows[y][x]) {
            case 'o': c = outline; break;
            case 'b': c = back; break;
            case 't': c = topEdge; break;
            case 's': c = bottomEdge; break;
            case 'f': {
                const double t = (y - 7) / 5.0;
                c = QColor::fromRgbF(float(frontTop.redF() + t * (frontBottom.redF() - frontTop.redF())),
                                     float(frontTop.greenF() + t * (frontBottom.greenF() - frontTop.greenF())),
                                     float(frontTop.blueF() + t * (frontBottom.blueF() - frontTop.blueF())));
                break;
            }
            default: continue;
            }
            image.setPixelColor(x, y, c);
        }
    }
    return image;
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
