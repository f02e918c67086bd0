// The check before storing: each test's message and focus, in their order.
#include <functional>

#include "PersonFixture.h"
#include "support/CaseName.h"

namespace {

// One row of the walk: a label for SCOPED_TRACE, an edit applied on top of all earlier edits, the
// one dialog text expected, and the object name of the widget that must then hold the focus.
struct Step {
    const char* what;
    std::function<void(TForm_per_info*)> change;
    QString message;  // empty: accepted
    QString focus;    // empty: the focus stays where it was
};

// Filling the window one field after another: each check run must stop at
// the next test, which proves both the message and the order.
TEST_F(PersonWindowTest, CheckStopsAtEachTestInOrder) {
    // This ID is stored under another name so the duplicate test has a row to find; kId differs
    // from it, so typing kId later carries the walk past that test.
    const QString dup = "110105195202020030";
    db.execute("INSERT INTO M_PERSON (IDCARD, NAME) VALUES (?, '李四')", {dup});
    show();
    // Today is fixed at 2024-06-15 by the fixture, so these two strings sit on the limit of the
    // date tests and one day past it.
    const QString today = "2024-06-15", tomorrow = "2024-06-16";
    // Edits accumulate: each step starts from what earlier steps left and supplies just the value
    // the previous check asked for, so moving a step changes which test it reaches.
    const QList<Step> steps = {
        {"nothing typed", [](auto*) {}, "请正确输入社保登记证号码", "Edit_SHBXDJZBM"},
        {"unknown employer", [](auto* w) { w->Edit_SHBXDJZBM->setText("110000000099"); },
         "本系统不存在社会保险登记证号码为  110000000099  的参保单位\r\r请检查社保登记证编码是否输入正确",
         "Edit_SHBXDJZBM"},
        {"employer", [](auto* w) { w->Edit_SHBXDJZBM->setText("110000000003"); }, "请输入姓名",
         "DBEdit_NAME"},
        {"blank name is no name", [](auto* w) { w->DBEdit_NAME->setFieldText("  "); }, "请输入姓名",
         "DBEdit_NAME"},
        {"name", [](auto* w) { w->DBEdit_NAME->setFieldText("张三"); }, "请输入18位身份证号码",
         "DBEdit_GMSFZ"},
        {"wrong check character",
         [](auto* w) { w->DBEdit_GMSFZ->setFieldText(kId.left(17) + (kId.endsWith('0') ? "1" : "0")); },
         "身份证号码输入有误，根据公民身份号码前17位，最后一位校验码应该为" + kId.right(1), "DBEdit_GMSFZ"},
        {"a stored ID", [dup](auto* w) { w->DBEdit_GMSFZ->setFieldText(dup); }, "已经存在该身份证号码",
         "DBEdit_GMSFZ"},
        // Sex and birth date come from the number.
        {"ID", [](auto* w) { w->DBEdit_GMSFZ->setFieldText(kId); }, "请选择民族", "DBLookupComboBox_NATION"},
        {"nation", [](auto* w) { w->DBLookupComboBox_NATION->setValue("汉族"); }, "请选择缴费人员类别",
         "DBLookupComboBox_JFRYLB"},
        // Leaving the list presets the retirement category.
        {"category", [](auto* w) { choose(w->DBLookupComboBox_JFRYLB, "离休人员"); },
         "请选择医疗参保人员类别", "DBLookupComboBox_YBCBRYLB"},
        {"medical category", [](auto* w) { w->DBLookupComboBox_YBCBRYLB->setValue("离休干部"); },
         "请选择文化程度", "DBLookupComboBox_WHCD"},
        {"work date tomorrow",
         [tomorrow](auto* w) {
             // The education is filled in the same step; without it the check would stop at
             // 请选择文化程度 again and never reach the work date.
             w->DBLookupComboBox_WHCD->setValue("研究生");
             w->DBEdit_CJGZRQ->setFieldText(tomorrow);
         },
         "参加工作日期不能大于当前日期", "DBEdit_CJGZRQ"},
        {"work date today, retired tomorrow",
         [today, tomorrow](auto* w) {
             w->DBEdit_CJGZRQ->setFieldText(today);
             w->DBEdit_LTXRQ->setFieldText(tomorrow);
         },
         "离退休日期不能大于当前日期", "DBEdit_LTXRQ"},
        {"no retirement date", [](auto* w) { w->DBEdit_LTXRQ->setFieldText(""); }, "请输入离退休日期",
         "DBEdit_LTXRQ"},
        {"retired today, no category",
         [today](auto* w) {
             // The category is emptied because choosing 离休人员 earlier presets one, which would keep
             // this test from ever firing.
             w->DBEdit_LTXRQ->setFieldText(today);
             w->DBLookupComboBox_LTXRYLB->setValue("");
         },
         "请选择离退休人员类别", "DBLookupComboBox_LTXRYLB"},
        {"retirement category", [](auto* w) { w->DBLookupComboBox_LTXRYLB->setValue("离休人员"); },
         "请输入现居住地地址", "DBEdit_XJZDDZ"},
        {"address", [](auto* w) { w->DBEdit_XJZDDZ->setFieldText("东城区和平里1号"); },
         "请输入6位居住地邮政编码", "DBEdit_JZDYZBM"},
        {"five-digit postcode", [](auto* w) { w->DBEdit_JZDYZBM->setFieldText("10001"); },
         "请输入6位居住地邮政编码", "DBEdit_JZDYZBM"},
        {"postcode", [](auto* w) { w->DBEdit_JZDYZBM->setFieldText("100010"); }, "请输入参保人电话",
         "DBEdit_CBRDH"},
        // Focusing slot 1 opens the search panel over it.
        {"slot 2 without slot 1",
         [](auto* w) {
             // Slot 2 filled while slot 1 is empty breaks the order; the focus lands on
             // Edit_hosinput, the search field opened over slot 1.
             w->DBEdit_CBRDH->setFieldText("65001234");
             w->DBEdit_DDYLJG[1]->setFieldText("01010002");
         },
         "请按照顺序输入8位定点医疗机构编码", "Edit_hosinput"},
        {"slot 1, no payment method",
         [](auto* w) {
             w->DBEdit_DDYLJG[0]->setFieldText("01010001");
             w->DBLookupComboBox_LXJFFS->setValue("");
         },
         "请选择离休医疗统筹缴费方式", "DBLookupComboBox_LXJFFS"},
        {"slots 1 and 3 alike",
         [](auto* w) {
             // Slot 3 repeats slot 1 across an empty slot 2, so filled slots are compared beyond
             // their neighbours; the focus stays on the save button.
             w->DBLookupComboBox_LXJFFS->setValue("单位缴费");
             w->DBEdit_DDYLJG[2]->setFieldText("01010001");
         },
         "定点医疗机构重复选择，请核对", ""},
        {"slots 2 and 5 alike",
         [](auto* w) {
             w->DBEdit_DDYLJG[2]->setFieldText("");
             w->DBEdit_DDYLJG[4]->setFieldText("01010002");
         },
         "定点医疗机构重复选择，请核对", ""},
        {"all well", [](auto* w) { w->DBEdit_DDYLJG[4]->setFieldText(""); }, "", ""},
    };
    // Per step: apply the change, focus the save button, drop earlier dialogs, then run the check;
    // checkInput returns true when it refuses, so the result must match whether a message is
    // expected.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(win.get());
        // A known starting focus: a test that moves no focus must leave it here, which the last
        // expectation checks.
        win->Button_SAVE->setFocus();  // the operator clicks "保存"
        dialogs.clear();
        const bool rejected = win->checkInput();
        EXPECT_EQ(rejected, !s.message.isEmpty());
        // Exactly one dialog per refusal and none on acceptance; a second dialog from the same run
        // fails the comparison.
        EXPECT_EQ(dialogs.texts(), s.message.isEmpty() ? QStringList() : QStringList{s.message});
        EXPECT_EQ(focusName(), s.focus.isEmpty() ? "Button_SAVE" : s.focus);
    }
    // The check filled sex and birth date from the number.
    EXPECT_EQ(win->DBLookupComboBox_SEX->text(), "男");
    // kId is a man born 1949-12-31; no step set these two fields, so the check filled them while
    // it ran.
    EXPECT_EQ(win->DBEdit_CSRQ->text(), "1949-12-31");
    EXPECT_EQ(count("M_PERSON"), 1);  // checking stores nothing
}

// The employer to file the person under, the affiliation that employer was seeded with, and the
// refusal expected, empty for acceptance.
struct VeteranCase {
    const char* ssn;
    const char* belong;
    QString message;
};

// Names each run in gtest output by its affiliation, such as Belong4.
void PrintTo(const VeteranCase& c, std::ostream* os) {
    *os << "Belong" << c.belong;
}

class Veteran : public PersonWindowTest, public ::testing::WithParamInterface<VeteranCase> {};

TEST_P(Veteran, AffiliationDecides) {
    // Category 17 offers the veteran's medical category.
    fillValid(GetParam().ssn, kId, "离休非缴费人员");
    // A veteran needs neither retirement date nor category.
    win->DBLookupComboBox_YBCBRYLB->setValue("在乡二等乙级伤残军人");
    // With the veteran's medical category the retirement tests are lifted, so emptying both leaves
    // the affiliation as the only thing that decides.
    win->DBEdit_LTXRQ->setFieldText("");
    win->DBLookupComboBox_LTXRYLB->setValue("");
    dialogs.clear();
    EXPECT_EQ(win->checkInput(), !GetParam().message.isEmpty()) << GetParam().belong;
    EXPECT_EQ(dialogs.texts(),
              GetParam().message.isEmpty() ? QStringList() : QStringList{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(PersonWindow, Veteran,
                         ::testing::Values(
                             // 4 is a city employer: refused.
                             VeteranCase{"110000000004", "4",
                                         "在乡二等乙级伤残军人的所在单位不能为中央、省、计划单列市、市"},
                             // 5 is below the city: accepted.
                             VeteranCase{"110000000003", "5", ""}),
                         testing_support::CaseName());

TEST_F(PersonWindowTest, AffiliationThatIsNoNumberStoresNothing) {
    fillValid("110000000005", kId, "离休非缴费人员");
    win->DBLookupComboBox_YBCBRYLB->setValue("在乡二等乙级伤残军人");
    // The veteran test fails converting A1 and shows an error box, not a message, so neither the
    // person row nor the institution row is written.
    win->Button_SAVEClick();
    EXPECT_EQ(dialogs.errors(), QStringList{"“A1”不是有效的整数值"});
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(count("M_PERSON"), 0);
    EXPECT_EQ(count("M_PSNAPPOINTEDHOSPITAL"), 0);
}

// Under a type 30 employer the post is demanded; under another type a post already shown is
// dropped rather than refused.
TEST_F(PersonWindowTest, AdministrativePostRequiredOnlyForType30) {
    show();
    fillValid("110000000002");  // type 30; the rules preset 离休人员 and 单位缴费
    win->DBLookupComboBox_YBCBRYLB->setValue("离休干部");
    win->Button_SAVE->setFocus();
    EXPECT_TRUE(win->checkInput());
    EXPECT_EQ(dialogs.messages(), QStringList{"请选择行政职务"});
    EXPECT_EQ(focusName(), "DBLookupComboBox_XZZW");
    win->DBLookupComboBox_XZZW->setValue("国家级正职");
    EXPECT_FALSE(win->checkInput());

    // Another employer type: a post shown is emptied and disabled by the check, and not stored.
    dialogs.clear();
    newPerson();
    fillValid("110000000003");
    // The lookup is enabled by hand to put a post where this employer allows none; the save must
    // still succeed with ADMINDUTY left NULL.
    win->DBLookupComboBox_XZZW->setEnabled(true);
    win->DBLookupComboBox_XZZW->setValue("国家级正职");
    win->Button_SAVEClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"保存数据成功"});
    EXPECT_FALSE(win->DBLookupComboBox_XZZW->isEnabled());
    EXPECT_TRUE(win->DBLookupComboBox_XZZW->text().isEmpty());
    EXPECT_TRUE(db.scalar("SELECT ADMINDUTY FROM M_PERSON").isNull());
}

TEST_F(PersonWindowTest, SexFromTheNumberNeedsTheCodeTable) {
    // Without 男 and 女 in the table the ID check cannot show a sex.
    win->ADOConnection1.execute("DELETE FROM D_SEX WHERE NAME IN ('男', '女')");
    win->ADOQuery_SEX->requery();
    fillValid();
    EXPECT_TRUE(win->checkInput());
    EXPECT_EQ(dialogs.messages(), QStringList{"请选择性别"});
}

// A new person with a stored ID is refused; in Mode::Stored the same check accepts it and the ID
// field's exit handler shows nothing.
TEST_F(PersonWindowTest, SecondModeSkipsTheDuplicateTest) {
    db.execute("INSERT INTO M_PERSON (IDCARD, NAME) VALUES (?, '李四')", {kId2});
    fillValid();
    win->DBEdit_GMSFZ->setFieldText(kId2);
    EXPECT_TRUE(win->checkInput());
    EXPECT_EQ(dialogs.messages(), QStringList{"已经存在该身份证号码"});
    dialogs.clear();
    win->setMode(person::Mode::Stored);
    EXPECT_FALSE(win->checkInput());
    win->DBEdit_GMSFZExit();
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The first save switches the window to Stored mode, where the check skips the duplicate test; the
// database's refusal then comes back as the check's own message and focus.
TEST_F(PersonWindowTest, StoredPersonChangedToAnotherPersonsIdIsRefused) {
    db.execute("INSERT INTO M_PERSON (IDCARD, NAME) VALUES (?, '李四')", {kId2});
    show();
    fillValid();
    win->Button_SAVEClick();
    ASSERT_EQ(dialogs.texts(), QStringList{"保存数据成功"});
    ASSERT_EQ(win->mode(), person::Mode::Stored);
    dialogs.clear();
    win->DBEdit_GMSFZ->setFieldText(kId2);
    win->Button_SAVE->setFocus();
    win->Button_SAVEClick();
    // The database keeps ID numbers unique: refused in the operator's words, on the ID field.
    EXPECT_EQ(dialogs.texts(), QStringList{"已经存在该身份证号码"});
    EXPECT_EQ(focusName(), "DBEdit_GMSFZ");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM M_PERSON WHERE IDCARD = ?", {kId}).toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT NAME FROM M_PERSON WHERE IDCARD = ?", {kId2}).toString(), "李四");
    EXPECT_EQ(win->DBEdit_GMSFZ->text(), kId2);  // still there to correct

    // Corrected, it stores.
    dialogs.clear();
    // With kId back, the same stored person saves again.
    win->DBEdit_GMSFZ->setFieldText(kId);
    win->Button_SAVEClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"保存数据成功"});
}

// Typing kId2 and pressing Return leaves the field: the duplicate only warns, and the number gives
// a woman born 1950-01-01.
TEST_F(PersonWindowTest, LeavingTheIdFieldChecksAndCounts) {
    db.execute("INSERT INTO M_PERSON (IDCARD, NAME) VALUES (?, '李四')", {kId2});
    show();
    win->DBEdit_GMSFZ->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), kId2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{"已经存在该身份证号码"});
    EXPECT_EQ(focusName(), "DBLookupComboBox_NATION");  // a warning, the focus moves on
    EXPECT_EQ(win->DBLookupComboBox_SEX->text(), "女");
    EXPECT_EQ(win->DBEdit_CSRQ->text(), "1950-01-01");

    // A character outside the date that is no digit: the standard error box, nothing counted.
    dialogs.clear();
    // The letter is character 5, outside the date in characters 7 to 14, and character 17 is 1,
    // odd, so a man born 1949-12-31 is read before the single error box.
    win->DBEdit_GMSFZ->setFieldText("1101a519491231001x");
    win->DBEdit_GMSFZExit();
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Birth date and sex come from the number before the digits fail.
    EXPECT_EQ(win->DBLookupComboBox_SEX->text(), "男");
    EXPECT_EQ(win->DBEdit_CSRQ->text(), "1949-12-31");
}

// Here the letter is character 15, which the error text must contain; character 17 is 4, even, so
// a woman born 1980-01-01 is read first.
TEST_F(PersonWindowTest, NonDigitInTheIdFillsBirthAndSexThenRefusesTheStore) {
    fillValid();
    win->DBEdit_GMSFZ->setFieldText("11010519800101a140");
    win->Button_SAVEClick();
    ASSERT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.errors()[0].contains("15")) << dialogs.errors()[0].toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(win->DBLookupComboBox_SEX->text(), "女");
    EXPECT_EQ(win->DBEdit_CSRQ->text(), "1980-01-01");
    EXPECT_EQ(count("M_PERSON"), 0);
}

// An empty string and a NULL must each give one error naming the SSN; the employer row is deleted
// and reinserted each pass so the SSN stays single.
TEST_F(PersonWindowTest, VeteranUnderAnEmployerWithoutAffiliationIsExplained) {
    // An empty affiliation is neither a level of its own nor test 12's refusal.
    for (const QVariant& belong : {QVariant(QString()), QVariant()}) {
        db.execute("DELETE FROM M_CORPORATION WHERE SSN = '110000000006'");
        db.execute(
            "INSERT INTO M_CORPORATION (SSN, NAME, CORPSRETFEETYPE, CORPTYPE, BELONG) "
            "VALUES ('110000000006', '无隶属单位', '3', '10', ?)",
            {belong});
        newPerson();
        dialogs.clear();
        fillValid("110000000006", kId, "离休非缴费人员");
        win->DBLookupComboBox_YBCBRYLB->setValue("在乡二等乙级伤残军人");
        win->Button_SAVEClick();
        ASSERT_EQ(dialogs.errors().size(), 1) << dialogs.texts().join("|").toStdString();
        EXPECT_TRUE(dialogs.errors()[0].contains("没有隶属关系")) << dialogs.errors()[0].toStdString();
        EXPECT_TRUE(dialogs.errors()[0].contains("110000000006"));
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(count("M_PERSON"), 0);
    }
}

}  // namespace
