#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "ui/LineEdit.h"

namespace ui {
class KeyPreview;
}

// Dialog for a new registration number: shows the number being changed and
// takes twelve digits; only a confirmation in the same showing counts.
class TForm_XGSBDJZH : public QDialog {
    Q_OBJECT
  public:
    explicit TForm_XGSBDJZH(QWidget* parent = nullptr);

    // Shows the dialog modally for a number: the new number when "确定"
    // confirmed it, none when the dialog was closed any other way.
    std::optional<QString> ask(const QString& oldSsn);
    // The number being changed, shown at the next showing.
    void setOldNumber(const QString& oldSsn) { oldSsn_ = oldSsn; }
    // The new number once confirmed in this showing.
    const std::optional<QString>& newNumber() const { return newSsn_; }

    void FormShow();
    void Button1Click();  // 确定
    void Button2Click();  // 取消

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    ui::LineEdit* Edit2;
    QPushButton* Button1;
    QPushButton* Button2;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing by any means but "确定" leaves the change unconfirmed.
    void done(int r) override;

  private:
    ui::KeyPreview* keyPreview_;
    QString oldSsn_;
    std::optional<QString> newSsn_;
    bool placed_ = false;  // outer size and centre set at the first showing
};
