// Person query window: the search order, the list, opening, the delete of both rows, printing and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "person/TForm_Person_query.h"
#include "person/TForm_per_info.h"
#include "reports/ReportOutput.h"
#include "reports/TForm_print1.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "support/TestNavigator.h"
#include "support/TestSupport.h"
#include "ui/Modal.h"

// Readable QString values in failure messages (found beside QString, in the global namespace).
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds the status-bar text expected for n listed rows; countLine(4) is what the bar must read
// after the list of all persons, whose four rows are the persons with a stored employer.
QString countLine(int n) {
    return "显示条目：" + QString::number(n) + " 条";
}
// These are the two answers a row command gives when there is no row to act on: kQueryFirst while
// the query is closed, and kNothingFound after a search opened it with zero rows.
const QString kQueryFirst = "请先查询";
const QString kNothingFound = "没有查到符合条件的记录";

// Print jobs kept in order; the job for one chosen ID number fails.
class FailingOutput : public reports::CapturingOutput {
  public:
    // Empty means every job is printed; otherwise the document whose IDCARD field equals this text
    // throws instead of printing.
    QString failFor;
    void print(const reports::LaidOutDocument& d) override {
        // The throw comes before the base class records the job, so a failed document never
        // appears in jobs or in printed().
        if (!failFor.isEmpty() && idOf(d) == failFor) throw store::Error("printer jammed");
        CapturingOutput::print(d);
    }
    // Looks through every page and item for the first Field item bound to the IDCARD column,
    // matched in any letter case, and returns its text; a document without one gives an empty
    // QString, which never matches a non-empty failFor.
    static QString idOf(const reports::LaidOutDocument& d) {
        for (const reports::LaidOutPage& p : d.pages)
            for (const reports::PlacedItem& i : p.items)
                if (i.kind == reports::ItemKind::Field &&
                    i.column.compare("IDCARD", Qt::CaseInsensitive) == 0)
                    return i.text;
        return {};
    }
    // Gives the ID numbers of the captured jobs in the order they were printed, so a test can
    // check both which persons printed and in what order.
    QStringList printed() const {
        QStringList out;
        for (const Job& j : jobs) out << idOf(j.document);
        return out;
    }
};

// Ids of the fixture persons, by serial.
const char* const kZhangSan = "110101194001010011";
const char* const kLiSi = "110101194001010022";
// Stored with a capital X; the letter-case cases search for it with a small x.
const char* const kXiaoMing = "11010119400101003X";
const char* const kOld = "110101400101005";  // a 15-character number
const char* const kOrphan = "110101194001010044";

// Every test starts from a fresh database in its own work directory, holding two employers and
// five persons whose serials 1 to 5 follow the insert order below; person 4 names an employer that
// is not stored, so lists that join to the employer leave it out.
class PersonQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.open(work.database());
        db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('110000000001','北京机床厂')");
        db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('110000000002','上海纺织厂')");
        addPerson(kZhangSan, "张三", "110000000001");    // 1
        addPerson(kLiSi, "李四", "110000000001");        // 2
        addPerson(kXiaoMing, "张小明", "110000000002");  // 3
        addPerson(kOrphan, "张孤", "999999999999");      // 4: no such employer
        addPerson(kOld, "王五", "110000000002");         // 5
        // The window is built after the rows exist and gets the test navigator, so the edit
        // command reaches nav.openPerson and printing reaches nav.module.
        w = std::make_unique<TForm_Person_query>(&nav);
    }
    // "编辑" opens the person in this person window, as the program's navigator does.
    void openIn(TForm_per_info& info) {
        // The lambda keeps a reference to info, so each test that calls openIn declares its person
        // window first and keeps it alive while commands can open a person.
        nav.openPerson = [&info](const QString& psnsn, const QString& ssn, const QString& corpName) {
            info.openStored(psnsn, ssn, corpName);
            ui::showModal(&info);
        };
    }
    // The institution row is keyed by the serial the person insert just produced, so each fixture
    // person has exactly one row in M_PSNAPPOINTEDHOSPITAL; the delete tests count on that, with
    // five rows before one delete and four after.
    void addPerson(const QString& id, const QString& name, const QString& ssn) {
        db.execute("INSERT INTO M_PERSON (IDCARD, NAME, SSN) VALUES (?,?,?)", {id, name, ssn});
        const qint64 serial = db.lastInsertRowId();
        db.execute("INSERT INTO M_PSNAPPOINTEDHOSPITAL (PSNSN, IDCARD, HOSP_1) VALUES (?,?,'01010001')",
                   {serial, id});
    }
    // Column 0 holds the serial; a closed query gives an empty list, the same as an open one with
    // no rows, so callers that care about the difference check isOpen as well.
    QList<int> listedSerials() const {
        QList<int> out;
        if (!w->ADOQuery_PERSON->isOpen()) return out;
        for (int r = 0; r < w->ADOQuery_PERSON->recordCount(); ++r)
            out << w->ADOQuery_PERSON->valueAt(r, 0).toInt();
        return out;
    }
    // Counts through a second connection to the same file, so only what the window's connection
    // has committed is seen, not rows it still holds in an open transaction.
    int countFromOutside(const QString& sql) {
        store::Connection other;
        other.open(work.database());
        return other.scalar(sql).toInt();
    }
    // Fills all three fields before pressing query, so a field left over from the previous case
    // never leaks into the next.
    void search(const QString& ssn, const QString& id, const QString& name) {
        w->Edit_BXDJZBM->setText(ssn);
        w->Edit_SFZHM->setText(id);
        w->Edit_Name->setText(name);
        w->Button_queryClick();
    }
    // Selecting rows through the selection model leaves the grid's current row where it was, which
    // lets the tests tell the selected rows apart from the current one.
    void selectRows(std::initializer_list<int> rows) {
        w->DBGrid1->clearSelection();
        for (int r : rows)
            w->DBGrid1->selectionModel()->select(w->DBGrid1->model()->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are destroyed in reverse order, so w goes first while nav, dialogs and the
    // connection it may use still exist.
    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    testing_support::ModalRecorder modal;
    testing_support::TestNavigator nav;
    store::Connection db;
    std::unique_ptr<TForm_Person_query> w;
};

// Each case fills all three fields and expects the serials in list order; for example, ssn
// 110000000002, id kZhangSan and name 李 give only {1}, because the ID number is used first and the
// other two fields are then ignored.
TEST_F(PersonQueryTest, TheFirstFilledFieldDecidesTheSearch) {
    struct Case {
        const char* ssn;
        const char* id;
        const char* name;
        QList<int> expected;
        const char* why;
    } cases[] = {
        {"", "", "", {}, "all fields empty: no list"},
        {"110000000002", kZhangSan, "李", {1}, "the ID number comes first"},
        {"110000000002", "", "李", {3, 5}, "then the registration number"},
        {"", "", "张", {1, 3}, "a name character anywhere, by serial; a person without employer never"},
        {"999999999999", "", "", {}, "an employer that is not stored lists nobody"},
        {"", kOld, "", {5}, "a 15-character number"},
        {"", " 110101400101005 ", "", {}, "blanks around an ID find nothing"},
        {"110000000001", "   ", "", {1, 2}, "a field holding only blanks counts as empty"},
        {"", "", " 张", {}, "the name is used as typed"},
        {"", "11010119400101003x", "", {3}, "letter case of the check character does not matter"},
        {"", kOrphan, "", {}, "found only through a stored employer"},
        {"", "x' OR '1'='1", "", {}, "a quote is only a character"},
    };
    for (const Case& c : cases) {
        search(c.ssn, c.id, c.name);
        EXPECT_EQ(listedSerials(), c.expected) << c.why;
        EXPECT_EQ(w->StatusBar1->text(), countLine(int(c.expected.size()))) << c.why;
        // The query must be open exactly when a field has content, with only the ID trimmed; so "
        // 张" opens the query with no rows, while an ID of blanks alone leaves it closed.
        EXPECT_EQ(w->ADOQuery_PERSON->isOpen(), c.ssn[0] || c.name[0] || QString(c.id).trimmed().size())
            << c.why;
    }
    // Not one case, empty or failed searches included, may show a dialog.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Serial 4 is missing because its employer 999999999999 is not stored; row 2 is serial 3, whose
// employer 110000000002 gives the name in column 4.
TEST_F(PersonQueryTest, QueryAllListsEveryPersonWithAStoredEmployer) {
    w->Button_QueryAllClick();
    EXPECT_EQ(listedSerials(), (QList<int>{1, 2, 3, 5}));
    EXPECT_EQ(w->StatusBar1->text(), countLine(4));
    const QStringList headers = {"ID", "公民身份号码", "姓名", "社保登记证编码", "单位名称"};
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(w->DBGrid1->model()->headerData(i, Qt::Horizontal).toString(), headers[i]);
    EXPECT_EQ(w->DBGrid1->model()->index(2, 4).data().toString(), "上海纺织厂");
}

TEST_F(PersonQueryTest, CommandsWithoutRowsAnswerQueryFirst) {
    // Each command is called through a member pointer, once with the query closed and once after a
    // search that found nothing.
    const std::pair<const char*, void (TForm_Person_query::*)()> commands[] = {
        {"编辑", &TForm_Person_query::DBGrid1DblClick},
        {"删除", &TForm_Person_query::Button_deleteClick},
        {"选择打印", &TForm_Person_query::Button_printClick},
        {"全部打印", &TForm_Person_query::Button1Click},
    };
    for (const auto& [name, command] : commands) {
        for (bool queried : {false, true}) {
            dialogs.clear();
            // Closing first puts the window back into the never-searched state, whatever the
            // previous iteration left.
            w->ADOQuery_PERSON->close();
            if (queried) search("", "", "没有的名字");
            (w.get()->*command)();
            // A search that found nothing says so; it was no missing search.
            EXPECT_EQ(dialogs.texts(), QStringList{queried ? kNothingFound : kQueryFirst})
                << name << (queried ? " after a search" : "");
        }
    }
    EXPECT_TRUE(modal.windows.isEmpty());
}

TEST_F(PersonQueryTest, DeleteRemovesThePersonAndTheInstitutionRowTogether) {
    w->Button_QueryAllClick();
    // Serial 2 becomes the current row; the first answer, No, must leave all five persons in
    // place.
    ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", 2));
    dialogs.answer(false);
    w->Button_deleteClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"删除后将不能恢复，您确定要删除吗?\r\r删除选 Yes,否则选 No"});
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON"), 5);

    dialogs.answer(true);
    w->Button_deleteClick();
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON WHERE PSNSN=2"), 0);
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL WHERE PSNSN=2"), 0);
    // Four institution rows remain of five, so only serial 2's row went with the person; the list
    // is then re-read without it and no transaction stays open.
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL"), 4);
    EXPECT_EQ(listedSerials(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(w->StatusBar1->text(), countLine(3));
    EXPECT_FALSE(w->ADOConnection1.inTransaction());
}

// The trigger makes the institution delete fail, and the person delete must be undone with it:
// serial 1 keeps both its rows, no error message follows the question, the transaction is closed
// and the list still shows four.
TEST_F(PersonQueryTest, AFailedDeleteKeepsBothRowsAndSaysNothing) {
    db.execute(
        "CREATE TRIGGER refuse_hos_delete BEFORE DELETE ON M_PSNAPPOINTEDHOSPITAL "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    w->Button_QueryAllClick();
    dialogs.answer(true);
    w->Button_deleteClick();
    EXPECT_EQ(dialogs.texts().size(), 1);  // the question only
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON WHERE PSNSN=1"), 1);
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL WHERE PSNSN=1"), 1);
    EXPECT_FALSE(w->ADOConnection1.inTransaction());
    EXPECT_EQ(w->StatusBar1->text(), countLine(4));
}

// In the second case, row 0 (serial 1) is selected while serial 2 is current; serial 2 is the one
// deleted and serial 1 survives. The list is re-read each time, so after both deletes three of the
// five persons remain.
TEST_F(PersonQueryTest, DeleteRemovesTheCurrentRowWhateverSingleRowIsSelected) {
    struct Case {
        QList<int> selected;
        int current;  // serial of the current row, the one deleted
        const char* why;
    } cases[] = {
        {{}, 3, "nothing selected"},
        {{0}, 2, "one other row selected"},
    };
    for (const Case& c : cases) {
        w->Button_QueryAllClick();
        ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", c.current)) << c.why;
        w->DBGrid1->clearSelection();
        for (int r : c.selected)
            w->DBGrid1->selectionModel()->select(w->DBGrid1->model()->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialogs.answer(true);
        w->Button_deleteClick();
        EXPECT_EQ(countFromOutside(QString("SELECT count(*) FROM M_PERSON WHERE PSNSN=%1").arg(c.current)), 0)
            << c.why;
        EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON WHERE PSNSN=1"), 1) << c.why;
    }
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON"), 3);
}

// With two rows selected, the refusal replaces the confirming question and nothing is deleted.
TEST_F(PersonQueryTest, DeleteWithTwoRowsSelectedIsRefused) {
    w->Button_QueryAllClick();
    selectRows({0, 1});
    w->Button_deleteClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"只能选择一条信息进行删除"});
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_PERSON"), 5);
}

TEST_F(PersonQueryTest, OpensTheCurrentPersonInThePersonWindow) {
    TForm_per_info info;
    openIn(info);
    w->Button_QueryAllClick();
    ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", 3));
    ASSERT_EQ(info.mode(), person::Mode::New);
    // Button2 opens the current row, serial 3, as the double click does: stored mode, both tables
    // editing and the employer name carried over.
    w->Button2->click();
    ASSERT_EQ(modal.windows, QList<QWidget*>{&info});
    EXPECT_EQ(info.mode(), person::Mode::Stored);
    EXPECT_EQ(info.ADOTable_PERSON->state(), store::Dataset::State::Edit);
    EXPECT_EQ(info.ADOTable_PERSON->value("IDCARD").toString(), kXiaoMing);
    EXPECT_EQ(info.ADOTable_DDYLJG->state(), store::Dataset::State::Edit);
    EXPECT_EQ(info.ADOTable_DDYLJG->value("PSNSN").toInt(), 3);
    EXPECT_EQ(info.Edit_DWMC->text(), "上海纺织厂");

    // A person gone since the list was read: nothing opens, nothing is said.
    modal.windows.clear();
    dialogs.clear();
    // The row stays in the list already read while the database no longer has it.
    db.execute("DELETE FROM M_PERSON WHERE PSNSN=1");
    ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", 1));
    w->DBGrid1DblClick();
    EXPECT_TRUE(modal.windows.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// With serial 2's institution row removed, the notice comes first; then the window opens with an
// institution row that has no hospital, rather than one taken from another person.
TEST_F(PersonQueryTest, APersonWithoutInstitutionRowIsOpenedAfterTheNotice) {
    TForm_per_info info;
    openIn(info);
    db.execute("DELETE FROM M_PSNAPPOINTEDHOSPITAL WHERE PSNSN=2");
    w->Button_QueryAllClick();
    ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", 2));
    w->DBGrid1DblClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"未找到该参保人的定点医疗机构信息"});
    ASSERT_EQ(modal.windows, QList<QWidget*>{&info});
    EXPECT_EQ(info.mode(), person::Mode::Stored);
    EXPECT_EQ(info.ADOTable_PERSON->value("IDCARD").toString(), kLiSi);
    EXPECT_TRUE(info.ADOTable_DDYLJG->isEditing());
    EXPECT_TRUE(info.ADOTable_DDYLJG->value("HOSP_1").isNull());  // nobody else's institutions
}

TEST_F(PersonQueryTest, ADoubleClickAnywhereInTheGridIsTheEditCommand) {
    TForm_per_info info;
    openIn(info);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget* area = w->DBGrid1->viewport();
    struct Case {
        const char* list;  // "none", "empty" or "all"
        int clickedRow;    // -1: below the rows
        QStringList texts;
        const char* opened;  // ID number shown in the person window, null: none
    } cases[] = {
        {"none", -1, {kQueryFirst}, nullptr},
        {"empty", -1, {kNothingFound}, nullptr},
        {"all", 0, {}, kZhangSan},   // the row clicked
        {"all", -1, {}, kXiaoMing},  // the current row
    };
    for (const Case& c : cases) {
        const QString list = c.list;
        w->ADOQuery_PERSON->close();
        if (list == "empty") search("", "", "没有的名字");
        if (list == "all") {
            w->Button_QueryAllClick();
            ASSERT_TRUE(w->ADOQuery_PERSON->locate("ID", 3));
        }
        dialogs.clear();
        modal.windows.clear();
        // A negative row means a point 5 pixels above the bottom of the viewport, below the rows;
        // the assert just after makes sure that point hits no cell, since otherwise the case would
        // click a row.
        const QPoint at = c.clickedRow < 0
                              ? QPoint(20, area->height() - 5)
                              : w->DBGrid1->visualRect(w->DBGrid1->model()->index(c.clickedRow, 0)).center();
        ASSERT_FALSE(c.clickedRow < 0 && w->DBGrid1->indexAt(at).isValid()) << c.list;
        // As the operator's mouse does it: the first click, then the second one as a double click.
        QTest::mouseClick(area, Qt::LeftButton, {}, at);
        QTest::mouseDClick(area, Qt::LeftButton, {}, at);
        EXPECT_EQ(dialogs.texts(), c.texts) << c.list << " " << c.clickedRow;
        if (!c.opened) {
            EXPECT_TRUE(modal.windows.isEmpty()) << c.list;
        } else {
            EXPECT_EQ(modal.windows, QList<QWidget*>{&info}) << c.list << " " << c.clickedRow;
            EXPECT_EQ(info.ADOTable_PERSON->value("IDCARD").toString(), c.opened);
        }
    }
    w->hide();
}

// The print module writes to a FailingOutput and is reached through nav.module; the list of all
// persons is read up front, so rows 0 to 3 hold serials 1, 2, 3 and 5.
class PersonQueryPrintTest : public PersonQueryTest {
  protected:
    void SetUp() override {
        PersonQueryTest::SetUp();
        module = std::make_unique<TForm_print1>();
        module->setOutput(&output);
        nav.module = module.get();
        w->Button_QueryAllClick();
    }
    std::unique_ptr<TForm_print1> module;
    FailingOutput output;
};

TEST_F(PersonQueryPrintTest, PrintsEachSelectedPersonAndGoesOnAfterAFailure) {
    // Rows 0, 2 and 3 are kZhangSan, kXiaoMing and kOld; kXiaoMing fails, the other two still
    // print in order, and the failure is reported once.
    selectRows({0, 2, 3});
    output.failFor = kXiaoMing;
    w->Button_printClick();
    EXPECT_EQ(output.printed(), (QStringList{kZhangSan, kOld}));
    EXPECT_EQ(dialogs.texts(), QStringList{"打印程序意外失败，请重试"});
    // One command: without a default printer the operator chooses once.
    for (const reports::CapturingOutput::Job& j : output.jobs) EXPECT_EQ(j.batch, 1);
}

TEST_F(PersonQueryPrintTest, PrintsEveryListedPersonAndGoesOnAfterAFailure) {
    // The first listed person fails and the remaining three still print; the message differs from
    // the one for selected printing, and every job carries the QuickRep3 title.
    output.failFor = kZhangSan;
    w->Button1Click();
    EXPECT_EQ(output.printed(), (QStringList{kLiSi, kXiaoMing, kOld}));
    EXPECT_EQ(dialogs.texts(), QStringList{"程序意外失败，请重试"});
    for (const reports::CapturingOutput::Job& j : output.jobs) {
        EXPECT_EQ(j.document.title, module->QuickRep3().title);
        EXPECT_EQ(j.batch, 1);  // one command
    }
}

TEST_F(PersonQueryPrintTest, NothingSelectedPrintsNothing) {
    // Right after the list is read nothing is selected, though a row is current.
    ASSERT_GE(w->DBGrid1->currentIndex().row(), 0);
    w->Button_printClick();
    EXPECT_TRUE(output.jobs.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Enter moves from field to field and searches in the last field; Escape hides the window and
// closes the query, and showing it again clears the name, status bar and grid and puts the focus
// back in the first field.
TEST_F(PersonQueryTest, EnterFollowsTheTabOrderAndEachShowingStartsClean) {
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QList<QWidget*> order = {w->Edit_BXDJZBM, w->Edit_SFZHM, w->Edit_Name};
    for (int i = 0; i + 1 < order.size(); ++i) {
        EXPECT_EQ(QApplication::focusWidget(), order[i]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Enter in the last search field searches, and the focus stays for the next search.
    ASSERT_EQ(QApplication::focusWidget(), w->Edit_Name);
    testing_support::typeText(w->Edit_Name, "张");
    QTest::keyClick(w->Edit_Name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->Edit_Name);
    ASSERT_TRUE(w->ADOQuery_PERSON->isOpen());
    EXPECT_GT(w->ADOQuery_PERSON->recordCount(), 0);
    EXPECT_EQ(w->StatusBar1->text(), countLine(w->ADOQuery_PERSON->recordCount()));
    w->Edit_Name->clear();
    QTest::keyClick(w->Edit_Name, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->Button_query);
    // Tab goes the whole round, and Shift+Tab the same way back.
    const QList<QWidget*> round = {w->Button_query, w->Button_QueryAll, w->Button_delete, w->Button2,
                                   w->Button_close, w->Button_print,    w->Button1,       w->DBGrid1};
    for (int i = 0; i + 1 < round.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), round[i + 1]) << "after " << i;
    }
    for (int i = round.size() - 1; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), round[i - 1]) << "back from " << i;
    }
    ASSERT_EQ(QApplication::focusWidget(), w->Button_query);
    QTest::keyClick(w->Button_query, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->Button_QueryAll);
    QTest::keyClick(w->Button_QueryAll, Qt::Key_Return);
    // Enter on the focused QueryAll button runs it, listing the four persons with a stored
    // employer.
    EXPECT_EQ(w->StatusBar1->text(), countLine(4));

    w->Edit_Name->setText("张");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->ADOQuery_PERSON->isOpen());
    EXPECT_EQ(w->frameGeometry().size(), QSize(696, 480));  // the outer size, frame included

    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(w->Edit_Name->text(), "");
    EXPECT_EQ(w->StatusBar1->text(), "");
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->Edit_BXDJZBM);
}

}  // namespace

// Person 6 is stored with a capital-letter registration number while its employer has small
// letters, so both typed spellings find it and the list of all persons still joins it to its
// employer.
TEST_F(PersonQueryTest, SearchesAndTheEmployerJoinIgnoreLetterCase) {
    db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('ab0000000003','字母单位')");
    addPerson("110101194001010055", "孙七", "AB0000000003");  // 6
    search("", "11010119400101003x", "");
    EXPECT_EQ(listedSerials(), QList<int>{3});
    for (const char* typed : {"ab0000000003", "AB0000000003"}) {
        search(typed, "", "");
        EXPECT_EQ(listedSerials(), QList<int>{6}) << typed;
    }
    w->Button_QueryAllClick();
    EXPECT_TRUE(listedSerials().contains(6));
}

// The print filter gets the ID with a small x and still finds kXiaoMing, stored with a capital X.
TEST_F(PersonQueryPrintTest, ThePrintViewsAreFilteredWithoutRegardToLetterCase) {
    module->printPersonForm(TForm_print1::Rows::person("11010119400101003x"));
    EXPECT_EQ(output.printed(), QStringList{kXiaoMing});
}
