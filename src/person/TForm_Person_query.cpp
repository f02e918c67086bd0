#include "person/TForm_Person_query.h"

#include <QGridLayout>

#include "reports/TForm_print1.h"
#include "store/Error.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

TForm_Person_query::TForm_Person_query(ui::Navigator* navigator, QWidget* parent)
    : ui::QueryWindow("Form_Person_query", "人员信息查询", "ADOQuery_PERSON",
                      QSize(696, 480) /* frame included */, parent),
      ADOQuery_PERSON(list_),
      navigator_(navigator) {
    Edit_BXDJZBM = edit("Edit_BXDJZBM", 12);
    Edit_SFZHM = edit("Edit_SFZHM", 18);
    Edit_Name = edit("Edit_Name", 0);
    // The panel's first row, then its second.
    makeButtons({{&Button_query, "Button_query", "查询"},
                 {&Button_QueryAll, "Button_QueryAll", "查询全部"},
                 {&Button_print, "Button_print", "选择打印"},
                 {&Button1, "Button1", "全部打印"}});
    makeButtons({{&Button2, "Button2", "编辑"},
                 {&Button_delete, "Button_delete", "删除"},
                 {&Button_close, "Button_close", "关闭"}});
    StaticText1 = new QLabel("“Ctrl键 + 鼠标左键”或者“Shift键 + 上（下）箭”可以选择多条人员信息", Panel1);
    StaticText1->setObjectName("StaticText1");
    auto* top = new QGridLayout(Panel1);
    auto label = [this](const QString& text, QLineEdit* buddy) {
        auto* l = new QLabel(text, Panel1);
        l->setBuddy(buddy);
        return l;
    };
    top->addWidget(label("社会保险登记证编码", Edit_BXDJZBM), 0, 0);
    top->addWidget(Edit_BXDJZBM, 0, 1);
    top->addWidget(Button_query, 0, 2);
    top->addWidget(Button_QueryAll, 0, 3);
    top->addWidget(Button_print, 0, 4);
    top->addWidget(Button1, 0, 5);
    top->addWidget(label("公民身份号码", Edit_SFZHM), 1, 0);
    top->addWidget(Edit_SFZHM, 1, 1);
    top->addWidget(Button2, 1, 2);
    top->addWidget(Button_delete, 1, 3);
    top->addWidget(Button_close, 1, 4);
    top->addWidget(label("姓名", Edit_Name), 2, 0);
    top->addWidget(Edit_Name, 2, 1);
    top->addWidget(StaticText1, 3, 0, 1, 6);
    top->addWidget(StatusBar1, 4, 0, 1, 6);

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
