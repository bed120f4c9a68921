#pragma once
// A picture button that draws its one picture at the picture's own size,
// 1:1, centred on the button face. A plain tool button shrinks a picture as
// wide as the button itself to fit inside its margins, which blurs a flag.

#include <QToolButton>

class QAbstractButton;
class QString;

// Names a button that shows only a picture: its tooltip, and what screen
// readers say for it.
void NamePictureButton(QAbstractButton* button, const QString& name);

class TSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TSpeedButton(QWidget* parent = nullptr) : QToolButton(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};
