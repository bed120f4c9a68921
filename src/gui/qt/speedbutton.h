#pragma once
// A picture button that draws its one picture at the picture's own size,
// 1:1, centred on the button face on whole device pixels. A plain tool
// button shrinks a picture as wide as the button itself to fit inside its
// margins, and at a fractional device pixel ratio may place it between
// pixels; either blurs a flag.

#include <QToolButton>

class QAbstractButton;
class QIcon;
class QString;

// Names a button that shows only a picture: its tooltip, and what screen
// readers say for it.
void NamePictureButton(QAbstractButton* button, const QString& name);

// A button's picture from the compiled-in files `name`.png, `name`@1.5x.png
// and `name`@2x.png, each marked with its device pixel ratio: Qt hands out
// the one nearest the screen's ratio, so that no picture is stretched from
// 1x at 150 % or 200 %.
QIcon ButtonPicture(const QString& name);

class TSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TSpeedButton(QWidget* parent = nullptr) : QToolButton(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};
