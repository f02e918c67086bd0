/*
 * Builds the employer query window: a panel with two search edits and a row of buttons above a
 * grid bound to ADOQuery_COP, whose column 0 is read as the registration number. Queries fill the
 * list through employer::Repository. Editing, renumbering and the report module are reached
 * through navigator_; editing and renumbering just return when it is null. Most handlers first
 * return when listReady() is false. Database work runs inside ui::guarded or ui::quietly, so a
 * thrown error ends only that step.
 */
#include "employer/TForm_cop_query.h"

#include <QGridLayout>

#include "reports/TForm_print1.h"
#include "store/Error.h"
#include "store/ErrorText.h"
#include "ui/Dialogs.h"
#include "ui/FieldTable.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

// ADOQuery_COP is the base window's list_ under this form's name, so both refer to the same query.
TForm_cop_query::TForm_cop_query(ui::Navigator* navigator, QWidget* parent)
    : ui::QueryWindow("Form_cop_query", "单位信息查询编辑", "ADOQuery_COP",
                      QSize(699, 465) /* frame included */, parent),
      ADOQuery_COP(list_),
      navigator_(navigator) {
    ui::FieldGrid panel(Panel1, nullptr);
    // clang-format off
    panel.build({
        {.control = &Edit_BXDJZBM, .name = "Edit_BXDJZBM", .row = 0, .col = 0, .label = "社保登记证编码", .chars = 12},
        {.control = &Edit_DWMC, .name = "Edit_DWMC", .row = 0, .col = 2, .label = "单位名称", .chars = 12},
        {.control = &Button_query, .name = "Button_query", .row = 0, .col = 4, .text = "查询"},
        {.control = &Button1, .name = "Button1", .row = 0, .col = 5, .text = "查询全部"},
    });
    // clang-format on
    panel.addButtons(1, {{&Button_EDIT, "Button_EDIT", "编辑"},
                         {&Button_delete, "Button_delete", "删除"},
                         {&Button2, "Button2", "修改社保登记证号"},
                         {&Button_print, "Button_print", "选择打印"},
                         {&Button_printall, "Button_printall", "全部打印"},
                         {&Button_close, "Button_close", "关闭"}});
    // The labels exist only once build has created them, so they are fetched afterwards.
    Label_BXDJZBM = panel.labelOf(Edit_BXDJZBM);
    Label_DWMC = panel.labelOf(Edit_DWMC);
    Edit_BXDJZBM->setMaxLength(12);
    Edit_DWMC->setMaxLength(12);
    StaticText3 = note("StaticText3", "“Ctrl键 + 鼠标左键”或者“Shift键 + 上（下）箭”可以选择多条单位信息");
    StaticText3->setStyleSheet("color: #808080;");
    // The note and the status bar take rows 2 and 3, below the field row 0 and the button row 1; a
    // span of -1 stretches them across every column.
    panel.grid()->addWidget(StaticText3, 2, 0, 1, -1);
    panel.grid()->addWidget(StatusBar1, 3, 0, 1, -1);

    // Grid columns are 150 and 420 wide; the second list sets the order of focus through the
    // controls.
    finishLayout({{"社保登记证编码", "社保登记证编码", 150}, {"单位名称", "单位名称", 420}},
                 {Edit_BXDJZBM, Edit_DWMC, Button_query, Button1, Button_EDIT, Button_delete, Button2,
                  Button_print, Button_printall, Button_close},
                 {Button_query, Button_EDIT, Button_delete, Button_print, Button_close});
    DBGrid1->setAccessibleName("单位信息查询结果");
    queryOnEnterIn(Edit_DWMC);
    // Only these three buttons are wired here; the other handlers override the base window's and
    // are connected there.
    onClick({{Button1, [this] { Button1Click(); }},
             {Button2, [this] { Button2Click(); }},
             {Button_printall, [this] { Button_printallClick(); }}});
}

void TForm_cop_query::FormShow() {
    startShowing({Edit_BXDJZBM, Edit_DWMC});
}

// A null column 0 yields an empty string, which Button2Click reads as no record.
QString TForm_cop_query::currentNumber() const {
    const QVariant v = ADOQuery_COP->value(0);
    return v.isNull() ? QString() : v.toString();
}

void TForm_cop_query::Button1Click() {
    ui::guarded(this, [this] {
        ADOQuery_COP->runQuery(employer::Repository::listAll());
        showCount();
    });
}

void TForm_cop_query::Button_queryClick() {
    ui::guarded(this, [this] {
        ADOQuery_COP->runQuery(
            employer::Repository::listBy(Edit_BXDJZBM->text(), Edit_DWMC->text().trimmed()));
        showCount();
    });
}

void TForm_cop_query::DBGrid1DblClick() {
    if (!listReady() || !navigator_) return;
    // A failure leaves everything as it was, without a word to the operator.
    ui::quietly("编辑", [this] { navigator_->openStoredEmployer(currentNumber()); });
}

void TForm_cop_query::Button_deleteClick() {
    if (!listReady()) return;
    // Two or more selected rows are refused; with one or none, the current row is the one deleted.
    if (DBGrid1->selectedRows().size() >= 2) {
        ui::dialogs().message(this, "只能选择一条信息进行删除");
        return;
    }
    ui::guarded(this, [this] {
        // Deletion is only allowed when no person rows refer to this number; any nonzero count
        // stops it and is shown to the operator.
        const int persons = repository_.personsOf(currentNumber());
        if (persons != 0) {
            ui::dialogs().message(this, "对不起，此条单位信息不能删除。\r\r其下已经有" +
                                            QString::number(persons) + "条职工信息。" + "\r" +
                                            "如果确定想删除，请首先删除其所有职工信息。");
            return;
        }
        if (!ui::dialogs().confirm(this, "删除后将不能恢复，您确定要删除吗?\r\r删除选 Yes,否则选 No")) return;
        // Columns 0 and 1 of the current row both go to the repository to identify the row.
        repository_.removeListed(ADOQuery_COP->value(0), ADOQuery_COP->value(1));
        // Only the deleted row leaves the list; the rest is not read again.
        dropCurrentRow();
    });
}

void TForm_cop_query::Button2Click() {
    if (!listReady()) return;
    const QString oldSsn = currentNumber();
    if (oldSsn.isEmpty()) {
        ui::dialogs().message(this, "没有查到记录");
        return;
    }
    if (!navigator_) return;
    // An empty optional means the dialog gave no new number, and nothing changes.
    if (const std::optional<QString> newSsn = navigator_->askNewRegistrationNumber(oldSsn))
        changeNumber(oldSsn, *newSsn);
}

void TForm_cop_query::changeNumber(const QString& oldSsn, const QString& newSsn) {
    using R = employer::Repository::Renumbered;
    const employer::Repository::RenumberResult result = repository_.renumber(oldSsn, newSsn);
    const R outcome = result.outcome;
    const QString& reason = result.reason;
    // Only Changed continues; InUse and Failed report to the operator and leave the list
    // untouched.
    switch (outcome) {
        case R::InUse:
            ui::dialogs().message(this, "您输入的新社保登记证号码已经被使用，修改未成功");
            return;
        case R::Failed:
            ui::dialogs().message(this,
                                  reason.isEmpty() ? QString("没有修改成功") : "没有修改成功\r\r" + reason);
            return;
        case R::Changed:
            break;
    }
    // The list is closed and opened again so the renumbered row shows its new number and the count
    // is refreshed.
    ui::guarded(this, [this] {
        ADOQuery_COP->close();
        ADOQuery_COP->open();
        showCount();
    });
    ui::dialogs().message(this, "修改成功!\r更改前的的社保登记证号码：" + oldSsn + "\r" +
                                    "更改后的的社保登记证号码：" + newSsn);
}

TForm_print1* TForm_cop_query::reports() const {
    return navigator_ ? navigator_->reports() : nullptr;
}

bool TForm_cop_query::printOne(const QString& number) {
    TForm_print1* reports = this->reports();
    // The operator is told per row; the reason goes to the log.
    return ui::quietly("打印", [&] {
        // With no report module every row fails, and the operator sees the failure message once
        // per row.
        if (!reports) throw store::Error("没有报表模块");
        reports->printEmployerForm(TForm_print1::Rows::employer(number), TForm_print1::Sheets::Both);
    });
}

void TForm_cop_query::Button_printClick() {
    if (!listReady()) return;
    const TForm_print1::Batch command(reports());
    // Each selected row is printed from its own column 0; a failed row is reported and the loop
    // goes on with the next.
    for (int row : DBGrid1->selectedRows()) {
        const QVariant v = ADOQuery_COP->valueAt(row, 0);
        if (!printOne(v.isNull() ? QString() : v.toString()))
            ui::dialogs().message(this, "程序意外失败，请重试");
    }
}

void TForm_cop_query::Button_printallClick() {
    if (!listReady()) return;
    const TForm_print1::Batch command(reports());
    for (int row = 0; row < ADOQuery_COP->recordCount(); ++row) {
        // moveTo makes the row current so currentNumber reads it; the last row stays current
        // afterwards.
        ADOQuery_COP->moveTo(row);
        if (!printOne(currentNumber())) ui::dialogs().message(this, "打印程序意外失败，请重试");
    }
}
