#include "directoryedit.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

TDirectoryEdit::TDirectoryEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  edit_->setObjectName(QStringLiteral("Edit"));
  button_->setObjectName(QStringLiteral("Button"));
  button_->setIcon(QIcon(QStringLiteral(":/pictures/folder.png")));
  // The button is for the mouse; keyboard users type the path.
  button_->setFocusPolicy(Qt::NoFocus);
  SetButtonWidth(23);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_, 1);
  row->addWidget(button_);

  setFocusProxy(edit_);
  setFocusPolicy(edit_->focusPolicy());
  connect(button_, &QToolButton::clicked, this, &TDirectoryEdit::ButtonClick);
}

QString TDirectoryEdit::Text() const { return edit_->text(); }

void TDirectoryEdit::SetText(const QString& text) { edit_->setText(text); }

int TDirectoryEdit::ButtonWidth() const { return button_->maximumWidth(); }

void TDirectoryEdit::SetButtonWidth(int width) { button_->setFixedWidth(width); }

void TDirectoryEdit::ButtonClick() {
  const QString current = Text();
  const QString start = !current.isEmpty() && QDir(current).exists() ? current : QString();
  const QString chosen = QFileDialog::getExistingDirectory(this, QString(), start);
  if (!chosen.isEmpty()) SetText(QDir::toNativeSeparators(chosen));
}
