// The main window's two custom controls on their own.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "directoryedit.h"
#include "radiogroup.h"

namespace {

QList<QRadioButton*> Buttons(TRadioGroup& group) {
  return group.findChildren<QRadioButton*>();
}

QStringList Checked(TRadioGroup& group) {
  QStringList checked;
  for (QRadioButton* b : Buttons(group))
    if (b->isChecked()) checked += b->text();
  return checked;
}

// Presses the field's button and handles the folder dialog it opens: notes
// the folder the dialog starts in, then accepts `choice` or, when it is
// empty, cancels.
QString PickFolder(TDirectoryEdit& edit, const QString& choice) {
  QString start;
  QTimer::singleShot(0, &edit, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) qFatal("no folder dialog");
    start = dialog->directory().absolutePath();
    if (choice.isEmpty()) {
      dialog->reject();
    } else {
      dialog->setDirectory(choice);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which checks the choice
    }
  });
  edit.findChild<QToolButton*>()->click();
  return start;
}

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void radioGroupSelection() {
    TRadioGroup group;
    group.SetColumns(2);
    group.SetItems({"Kopieren", "Verschieben"});
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(Checked(group), QStringList());

    group.SetItemIndex(1);
    QCOMPARE(group.ItemIndex(), 1);
    QCOMPARE(Checked(group), QStringList{"Verschieben"});

    // The user's click is what ItemIndex reports.
    Buttons(group)[0]->click();
    QCOMPARE(group.ItemIndex(), 0);
    QCOMPARE(Checked(group), QStringList{"Kopieren"});

    // Out of range and -1 both select nothing.
    group.SetItemIndex(7);
    QCOMPARE(group.ItemIndex(), -1);
    group.SetItemIndex(0);
    group.SetItemIndex(-1);
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(Checked(group), QStringList());
  }

  void radioGroupNewItemsLeaveNothingSelected() {
    TRadioGroup group;
    group.SetColumns(2);
    group.SetItems({"Kopieren", "Verschieben"});
    group.SetItemIndex(1);
    const QList<QRadioButton*> before = Buttons(group);

    group.SetItems({"Copy", "Move"});
    QCOMPARE(group.Items(), (QStringList{"Copy", "Move"}));
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(Checked(group), QStringList());
    // Same buttons, relabelled: they keep their place in the focus chain.
    QCOMPARE(Buttons(group), before);
    QCOMPARE(before[0]->text(), QString("Copy"));

    group.SetItems({"one", "two", "three"});
    QCOMPARE(Buttons(group).size(), 3);
    group.SetItemIndex(2);
    group.SetItems({"only"});
    QCOMPARE(Buttons(group).size(), 1);
    QCOMPARE(group.ItemIndex(), -1);
  }

  void radioGroupColumns() {
    TRadioGroup group;
    group.resize(335, 80);
    group.SetColumns(2);
    group.SetItems({"one", "two", "three"});
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    const QList<QRadioButton*> b = Buttons(group);
    // Row by row: two side by side, the third under the first.
    QCOMPARE(b[0]->y(), b[1]->y());
    QVERIFY(b[0]->geometry().right() < b[1]->x());
    QCOMPARE(b[2]->x(), b[0]->x());
    QVERIFY(b[2]->y() > b[0]->y());
  }

  // One Tab stop for the group, on the selected option or else the first;
  // arrows move between the options, selecting as they go once one is.
  void radioGroupKeyboard() {
    QWidget window;
    // In the focus chain in the order of creation, the options inside the group.
    auto* before = new QLineEdit(&window);
    auto* group = new TRadioGroup(&window);
    group->SetColumns(3);
    group->SetItems({"one", "two", "three"});
    group->setGeometry(0, 30, 335, 40);
    auto* after = new QLineEdit(&window);
    after->move(0, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QList<QRadioButton*> b = Buttons(*group);
    const auto tab_from = [](QWidget* from, Qt::Key key = Qt::Key_Tab) {
      from->setFocus();
      QTest::keyClick(from, key);
      return QApplication::focusWidget();
    };

    group->SetItemIndex(1);
    QCOMPARE(tab_from(before), b[1]);
    QCOMPARE(tab_from(b[1]), after);
    QCOMPARE(tab_from(after, Qt::Key_Backtab), b[1]);
    QCOMPARE(tab_from(b[1], Qt::Key_Backtab), before);
    b[1]->setFocus();
    QTest::keyClick(b[1], Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), b[2]);
    QCOMPARE(group->ItemIndex(), 2);
    QCOMPARE(tab_from(before), b[2]);  // the stop followed the selection
    QTest::keyClick(b[2], Qt::Key_Space);
    QCOMPARE(group->ItemIndex(), 2);

    // None selected (as after a language switch): Tab enters on the first,
    // arrows move without selecting.
    group->SetItems({"eins", "zwei", "drei"});
    QCOMPARE(tab_from(before), b[0]);
    QTest::keyClick(b[0], Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), b[1]);
    QCOMPARE(group->ItemIndex(), -1);
    QTest::keyClick(b[1], Qt::Key_Space);
    QCOMPARE(group->ItemIndex(), 1);
  }

  void folderFieldButton() {
    TDirectoryEdit edit;
    edit.resize(307, 21);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    auto* button = edit.findChild<QToolButton*>();
    QCOMPARE(button->width(), 23);
    QCOMPARE(button->geometry().right(), edit.width() - 1);
    QVERIFY(!button->icon().isNull());
  }

  void folderFieldTyping() {
    TDirectoryEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(edit.focusProxy(), "/srv/recovered");
    QCOMPARE(edit.Text(), QString("/srv/recovered"));
    edit.SetText("C:\\FOUND.000");
    QCOMPARE(qobject_cast<QLineEdit*>(edit.focusProxy())->text(), QString("C:\\FOUND.000"));
  }

  void folderFieldDialog() {
    QTemporaryDir root;
    const QString named = QDir(root.path()).filePath("named");
    const QString chosen = QDir(root.path()).filePath("chosen");
    QDir().mkpath(named);
    QDir().mkpath(chosen);
    TDirectoryEdit edit;

    // Starts in the folder the field names, and takes the confirmed choice.
    edit.SetText(named);
    QCOMPARE(PickFolder(edit, chosen), named);
    QCOMPARE(edit.Text(), chosen);

    // Cancelling leaves the text alone.
    QCOMPARE(PickFolder(edit, QString()), chosen);
    QCOMPARE(edit.Text(), chosen);

    // A folder that does not exist is not where the dialog starts.
    const QString missing = QDir(root.path()).filePath("missing");
    edit.SetText(missing);
    QVERIFY(PickFolder(edit, QString()) != missing);
    QCOMPARE(edit.Text(), missing);
  }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
