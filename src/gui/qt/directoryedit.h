#pragma once
// A folder field: a one-line text with a button at its right end that opens
// the system's folder dialog. The dialog starts in the folder the text names
// when that folder exists; a confirmed choice replaces the text. Typing into
// the field works as in any line edit. A folder dropped on the field (a file
// manager's file:// URLs) replaces the text too: see DroppedFolder.

#include <QWidget>

class QDropEvent;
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

  // The folder dialog's title.
  void SetTitle(const QString& title) { title_ = title; }
  // The button's tooltip and the name screen readers say for it.
  void SetButtonName(const QString& name);

 public slots:
  // What the button does: ask for a folder, take it if confirmed.
  void ButtonClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Takes a drop of files or folders, or refuses it; true when the drop was
  // one of files (taken or not), false for other data such as plain text.
  bool TakeDrop(QDropEvent* event);

  QLineEdit* edit_;
  QToolButton* button_;
  QString title_;
};
