/*
 * Drives the employer window's save checks from a table of cases. Each case starts from a valid
 * filled window, applies one change, moves the focus to a page-three field and presses F1. It then
 * compares the one dialog text, the focused control, the page in front and the stored row count.
 * InOrder holds one failing case per check, numbered in the order the window applies them, and
 * Passing holds changes that must still save. The plain tests cover all-empty input, the page
 * switch from page three, a date typed into the focused field, an unreadable ID number, and a row
 * the database refuses.
 */
#include <functional>

#include "EmployerFixture.h"
#include "person/IdCardCheck.h"
#include "support/CaseName.h"

namespace {

// One row of the table. When message is empty the save must pass, and control and page are not
// read.
struct CheckCase {
    const char* why;
    std::function<void(EmployerWindowTest&, TForm_cop_info&)> change;
    QString message;      // empty: the save passes
    const char* control;  // the control that gets the focus
    const char* page;     // the page in front afterwards; nullptr: unchanged
};

// gtest prints a parameter with this when a case fails or is named. Printing only why keeps the
// std::function and the Chinese message out of the output.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.why;
}

// The using-declaration makes storeEmployer public. The case lambdas receive a plain
// EmployerWindowTest&, and can call it only after a static_cast to CheckTest&.
class CheckTest : public EmployerWindowTest, public testing::WithParamInterface<CheckCase> {
  public:
    using EmployerWindowTest::storeEmployer;
};

using W = TForm_cop_info;
using T = EmployerWindowTest;

TEST_P(CheckTest, FirstFailingCheckShowsItsMessageAndFocusesItsControl) {
    const CheckCase& c = GetParam();
    fillValid();
    // The change runs after fillValid, so it overrides exactly one valid field and every earlier
    // check still passes.
    c.change(*this, *w);
    // Start far away from most controls: page 3.
    focus(w->DBEdit_ZFKHYHHM);
    // Dialogs raised while filling, changing or focusing are dropped, so only the dialogs of F1
    // are compared.
    dialogs.clear();
    // The count is taken after the change, because cases 2 and 18 store an extra employer inside
    // their change.
    const int before = storedCount();
    key(Qt::Key_F1);
    // A passing case must give exactly the success message and exactly one more stored row.
    if (c.message.isEmpty()) {
        EXPECT_EQ(dialogs.texts(), QStringList{"数据保存成功"});
        EXPECT_EQ(storedCount(), before + 1);
        return;
    }
    EXPECT_EQ(dialogs.texts(), QStringList{c.message});
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), c.control);
    // When the case gives no page, the expected page is TabSheet3, where the focus was put before
    // F1.
    EXPECT_EQ(w->PageControl1->currentWidget()->objectName(), c.page ? c.page : "TabSheet3");
    EXPECT_EQ(storedCount(), before);
    // A refused save keeps the window in New mode with the corporation table still editing, so the
    // user can correct the field and press F1 again.
    EXPECT_EQ(w->mode(), employer::Mode::New);
    EXPECT_TRUE(w->ADOTable_corporation->isEditing());
}

// Builds a change that sets a field edit's text through a pointer-to-member, so one table row
// names both the control and the value. The value is read as UTF-8 because the literals hold
// Chinese text.
auto text(ui::DBEdit* W::*field, const char* value) {
    return [field, value](T&, W& w) { (w.*field)->setFieldText(QString::fromUtf8(value)); };
}
// Builds the same kind of change for a lookup list. An empty value clears the choice.
auto pick(ui::DBLookupComboBox* W::*list, const char* value) {
    return [list, value](T&, W& w) { (w.*list)->setValue(QString::fromUtf8(value)); };
}

// The cases follow the numbered check order. Pages do not follow that order: check 21 shows
// TabSheet2, while 22 and 23 go back to TabSheet1. Case 15 blanks the bank-code edit, yet the
// focus lands on the bank list.
INSTANTIATE_TEST_SUITE_P(
    InOrder, CheckTest,
    testing::Values(
        CheckCase{"1 number of 11", [](T&, W& w) { w.Edit_BXDJZBM->setText("11000000000"); },
                  "请正确输入社保登记证号码", "Edit_BXDJZBM", nullptr},
        CheckCase{"1 number of 11 and a blank", [](T&, W& w) { w.Edit_BXDJZBM->setText("11000000000 "); },
                  "请正确输入社保登记证号码", "Edit_BXDJZBM", nullptr},
        CheckCase{"2 number already stored",
                  [](T& t, W&) {
                      // Stores an employer under kSsn before the save, so check 2 finds the number
                      // already taken.
                      static_cast<CheckTest&>(t).storeEmployer({{"SSN", kSsn}});
                  },
                  "已经存在该社保登记证号码", "Edit_BXDJZBM", nullptr},
        CheckCase{"3 no fee area", pick(&W::DBLookupComboBox_jfdq, ""), "请选择缴费地区",
                  "DBLookupComboBox_jfdq", nullptr},
        CheckCase{"4 blank name", text(&W::DBEdit_DWMC, "  "), "请正确输入单位名称", "DBEdit_DWMC",
                  "TabSheet1"},
        CheckCase{"5 no telephone", text(&W::DBEdit_DWDH, ""), "请正确输入单位电话号码", "DBEdit_DWDH",
                  "TabSheet1"},
        CheckCase{"6 no address", text(&W::DBEdit_DWDZ, ""), "请正确输入单位地址", "DBEdit_DWDZ",
                  "TabSheet1"},
        CheckCase{"7 postcode of 5", text(&W::DBEdit_DWYB, "10001"), "请输入6位单位邮政编码", "DBEdit_DWYB",
                  "TabSheet1"},
        CheckCase{"8 no legal representative", text(&W::DBEdit_FRXM, ""), "请输入法定代表人或负责人姓名",
                  "DBEdit_FRXM", "TabSheet1"},
        CheckCase{"9 wrong check character", text(&W::DBEdit_FRSFZ, "110105194912310021"),
                  idcard::kWrongCheckPrefix + "x", "DBEdit_FRSFZ", "TabSheet1"},
        CheckCase{"9 sixteen characters", text(&W::DBEdit_FRSFZ, "1101051949123100"), idcard::kNeed15Or18,
                  "DBEdit_FRSFZ", "TabSheet1"},
        CheckCase{"10 no representative telephone", text(&W::DBEdit_FRDH, ""), "请输入法定代表人或负责人电话",
                  "DBEdit_FRDH", "TabSheet1"},
        CheckCase{"11 no fee officer", text(&W::DBEdit_ZGYXM, ""), "请输入缴费单位专管员姓名", "DBEdit_ZGYXM",
                  "TabSheet1"},
        CheckCase{"12 no fee officer telephone", text(&W::DBEdit_ZGYDH, ""), "请输入缴费单位专管员电话",
                  "DBEdit_ZGYDH", "TabSheet1"},
        CheckCase{"13 no employer type", pick(&W::DBLookupComboBox_dwlx, ""), "请选择单位类型",
                  "DBLookupComboBox_dwlx", "TabSheet1"},
        CheckCase{"14 no affiliation", pick(&W::DBLookupComboBox_lsgx, ""), "请选择单位隶属关系",
                  "DBLookupComboBox_lsgx", "TabSheet1"},
        CheckCase{"15 no bank code", [](T&, W& w) { w.Edit_KHYHDM->setText(" "); },
                  "请选择开户银行（收缴）名称", "DBLookupComboBox_khyh", "TabSheet1"},
        CheckCase{"15 no bank", pick(&W::DBLookupComboBox_khyh, ""), "请选择开户银行（收缴）名称",
                  "DBLookupComboBox_khyh", "TabSheet1"},
        CheckCase{"16 no account name", text(&W::DBEdit_KHHM, ""), "请填写户名（收缴）", "DBEdit_KHHM",
                  "TabSheet1"},
        CheckCase{"17 no account", text(&W::DBEdit_YHZH, ""), "请填写银行基本账号（收缴）", "DBEdit_YHZH",
                  "TabSheet1"},
        CheckCase{"18 organisation code used",
                  [](T& t, W&) {
                      // The stored row gets its own number, so check 2 passes, but it holds
                      // organisation code 12345678-9, so check 18 finds that code taken.
                      static_cast<CheckTest&>(t).storeEmployer(
                          {{"SSN", "990000000001"}, {"ORGCODE", "12345678-9"}});
                  },
                  "已经存在该组织机构代码", "DBEdit_ZZJGDM", "TabSheet2"},
        CheckCase{"19 no short name", text(&W::DBEdit_DWJC, ""), "请填写单位简称", "DBEdit_DWJC",
                  "TabSheet2"},
        CheckCase{"20 no category", pick(&W::DBLookupComboBox_dwlb, ""), "请选择单位类别",
                  "DBLookupComboBox_dwlb", "TabSheet2"},
        CheckCase{"21 certificate tomorrow", text(&W::DBEdit_DJZFZRQ, "2024-06-16"),
                  "登记证发证日期不能大于当前日期", "DBEdit_DJZFZRQ", "TabSheet2"},
        CheckCase{"22 licence tomorrow", text(&W::DBEdit_FZRQ, "2024-06-16"),
                  "工商登记发照日期不能大于当前日期", "DBEdit_FZRQ", "TabSheet1"},
        CheckCase{"23 approval tomorrow", text(&W::DBEdit_PZRQ, "2024-06-16"), "批准日期不能大于当前日期",
                  "DBEdit_PZRQ", "TabSheet1"},
        CheckCase{"24 enterprise without economic type", pick(&W::DBLookupComboBox_jjlx, ""),
                  "请选择经济类型", "DBLookupComboBox_jjlx", "TabSheet2"},
        CheckCase{"25 no organisation code", text(&W::DBEdit_ZZJGDM, ""), "请填写组织机构代码",
                  "DBEdit_ZZJGDM", "TabSheet2"},
        CheckCase{"26 economic type without investment flag", pick(&W::DBLookupComboBox_ISZGC, ""),
                  "请选择中关村科技园区投资企业标识", "DBLookupComboBox_ISZGC", "TabSheet2"},
        CheckCase{"27 no industry nature", pick(&W::DBLookupComboBox_hyxz, ""), "请选择行业性质",
                  "DBLookupComboBox_hyxz", "TabSheet2"},
        CheckCase{"28 no industry code", pick(&W::DBLookupComboBox_hydm, ""), "请选择行业代码",
                  "DBLookupComboBox_hydm", "TabSheet2"},
        CheckCase{"29 independent with second-level company", text(&W::DBEdit_EJDJZBM, "330000000001"),
                  "选择独立缴费形式，不能输入二级公司的社保登记证编码", "DBEdit_EJDJZBM", "TabSheet2"},
        CheckCase{"30 no payment method", pick(&W::DBLookupComboBox_jffs, ""), "请选择缴费方式",
                  "DBLookupComboBox_jffs", "TabSheet3"},
        CheckCase{"31 no retiree flag", pick(&W::DBLookupComboBox_lxxsbz, ""), "请选择离休医疗统筹享受标志",
                  "DBLookupComboBox_lxxsbz", "TabSheet3"},
        CheckCase{"32 entitled without method", pick(&W::DBLookupComboBox_lxjffs, ""),
                  "请选择离休医疗统筹缴费方式", "DBLookupComboBox_lxjffs", "TabSheet3"},
        CheckCase{"33 no period", pick(&W::DBLookupComboBox_JFZQ, ""), "请选择缴费周期",
                  "DBLookupComboBox_JFZQ", "TabSheet3"},
        CheckCase{"34 irregular without months", pick(&W::DBLookupComboBox_JFZQ, "不定期"),
                  "请填写不定期缴费月数", "Edit_BDQJFYS", "TabSheet3"}),
    testing_support::CaseName());

// For these cases the message is {}, the control is "" and the page is nullptr. The save must
// succeed.
INSTANTIATE_TEST_SUITE_P(
    Passing, CheckTest,
    testing::Values(
        CheckCase{"dates of today pass",
                  [](T&, W& w) {
                      // Today's date passes while 2024-06-16 fails, so the window's current day
                      // must be 2024-06-15 for both instances.
                      for (ui::DBEdit* e : {w.DBEdit_DJZFZRQ, w.DBEdit_FZRQ, w.DBEdit_PZRQ})
                          e->setFieldText("2024-06-15");
                  },
                  {},
                  "",
                  nullptr},
        CheckCase{"category without conditions needs no organisation code",
                  [](T&, W& w) {
                      // An empty organisation code is accepted only together with the category
                      // that lacks legal-person conditions (check 25).
                      w.DBEdit_ZZJGDM->setFieldText("");
                      w.DBLookupComboBox_dwlb->setValue("不具备法人和非法人条件的单位");
                  },
                  {},
                  "",
                  nullptr},
        CheckCase{"other employer types need no economic type",
                  [](T&, W& w) {
                      // A non-enterprise type lets the empty investment flag through, so check 26
                      // does not stop the save.
                      w.DBLookupComboBox_dwlx->setValue("机关");
                      w.DBLookupComboBox_ISZGC->setValue("");
                  },
                  {},
                  "",
                  nullptr},
        CheckCase{
            "not entitled needs no method", pick(&W::DBLookupComboBox_lxxsbz, "不享受"), {}, "", nullptr},
        CheckCase{"irregular with months",
                  [](T&, W& w) {
                      // Check 34 passes once the irregular period has a month count typed beside
                      // it.
                      w.DBLookupComboBox_JFZQ->setValue("不定期");
                      w.Edit_BDQJFYS->setText("5");
                  },
                  {},
                  "",
                  nullptr},
        CheckCase{"empty representative number", text(&W::DBEdit_FRSFZ, ""), {}, "", nullptr},
        CheckCase{
            "15-character representative number", text(&W::DBEdit_FRSFZ, "110105491231002"), {}, "", nullptr},
        CheckCase{"united payment with a second-level company",
                  [](T&, W& w) {
                      // Unified payment accepts a second-level number, which check 29 refuses
                      // under independent payment.
                      w.DBLookupComboBox_JFXS->setValue("统一");
                      w.DBEdit_EJDJZBM->setFieldText("330000000001");
                  },
                  {},
                  "",
                  nullptr}),
    testing_support::CaseName());

// With every field and list emptied, only the first check's message appears and the focus goes to
// the number. The save stops at its first failure.
TEST_F(EmployerWindowTest, AllFieldsEmptyGiveOnlyTheFirstMessage) {
    w->clearScreen();
    for (ui::DBLookupComboBox* l : w->findChildren<ui::DBLookupComboBox*>()) l->setValue(QString());
    focus(w->DBEdit_DWDH);
    key(Qt::Key_F1);
    EXPECT_EQ(dialogs.texts(), QStringList{"请正确输入社保登记证号码"});
    EXPECT_EQ(focused(), w->Edit_BXDJZBM);
}

// The save button takes the same check path as F1. The failing name brings TabSheet1 to the front,
// although the focus was on page three.
TEST_F(EmployerWindowTest, SaveFromPageThreeFailingNameShowsPageOne) {
    fillValid();
    w->DBEdit_DWMC->setFieldText("");
    focus(w->DBEdit_ZFKHYHZH);
    w->Button_saveClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"请正确输入单位名称"});
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(focused(), w->DBEdit_DWMC);
}

// The date is typed key by key into the focused field. "20240616" shows as "2024-06-16", and F1
// must take that text into the check, or the future date would be stored.
TEST_F(EmployerWindowTest, DateTypedInTheFocusedFieldIsCheckedBeforeStoring) {
    fillValid();
    focus(w->DBEdit_FZRQ);
    key(Qt::Key_Home);
    type("20240616");
    ASSERT_EQ(w->DBEdit_FZRQ->text(), "2024-06-16");
    key(Qt::Key_F1);
    EXPECT_EQ(dialogs.texts(), QStringList{"工商登记发照日期不能大于当前日期"});
    EXPECT_EQ(storedCount(), 0);
}

// A letter in the ID number raises one error box, not a message. Nothing is stored and the focus
// returns to the ID field.
TEST_F(EmployerWindowTest, NonDigitInTheRepresentativeNumberStopsTheSaveWithAnError) {
    fillValid();
    w->DBEdit_FRSFZ->setFieldText("a1010519491231002X");
    w->Button_saveClick();
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(focused(), w->DBEdit_FRSFZ);
}

// All checks pass and then the insert fails. The window shows one error and no success message,
// and stays in New mode with the number editable and the dataset in Insert, so the row can still
// be posted.
TEST_F(EmployerWindowTest, RefusedPostShowsTheErrorAndKeepsTheRowPending) {
    fillValid();
    // The database refuses the new row after every check has passed.
    store::Connection other;
    // The trigger is created on a second connection to the same database file, outside the
    // window's own connection. It aborts every insert into M_CORPORATION.
    other.open(dir.database());
    other.execute(
        "create trigger refuse before insert on M_CORPORATION begin select raise(abort, 'refused'); end");
    w->Button_saveClick();
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(w->mode(), employer::Mode::New);
    EXPECT_TRUE(w->Edit_BXDJZBM->isEnabled());
    EXPECT_EQ(w->ADOTable_corporation->state(), store::Dataset::State::Insert);
}

}  // namespace
