#pragma once
// A folder field: a one-line text with a button at its right end that opens
// the system's folder dialog. The dialog starts in the folder the text names
// when that folder exists; a confirmed choice replaces the text. Typing into
// the field works as in any line edit.

#include <QWidget>

class QLineEdit;
class QToolButton;

class TDirectoryEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ Text WRITE SetText)
  Q_PROPERTY(int buttonWidth READ ButtonWidth WRITE SetButtonWidth)

 public:
  explicit TDirectoryEdit(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);

  int ButtonWidth() const;
  void SetButtonWidth(int width);

 public slots:
  // What the button does: ask for a folder, take it if confirmed.
  void ButtonClick();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};
