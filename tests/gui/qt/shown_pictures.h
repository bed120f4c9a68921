#pragma once
// Whether a picture button shows its compiled-in picture as it was drawn:
// the file drawn for the button's device pixel ratio, one of its pixels on
// each of the screen's, not stretched from another scale.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QToolButton>

// The scales the pictures are drawn at, and their files' suffixes.
struct PictureScale {
  qreal ratio;
  const char* suffix;
};
inline constexpr PictureScale kPictureScales[] = {{1.0, ""}, {1.5, "@1.5x"}, {2.0, "@2x"}};

inline QImage PictureFile(const QString& name, const char* suffix) {
  return QImage(QStringLiteral(":/pictures/%1%2.png").arg(name, QLatin1String(suffix)))
      .convertToFormat(QImage::Format_ARGB32);
}

// Why `button` does not show picture `name` (flag_de, folder, ...) as drawn
// for its device pixel ratio; empty when it does. Every opaque pixel of the
// file must appear unchanged, all at one offset, in the button's rendering;
// the others blend with the face.
inline QString PictureShownProblem(QToolButton* button, const QString& name) {
  const qreal ratio = button->devicePixelRatio();
  const PictureScale* scale = nullptr;
  for (const PictureScale& s : kPictureScales)
    if (s.ratio == ratio) scale = &s;
  if (!scale) return QStringLiteral("no picture drawn for a device pixel ratio of %1").arg(ratio);
  const QImage picture = PictureFile(name, scale->suffix);
  if (picture.isNull()) return QStringLiteral("no file %1%2.png").arg(name, QLatin1String(scale->suffix));
  const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y + picture.height() <= shown.height(); ++y)
    for (int x = 0; x + picture.width() <= shown.width(); ++x) {
      bool same = true;
      for (int py = 0; same && py < picture.height(); ++py)
        for (int px = 0; same && px < picture.width(); ++px) {
          const QRgb p = picture.pixel(px, py);
          same = qAlpha(p) < 255 || shown.pixel(x + px, y + py) == p;
        }
      if (same) return {};
    }
  return QStringLiteral("%1%2.png (%3 x %4) is not in the button's %5 x %6 device pixels")
      .arg(name, QLatin1String(scale->suffix))
      .arg(picture.width())
      .arg(picture.height())
      .arg(shown.width())
      .arg(shown.height());
}

// Why `button`'s icon does not hand out picture `name`'s file for each
// scale, marked with that device pixel ratio; empty when it does.
inline QString IconScalesProblem(const QToolButton* button, const QString& name) {
  const QSize size = button->icon().actualSize(QSize(4096, 4096));
  for (const PictureScale& scale : kPictureScales) {
    const QPixmap pixmap = button->icon().pixmap(size, scale.ratio);
    if (pixmap.devicePixelRatio() != scale.ratio)
      return QStringLiteral("at %1 the pixmap's ratio is %2").arg(scale.ratio).arg(pixmap.devicePixelRatio());
    if (pixmap.toImage().convertToFormat(QImage::Format_ARGB32) != PictureFile(name, scale.suffix))
      return QStringLiteral("at %1 the pixmap is not %2%3.png").arg(scale.ratio).arg(name, QLatin1String(scale.suffix));
  }
  return {};
}
