#include "speedbutton.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <cmath>
#include <utility>

void NamePictureButton(QAbstractButton* button, const QString& name) {
  button->setToolTip(name);
  button->setAccessibleName(name);
}

QIcon ButtonPicture(const QString& name) {
  QIcon icon;
  const std::pair<const char*, qreal> scales[] = {{"", 1.0}, {"@1.5x", 1.5}, {"@2x", 2.0}};
  for (const auto& [suffix, ratio] : scales) {
    QPixmap picture(QStringLiteral(":/pictures/%1%2.png").arg(name, QLatin1String(suffix)));
    if (picture.isNull()) continue;
    picture.setDevicePixelRatio(ratio);
    icon.addPixmap(picture);
  }
  return icon;
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // The face and frame as the style draws them, without the picture.
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);

  // The largest size the icon holds, in the window's pixels: the picture as
  // it was drawn at 1x. The pixmap is the one drawn for this ratio.
  const QSize own = icon().actualSize(QSize(4096, 4096));
  const qreal ratio = devicePixelRatio();
  const QPixmap picture = icon().pixmap(own, ratio, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  // Placed and shifted in whole device pixels. The face covers as many
  // device pixels as Qt gives it, its size times the ratio rounded.
  const QSize face = size() * ratio;
  QPointF at((face.width() - picture.width()) / 2, (face.height() - picture.height()) / 2);
  if (isDown())
    at += QPointF(std::round(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) * ratio),
                  std::round(style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this) * ratio));
  painter.drawPixmap(at / ratio, picture);
}
