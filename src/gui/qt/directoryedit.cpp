#include "directoryedit.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <vector>

#include "folder_drop.h"
#include "speedbutton.h"

namespace {

// The folder that a drop of URLs names, if it names exactly one on this
// machine.
std::optional<QString> FolderOf(const QMimeData& data) {
  std::vector<std::filesystem::path> items;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) return std::nullopt;
    items.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  const auto folder = orvik::gui::DroppedFolder(items);
  if (!folder) return std::nullopt;
  return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(folder->string())));
}

}  // namespace

TDirectoryEdit::TDirectoryEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new TSpeedButton(this)) {
  edit_->setObjectName(QStringLiteral("Edit"));
  button_->setObjectName(QStringLiteral("Button"));
  button_->setIcon(ButtonPicture(QStringLiteral("folder")));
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

  // Drops on the button come here; drops on the text go through the filter,
  // ahead of the line edit's own, which would insert a URL's text.
  setAcceptDrops(true);
  edit_->installEventFilter(this);
}

QString TDirectoryEdit::Text() const { return edit_->text(); }

void TDirectoryEdit::SetText(const QString& text) { edit_->setText(text); }

int TDirectoryEdit::ButtonWidth() const { return button_->maximumWidth(); }

void TDirectoryEdit::SetButtonWidth(int width) { button_->setFixedWidth(width); }

void TDirectoryEdit::SetButtonName(const QString& name) { NamePictureButton(button_, name); }

void TDirectoryEdit::ButtonClick() {
  const QString current = Text();
  const QString start = !current.isEmpty() && QDir(current).exists() ? current : QString();
  const QString chosen = QFileDialog::getExistingDirectory(this, title_, start);
  if (!chosen.isEmpty()) SetText(QDir::toNativeSeparators(chosen));
}

bool TDirectoryEdit::TakeDrop(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls()) return false;
  const std::optional<QString> folder = FolderOf(*data);
  // Taking a name leaves the dragged items where they are; a drop that
  // could only move them would have the file manager delete them.
  const Qt::DropActions offered = event->possibleActions();
  const Qt::DropAction action = offered & Qt::CopyAction   ? Qt::CopyAction
                                : offered & Qt::LinkAction ? Qt::LinkAction
                                                           : Qt::IgnoreAction;
  if (!folder || action == Qt::IgnoreAction) {
    event->ignore();
    return true;
  }
  event->setDropAction(action);
  event->accept();
  if (event->type() == QEvent::Drop) SetText(*folder);
  return true;
}

bool TDirectoryEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
    return TakeDrop(static_cast<QDropEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

void TDirectoryEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}

void TDirectoryEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}

void TDirectoryEdit::dropEvent(QDropEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}
