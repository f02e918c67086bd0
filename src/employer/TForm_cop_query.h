#pragma once

#include <QLineEdit>

#include "employer/EmployerRepository.h"
#include "ui/LineEdit.h"
#include "ui/QueryWindow.h"

class TForm_print1;
namespace ui {
class Navigator;
}

// Employer query window: lists employers by number or name, opens one in the
// employer window, deletes one without persons, changes a registration number
// everywhere it is used and prints the employer form of chosen or all rows.
class TForm_cop_query : public ui::QueryWindow {
    Q_OBJECT
  public:
    // The navigator opens an employer, asks for a new number and prints (none: those commands do nothing).
    explicit TForm_cop_query(ui::Navigator* navigator = nullptr, QWidget* parent = nullptr);
    void setNavigator(ui::Navigator* navigator) { navigator_ = navigator; }

    // Handlers (public so the menu and tests can drive them).
    void FormShow() override;
    void Button1Click();  // 查询全部
    void Button_queryClick() override;
    void DBGrid1DblClick() override;  // also 编辑
    void Button_deleteClick() override;
    void Button2Click();  // 修改社保登记证号
    void Button_printClick() override;
    void Button_printallClick();

    store::KeyedQuery* ADOQuery_COP;  // the list in the grid

    QLabel* Label_BXDJZBM;
    ui::LineEdit* Edit_BXDJZBM;
    QLabel* Label_DWMC;
    ui::LineEdit* Edit_DWMC;
    QPushButton* Button_query;
    QPushButton* Button1;
    QPushButton* Button_EDIT;
    QPushButton* Button_delete;
    QPushButton* Button2;
    QPushButton* Button_print;
    QPushButton* Button_printall;
    QPushButton* Button_close;
    QLabel* StaticText3;

  private:
    QString currentNumber() const;
    // One employer form (both sheets); false when printing failed.
    bool printOne(const QString& number);
    // The change of number after the dialog confirmed the new one.
    void changeNumber(const QString& oldSsn, const QString& newSsn);

    employer::Repository repository_{ADOConnection1};
    // The report module, when there is one.
    TForm_print1* reports() const;

    ui::Navigator* navigator_ = nullptr;
};
