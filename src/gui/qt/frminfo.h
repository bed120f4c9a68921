#pragma once
// The About window: product, version, credit, four links and the licences. English only;
// it does not follow the interface language.

#include <QDialog>

#include "info_form.h"

namespace Ui {
class TfrmInfo;
}

class TfrmInfo : public QDialog, public orvik::gui::InfoForm {
  Q_OBJECT

 public:
  explicit TfrmInfo(QWidget* parent = nullptr);
  ~TfrmInfo() override;

 public slots:
  void Button1Click();

 protected:
  void OpenLink(const std::string& address) override;
  void ShowNotices(std::string_view title, std::string_view text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Ui::TfrmInfo* ui;
};

// The one About window; start-up creates it hidden.
extern TfrmInfo* frmInfo;
