#include "person/TForm_Person_query.h"

#include <QGridLayout>

#include "reports/TForm_print1.h"
#include "store/Error.h"
#include "ui/Dialogs.h"
#include "ui/FieldTable.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

TForm_Person_query::TForm_Person_query(ui::Navigator* navigator, QWidget* parent)
    : ui::QueryWindow("Form_Person_query", "人员信息查询", "ADOQuery_PERSON",
                      QSize(696, 480) /* frame included */, parent),
      ADOQuery_PERSON(list_),
      navigator_(navigator) {
    ui::FieldGrid panel(Panel1, nullptr);
    // The panel's first row, then its second and third.
    // clang-format off
    panel.build({
        {.control = &Edit_BXDJZBM, .name = "Edit_BXDJZBM", .row = 0, .col = 0, .label = "社会保险登记证编码", .chars = 12},
        {.control = &Button_query, .name = "Button_query", .row = 0, .col = 2, .text = "查询"},
        {.control = &Button_QueryAll, .name = "Button_QueryAll", .row = 0, .col = 3, .text = "查询全部"},
        {.control = &Button_print, .name = "Button_print", .row = 0, .col = 4, .text = "选择打印"},
        {.control = &Button1, .name = "Button1", .row = 0, .col = 5, .text = "全部打印"},
        {.control = &Edit_SFZHM, .name = "Edit_SFZHM", .row = 1, .col = 0, .label = "公民身份号码", .chars = 18},
        {.control = &Button2, .name = "Button2", .row = 1, .col = 2, .text = "编辑"},
        {.control = &Button_delete, .name = "Button_delete", .row = 1, .col = 3, .text = "删除"},
        {.control = &Button_close, .name = "Button_close", .row = 1, .col = 4, .text = "关闭"},
        {.control = &Edit_Name, .name = "Edit_Name", .row = 2, .col = 0, .label = "姓名", .chars = 18},
    });
    // clang-format on
    Edit_BXDJZBM->setMaxLength(12);
    Edit_SFZHM->setMaxLength(18);
    StaticText1 = note("StaticText1", "“Ctrl键 + 鼠标左键”或者“Shift键 + 上（下）箭”可以选择多条人员信息");
    panel.grid()->addWidget(StaticText1, 3, 0, 1, -1);
    panel.grid()->addWidget(StatusBar1, 4, 0, 1, -1);

    finishLayout({{"ID", "ID", 60},
                  {"公民身份号码", "公民身份号码", 150},
                  {"姓名", "姓名", 90},
                  {"社保登记证编码", "社保登记证编码", 110},
                  {"单位名称", "单位名称", 220}},
                 {Edit_BXDJZBM, Edit_SFZHM, Edit_Name, Button_query, Button_QueryAll, Button_delete, Button2,
                  Button_close, Button_print, Button1},
                 {Button_query, Button2, Button_delete, Button_print, Button_close});
    DBGrid1->setAccessibleName("人员信息查询结果");
    queryOnEnterIn(Edit_Name);
    onClick({{Button_QueryAll, [this] { Button_QueryAllClick(); }}, {Button1, [this] { Button1Click(); }}});
}

void TForm_Person_query::FormShow() {
    startShowing({Edit_BXDJZBM, Edit_SFZHM, Edit_Name});
}

QString TForm_Person_query::textOf(int row, const QString& field) const {
    return QueryWindow::textOf(row, ADOQuery_PERSON->fieldIndex(field));
}

void TForm_Person_query::Button_queryClick() {
    ADOQuery_PERSON->close();
    showCount();
    // The first field that is not blank decides; its text is used as typed,
    // so blanks around an ID find nothing. Letter case is ignored by the columns' own rule.
    store::KeyedList q;
    if (!Edit_SFZHM->text().trimmed().isEmpty())
        q = person::Repository::listByIdCard(Edit_SFZHM->text());
    else if (!Edit_BXDJZBM->text().trimmed().isEmpty())
        q = person::Repository::listBySsn(Edit_BXDJZBM->text());
    else if (!Edit_Name->text().trimmed().isEmpty())
        q = person::Repository::listByName(Edit_Name->text());
    else
        return;
    ui::guarded(this, [&] {
        ADOQuery_PERSON->runQuery(q);
        showCount();
    });
}

void TForm_Person_query::Button_QueryAllClick() {
    ui::guarded(this, [this] {
        ADOQuery_PERSON->runQuery(person::Repository::listAll());
        showCount();
    });
}

void TForm_Person_query::DBGrid1DblClick() {
    if (!listReady() || !navigator_) return;
    const int row = ADOQuery_PERSON->recNo();
    // A failure leaves everything as it was, without a word to the operator.
    ui::quietly("编辑", [&] {
        navigator_->openStoredPerson(textOf(row, "ID"), textOf(row, "社保登记证编码"),
                                     textOf(row, "单位名称"));
    });
}

void TForm_Person_query::Button_deleteClick() {
    if (!listReady()) return;
    if (DBGrid1->selectedRows().size() > 1) {
        ui::dialogs().message(this, "只能选择一条信息进行删除");
        return;
    }
    if (!ui::dialogs().confirm(this, "删除后将不能恢复，您确定要删除吗?\r\r删除选 Yes,否则选 No")) return;
    const QVariant id = ADOQuery_PERSON->value("ID");
    // Both rows or neither; a failed delete says nothing to the operator.
    if (!ui::quietly("删除", [&] { repository_.remove(id); })) return;
    // Only the deleted row leaves the list; the rest is not read again.
    ui::guarded(this, [this] { dropCurrentRow(); });
}

TForm_print1* TForm_Person_query::reports() const {
    return navigator_ ? navigator_->reports() : nullptr;
}

bool TForm_Person_query::printOne(const QString& idNumber) {
    TForm_print1* reports = this->reports();
    // The operator is told per row; the reason goes to the log.
    return ui::quietly("打印", [&] {
        if (!reports) throw store::Error("没有报表模块");
        reports->printPersonForm(TForm_print1::Rows::person(idNumber));
    });
}

void TForm_Person_query::Button_printClick() {
    if (!listReady()) return;
    const TForm_print1::Batch command(reports());
    // Read from the rows without moving, so the selection stays for a retry.
    for (int row : DBGrid1->selectedRows())
        if (!printOne(textOf(row, "公民身份号码"))) ui::dialogs().message(this, "打印程序意外失败，请重试");
}

void TForm_Person_query::Button1Click() {
    if (!listReady()) return;
    const TForm_print1::Batch command(reports());
    for (int row = 0; row < ADOQuery_PERSON->recordCount(); ++row) {
        ADOQuery_PERSON->moveTo(row);
        if (!printOne(textOf(row, "公民身份号码"))) ui::dialogs().message(this, "程序意外失败，请重试");
    }
}
