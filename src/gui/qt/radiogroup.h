#pragma once
// A frame of radio buttons addressed by index, laid out in columns.
//
// The selection is an index, -1 for none. Replacing the items leaves no
// option selected: the index is re-examined against the new item count, and
// the list is emptied first, so whatever was chosen before is gone.
//
// Keyboard as in a native radio group: the group is one stop of the Tab
// chain, and Tab enters it on the selected option, or on the first when none
// is selected; the arrow keys move between the options (and, when one is
// selected, select the one they move to).

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ Items WRITE SetItems)
  Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(int columns READ Columns WRITE SetColumns)

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  QStringList Items() const { return items_; }
  // Replaces the options; afterwards none is selected.
  void SetItems(const QStringList& items);

  // Index of the selected option, -1 when none is.
  int ItemIndex() const;
  // Selects option `index`; any index outside the items selects none.
  void SetItemIndex(int index);

  int Columns() const { return columns_; }
  void SetColumns(int columns);

 private:
  void Arrange();
  // Makes the selected option (or the first) the group's one Tab stop.
  void UpdateTabStop();

  QStringList items_;
  int columns_ = 1;
  QGridLayout* grid_;
  QButtonGroup* group_;
  // Buttons are reused across item changes so they keep their place in the
  // window's focus chain; new widgets would land at its end.
  std::vector<QRadioButton*> buttons_;
};
