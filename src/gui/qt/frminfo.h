#pragma once
// The About window: product, version, credit, four links and the licences. English only;
// it does not follow the interface language.

#include <QDialog>

namespace Ui {
class TfrmInfo;
}

class TfrmInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInfo(QWidget* parent = nullptr);
  ~TfrmInfo() override;

 public slots:
  void Button1Click();
  void Label6Click();
  void Label7Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void Label11Click();  // the licences

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Ui::TfrmInfo* ui;
};

// The one About window; start-up creates it hidden.
extern TfrmInfo* frmInfo;
