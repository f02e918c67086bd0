/*
 * Tests of the employer window's field rules, run through the EmployerWindowTest fixture. Each
 * test focuses a widget, types or sets a value and presses keys, then checks widget text, focus,
 * enabled state, stored columns and the dialogs the fixture recorded. Bank codes and bank names
 * fill each other, and a list choice can empty or disable the fields that depend on it. Leaving a
 * field may raise a warning, and that warning must neither keep the focus nor fire twice. Tests
 * clear the recorded dialogs before the step they measure, so earlier messages do not count.
 */
#include "EmployerFixture.h"
#include "person/IdCardCheck.h"

namespace {

using testing_support::Shown;

// The collection bank is set to some other bank before each case, so a changed name proves the
// typed code was looked up. Two- and three-character codes gain a trailing "&", a six-character
// code stays as typed, and padding is trimmed first: " 12 " gives "12&". A code that names no bank
// empties the list rather than keeping the old bank.
TEST_F(EmployerWindowTest, BankCodeTypedAndLeftSelectsTheBank) {
    struct Case {
        const char* typed;
        const char* shown;  // the code field afterwards
        const char* bank;   // the bank chosen afterwards
        const char* why;
    } cases[] = {
        {"12", "12&", "北京农村商业银行", "short code gets the &"},
        {"123", "123&", "北京市商业银行", "three characters"},
        {" 12 ", "12&", "北京农村商业银行", "trimmed first"},
        {"1021&", "1021&", "中国工商银行北京市分行营业部", "already ends in &"},
        {"123456", "123456", "北京市商业银行中关村支行", "six characters stay"},
        {"999", "999&", "", "no such bank empties the choice"},
    };
    // Every case, even the unknown code, must end on DBEdit_KHHM, so Return moves on after the
    // lookup whatever it finds.
    for (const Case& c : cases) {
        w->DBLookupComboBox_khyh->setValue("中国银行北京市分行");
        focus(w->Edit_KHYHDM);
        w->Edit_KHYHDM->clear();
        type(c.typed);
        key(Qt::Key_Return);
        EXPECT_EQ(w->Edit_KHYHDM->text(), c.shown) << c.why;
        EXPECT_EQ(w->DBLookupComboBox_khyh->text(), c.bank) << c.why;
        EXPECT_EQ(focused(), w->DBEdit_KHHM) << c.why;
    }
    // An empty or blank code changes nothing.
    w->DBLookupComboBox_khyh->setValue("中国银行北京市分行");
    focus(w->Edit_KHYHDM);
    // A code of spaces is trimmed to empty. It leaves the list alone and raises no dialog, unlike
    // an unknown code.
    w->Edit_KHYHDM->setText("  ");
    key(Qt::Key_Return);
    EXPECT_EQ(w->Edit_KHYHDM->text(), "");
    EXPECT_EQ(w->DBLookupComboBox_khyh->text(), "中国银行北京市分行");
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// Return on a bank name writes that bank's code beside it. The two lists differ on empty: an empty
// collection bank keeps the code, while an empty payment bank empties its code.
TEST_F(EmployerWindowTest, BankChosenByNameFillsItsCode) {
    focus(w->DBLookupComboBox_khyh);
    w->DBLookupComboBox_khyh->setValue("中国银行北京市分行");
    key(Qt::Key_Return);
    EXPECT_EQ(w->Edit_KHYHDM->text(), "104&");
    // An empty bank keeps the code typed beside it.
    focus(w->DBLookupComboBox_khyh);
    w->DBLookupComboBox_khyh->setValue("");
    key(Qt::Key_Return);
    EXPECT_EQ(w->Edit_KHYHDM->text(), "104&");

    // The payment bank: same, but an empty choice empties the code.
    focus(w->DBLookupComboBox_ZFKHYHMC);
    w->DBLookupComboBox_ZFKHYHMC->setValue("华夏银行北京分行营业部");
    key(Qt::Key_Return);
    EXPECT_EQ(w->Edit_ZFKHYHDM->text(), "304001");
    focus(w->Edit_ZFKHYHDM);
    w->Edit_ZFKHYHDM->setText("12");
    key(Qt::Key_Return);
    EXPECT_EQ(w->DBLookupComboBox_ZFKHYHMC->text(), "北京农村商业银行");
    focus(w->DBLookupComboBox_ZFKHYHMC);
    // Space empties the payment list at once, before any Return. The following Return then carries
    // the empty choice into the code field.
    key(Qt::Key_Space);
    EXPECT_TRUE(w->DBLookupComboBox_ZFKHYHMC->text().isEmpty());
    key(Qt::Key_Return);
    EXPECT_TRUE(w->Edit_ZFKHYHDM->text().isEmpty());
}

// Page three starts with another bank and holder ("旧户名"), so each copied value is seen to replace
// it. The last two checks read the row, so the copy reaches the PAYBANKACCOUNT and PAYBANKACCNAME
// columns and not only the widgets.
TEST_F(EmployerWindowTest, LeavingTheAccountCopiesTheBankToPageThree) {
    w->DBLookupComboBox_ZFKHYHMC->setValue("华夏银行北京分行营业部");
    w->Edit_ZFKHYHDM->setText("304001");
    w->DBEdit_ZFKHYHHM->setFieldText("旧户名");
    w->DBLookupComboBox_khyh->setValue("北京农村商业银行");
    w->Edit_KHYHDM->setText("12&");
    w->DBEdit_KHHM->setFieldText("新户名");
    focus(w->DBEdit_YHZH);
    type("622200");
    key(Qt::Key_Return);
    EXPECT_EQ(w->DBLookupComboBox_ZFKHYHMC->text(), "北京农村商业银行");
    EXPECT_EQ(w->Edit_ZFKHYHDM->text(), "12&");
    EXPECT_EQ(w->DBEdit_ZFKHYHHM->text(), "新户名");
    EXPECT_EQ(w->DBEdit_ZFKHYHZH->text(), "622200");
    EXPECT_EQ(w->ADOTable_corporation->value("PAYBANKACCOUNT"), "622200");
    EXPECT_EQ(w->ADOTable_corporation->value("PAYBANKACCNAME"), "新户名");
}

// The payment bank is copied from the collection bank, emptied with Space and saved with F1.
// PAYBANK must then be stored as null, while FEEBANK and the copied account keep their values.
TEST_F(EmployerWindowTest, PaymentBankEmptiedWithSpaceStoresNoCode) {
    fillValid();
    focus(w->DBEdit_YHZH);
    key(Qt::Key_Return);  // copies the collection bank
    ASSERT_EQ(w->DBLookupComboBox_ZFKHYHMC->text(), "北京农村商业银行");
    focus(w->DBLookupComboBox_ZFKHYHMC);
    key(Qt::Key_Space);
    key(Qt::Key_F1);
    ASSERT_EQ(dialogs.texts(), QStringList{"数据保存成功"});
    EXPECT_EQ(storedValue(kSsn, "FEEBANK"), "12&");
    EXPECT_TRUE(storedValue(kSsn, "PAYBANK").isNull());
    EXPECT_EQ(storedValue(kSsn, "PAYBANKACCOUNT"), "6222000011112222");
}

// The code chosen under the first nature must not survive the switch to "纺织业". Every remaining
// query row must start with "17", the rows must ascend strictly by their first column, and the
// list must show exactly the query's rows.
TEST_F(EmployerWindowTest, IndustryCodesFollowTheIndustryNature) {
    w->DBLookupComboBox_hyxz->setValue("农副食品加工业");
    w->DBLookupComboBox_hydm->setValue("谷物磨制");
    ASSERT_EQ(w->DBLookupComboBox_hydm->text(), "谷物磨制");
    w->DBLookupComboBox_hyxz->setValue("纺织业");
    ASSERT_GT(w->ADOQuery_hydm->recordCount(), 0);
    for (int r = 0; r < w->ADOQuery_hydm->recordCount(); ++r) {
        EXPECT_TRUE(w->ADOQuery_hydm->valueAt(r, 0).toString().startsWith("17"));
        if (r > 0) {
            EXPECT_LT(w->ADOQuery_hydm->valueAt(r - 1, 0).toString(),
                      w->ADOQuery_hydm->valueAt(r, 0).toString());
        }
    }
    EXPECT_EQ(w->DBLookupComboBox_hydm->count(), w->ADOQuery_hydm->recordCount());
    // The code of the other nature is gone from view and must be chosen again.
    EXPECT_TRUE(w->DBLookupComboBox_hydm->text().isEmpty());
    EXPECT_TRUE(w->DBLookupComboBox_hydm->code().isEmpty());
}

// Each block sets a list, then changes it, and checks only the fields that this change switches.
TEST_F(EmployerWindowTest, ListRowChangesSwitchOtherFields) {
    // Employer type: anything but "企业" empties the economic type.
    w->DBLookupComboBox_dwlx->setValue("企业");
    w->DBLookupComboBox_jjlx->setValue("国有企业");
    // Choosing "企业" again must keep the economic type; only a change to another employer type
    // empties it.
    w->DBLookupComboBox_dwlx->setValue("企业");
    EXPECT_EQ(w->DBLookupComboBox_jjlx->text(), "国有企业");
    w->DBLookupComboBox_dwlx->setValue("机关");
    EXPECT_TRUE(w->DBLookupComboBox_jjlx->text().isEmpty());

    // Payment form code 2 empties the second-level company.
    w->DBLookupComboBox_JFXS->setValue("统一");
    w->DBEdit_EJDJZBM->setFieldText("330000000001");
    w->Edit_EJGSMC->setText("上级");
    w->Edit_EJGSZZJGDM->setText("1");
    w->DBLookupComboBox_JFXS->setValue("独立");
    EXPECT_TRUE(w->DBEdit_EJDJZBM->text().isEmpty());
    EXPECT_TRUE(w->Edit_EJGSMC->text().isEmpty());
    EXPECT_TRUE(w->Edit_EJGSZZJGDM->text().isEmpty());

    // Retiree flag.
    w->DBLookupComboBox_lxjffs->setValue("单位缴费");
    // "不享受" both disables the retiree payment method and empties it; "享受" only needs to enable it
    // again.
    w->DBLookupComboBox_lxxsbz->setValue("不享受");
    EXPECT_FALSE(w->DBLookupComboBox_lxjffs->isEnabled());
    EXPECT_TRUE(w->DBLookupComboBox_lxjffs->text().isEmpty());
    w->DBLookupComboBox_lxxsbz->setValue("享受");
    EXPECT_TRUE(w->DBLookupComboBox_lxjffs->isEnabled());

    // Payment period.
    w->DBLookupComboBox_JFZQ->setValue("不定期");
    EXPECT_TRUE(w->Edit_BDQJFYS->isEnabled());
    // The months typed under "不定期" are dropped when a fixed period such as "季" disables the field.
    w->Edit_BDQJFYS->setText("7");
    w->DBLookupComboBox_JFZQ->setValue("季");
    EXPECT_FALSE(w->Edit_BDQJFYS->isEnabled());
    EXPECT_TRUE(w->Edit_BDQJFYS->text().isEmpty());
}

// Return on a fee area fills the registration authority text and sets the reimbursement area to
// the same district.
TEST_F(EmployerWindowTest, FeeAreaFillsAuthorityAndReimbursementArea) {
    focus(w->DBLookupComboBox_jfdq);
    w->DBLookupComboBox_jfdq->setValue("朝阳区");
    key(Qt::Key_Return);
    EXPECT_EQ(w->Edit_SBDJJG->text(), "北京市朝阳区社会保险事业管理中心");
    EXPECT_EQ(w->DBLookupComboBox_ZFDQ->text(), "朝阳区");
    // Delete empties the fee area; leaving it then empties both.
    focus(w->DBLookupComboBox_jfdq);
    // Delete empties only the fee area itself. The dependent fields stay filled until the
    // following Return leaves the list.
    key(Qt::Key_Delete);
    EXPECT_TRUE(w->DBLookupComboBox_jfdq->text().isEmpty());
    key(Qt::Key_Return);
    EXPECT_TRUE(w->Edit_SBDJJG->text().isEmpty());
    EXPECT_TRUE(w->DBLookupComboBox_ZFDQ->text().isEmpty());
}

// Postcode digits are filtered as they are typed: "1a0 0-0" keeps 1, 0, 0, 0 and drops "a", the
// space and "-". That gives "1000" and exactly three beeps, counted from the recorded Beep
// entries.
TEST_F(EmployerWindowTest, KeyRules) {
    // Digits only, anything else dropped with a beep.
    focus(w->DBEdit_DWYB);
    type("1a0 0-0");
    EXPECT_EQ(w->DBEdit_DWYB->text(), "1000");
    int beeps = 0;
    for (const Shown& s : dialogs.shown) beeps += s.kind == Shown::Beep;
    EXPECT_EQ(beeps, 3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(w->DBEdit_DWYB->text(), "100");

    // The months field is enabled only under "不定期", so the period is set before typing into it.
    w->DBLookupComboBox_JFZQ->setValue("不定期");
    focus(w->Edit_BDQJFYS);
    type("1x2");
    EXPECT_EQ(w->Edit_BDQJFYS->text(), "12");

    // Space or Backspace empties these lists.
    struct {
        ui::DBLookupComboBox* list;
        const char* name;
    } emptied[] = {{w->DBLookupComboBox_jjlx, "国有企业"}, {w->DBLookupComboBox_ISZGC, "是"},
                   {w->DBLookupComboBox_hyxt, "机械系统"}, {w->DBLookupComboBox_ZFKHYHMC, "北京农村商业银行"},
                   {w->DBLookupComboBox_ZZLX, "营业执照"}, {w->DBLookupComboBox_SSXZQ, "东城区"}};
    // Each list is refilled before each key, so Space and Backspace are each tested from a filled
    // list. The failure message names the list.
    for (auto& e : emptied) {
        for (int k : {Qt::Key_Space, Qt::Key_Backspace}) {
            e.list->setValue(e.name);
            ASSERT_FALSE(e.list->text().isEmpty()) << e.name;
            focus(e.list);
            key(k);
            EXPECT_TRUE(e.list->text().isEmpty()) << e.list->objectName().toStdString();
        }
    }
    // Others cannot be emptied by keys.
    w->DBLookupComboBox_dwlx->setValue("机关");
    focus(w->DBLookupComboBox_dwlx);
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    EXPECT_EQ(w->DBLookupComboBox_dwlx->text(), "机关");
}

// The row stored here gives the first case a number that exists. The expected name carries over
// between cases, so their order matters: the 11-digit case still shows "上级单位" from the case
// before.
TEST_F(EmployerWindowTest, SecondLevelCompanyNumber) {
    storeEmployer({{"SSN", "330000000001"}, {"NAME", "上级单位"}, {"ORGCODE", "87654321-0"}});
    w->Edit_BXDJZBM->setText(kSsn);
    struct Case {
        const char* typed;
        QStringList messages;
        const char* afterwards;  // the field's text
        const char* name;        // second-level name shown
    } cases[] = {
        {"330000000001", {}, "330000000001", "上级单位"},
        {"33000000000", {"请输入12位社保登记证编码"}, "33000000000", "上级单位"},
        {"339999999999", {"不存在此社保登记证编码！"}, "339999999999", ""},
        {kSsn,
         {"不存在此社保登记证编码！", "二级公司社保登记证编码不应该与本公司的社保登记证编码相同"},
         "",
         ""},
        {"", {}, "", ""},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // Select all and Delete clear the field through the keyboard, so the exit sees only the
        // newly typed text.
        focus(w->DBEdit_EJDJZBM);
        w->DBEdit_EJDJZBM->selectAll();
        key(Qt::Key_Delete);
        type(c.typed);
        key(Qt::Key_Return);
        // The employer's own number raises two messages, "not found" and then "same as own", and
        // the field is emptied. An empty field raises nothing.
        EXPECT_EQ(dialogs.messages(), c.messages) << c.typed;
        EXPECT_EQ(w->DBEdit_EJDJZBM->text(), c.afterwards) << c.typed;
        EXPECT_EQ(w->Edit_EJGSMC->text(), c.name) << c.typed;
        // A warning never holds the focus.
        EXPECT_EQ(focused(), w->DBLookupComboBox_SSXZQ) << c.typed;
    }
}

// The stored row makes the typed number a duplicate. Both warnings must still let Return move the
// focus on, to jfdq and to FRDH.
TEST_F(EmployerWindowTest, LeavingTheNumberOrTheIdWarnsAndMovesOn) {
    storeEmployer({{"SSN", kSsn}});
    focus(w->Edit_BXDJZBM);
    type(kSsn);
    key(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{"已经存在该社保登记证号码"});
    EXPECT_EQ(focused(), w->DBLookupComboBox_jfdq);

    dialogs.clear();
    focus(w->DBEdit_FRSFZ);
    type("110105194912310021");
    key(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{idcard::kWrongCheckPrefix + "x"});
    EXPECT_EQ(focused(), w->DBEdit_FRDH);

    // A stored employer's number is not counted again.
    openStored(kSsn);
    dialogs.clear();
    w->Edit_BXDJZBMExit();
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The onShow hook acts like a real message box: it activates another widget, runs the event loop,
// then hands activation back to w. Exactly one message must result, so returning the focus must
// not run the exit of DBEdit_EJDJZBM again.
TEST_F(EmployerWindowTest, MessageBoxTakingTheFocusRaisesNoSecondExit) {
    // A real box takes the focus away and gives it back, as another window does.
    QWidget box;
    dialogs.onShow = [&](const Shown&) {
        box.show();
        QApplication::setActiveWindow(&box);
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
        box.hide();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    };
    focus(w->DBEdit_EJDJZBM);
    type("123");
    key(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{"请输入12位社保登记证编码"});
    EXPECT_EQ(focused(), w->DBLookupComboBox_SSXZQ);
}

// With the name emptied, F1 fails the check and returns to page one at DBEdit_DWMC. Leaving
// DBEdit_EJDJZBM with "123" raises its own warning. Each message appears once, the check's message
// first.
TEST_F(EmployerWindowTest, PageChangeByACheckRunsTheExitOfTheFieldLeftOnce) {
    fillValid();
    w->DBEdit_DWMC->setFieldText("");
    focus(w->DBEdit_EJDJZBM);
    w->DBLookupComboBox_JFXS->setValue("统一");
    type("123");
    key(Qt::Key_F1);
    // The check's message, then the warning of the field left, each once.
    EXPECT_EQ(dialogs.messages(), (QStringList{"请正确输入单位名称", "请输入12位社保登记证编码"}));
    EXPECT_EQ(focused(), w->DBEdit_DWMC);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);

    // Walking on through the pages raises nothing more.
    dialogs.clear();
    focus(w->DBEdit_YHZH);
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), w->DBEdit_DWMC2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace
