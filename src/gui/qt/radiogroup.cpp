#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), grid_(new QGridLayout(this)), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::buttonToggled, this, [this] { UpdateTabStop(); });
}

void TRadioGroup::SetItems(const QStringList& items) {
  SetItemIndex(-1);
  items_ = items;
  const auto count = static_cast<std::size_t>(items_.size());
  while (buttons_.size() > count) {
    QRadioButton* spare = buttons_.back();
    buttons_.pop_back();
    group_->removeButton(spare);
    delete spare;
  }
  while (buttons_.size() < count) {
    auto* button = new QRadioButton(this);
    // New widgets join the window's focus chain at its end; the options
    // belong right after their group, wherever the group stands in it. Qt
    // orders only widgets that take focus, which the frame itself does not.
    QWidget* before = buttons_.empty() ? static_cast<QWidget*>(this) : buttons_.back();
    const Qt::FocusPolicy policy = before->focusPolicy();
    before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, button);
    before->setFocusPolicy(policy);
    group_->addButton(button, static_cast<int>(buttons_.size()));
    buttons_.push_back(button);
  }
  for (std::size_t i = 0; i < count; ++i) buttons_[i]->setText(items_[static_cast<qsizetype>(i)]);
  Arrange();
  UpdateTabStop();
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < static_cast<int>(buttons_.size())) {
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button.
  if (QAbstractButton* checked = group_->checkedButton()) {
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

void TRadioGroup::UpdateTabStop() {
  QAbstractButton* stop = group_->checkedButton();
  if (!stop && !buttons_.empty()) stop = buttons_.front();
  // The others still take focus from a click or an arrow key.
  for (QRadioButton* button : buttons_)
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(1, columns);
  Arrange();
}

void TRadioGroup::Arrange() {
  for (QRadioButton* button : buttons_) grid_->removeWidget(button);
  const int count = static_cast<int>(buttons_.size());
  const int columns = columns_;
  // Row by row, left to right: with three items in two columns the third
  // goes under the first.
  for (int i = 0; i < count; ++i)
    grid_->addWidget(buttons_[static_cast<std::size_t>(i)], i / columns, i % columns);
  // Every column gets the same share of the width, filled or not.
  for (int c = 0; c < std::max(grid_->columnCount(), columns); ++c)
    grid_->setColumnStretch(c, c < columns ? 1 : 0);
}
