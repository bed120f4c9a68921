#include "speedbutton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

void NamePictureButton(QAbstractButton* button, const QString& name) {
  button->setToolTip(name);
  button->setAccessibleName(name);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // The face and frame as the style draws them, without the picture.
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);

  // The largest size the icon holds: the picture as it was drawn.
  const QSize own = icon().actualSize(QSize(4096, 4096));
  const QPixmap picture =
      icon().pixmap(own, devicePixelRatio(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
  QPoint at((width() - own.width()) / 2, (height() - own.height()) / 2);
  if (isDown())
    at += QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                 style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  painter.drawPixmap(at, picture);
}
