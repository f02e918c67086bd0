// Change of an employer's registration number: the dialog, the transaction, and what follows it.
#include "CopQueryFixture.h"

using testing_support::Shown;

namespace {
// What the operator does in the change dialog.
struct DialogScript {
    // Text put into Edit2 before the dialog ends.
    QString typed;
    // How the dialog ends: Button1Click, Button2Click or closing the window. Confirm is the
    // default, so {"number"} means a confirmed change.
    enum { Confirm, Cancel, CloseBox } end = Confirm;
};
}  // namespace

class CopQueryChangeTest : public CopQueryTest {
  protected:
    void SetUp() override {
        CopQueryTest::SetUp();
        // The navigator's askNumber hook records the old number it is given and the dialog's
        // answer, then returns that answer to the query window.
        nav.askNumber = [this](const QString& oldSsn) {
            asked = oldSsn;
            answered = dialog.ask(oldSsn);
            return answered;
        };
        // A branch whose SUPERIORSSN points at 110000000001, used to check that renumbering leaves
        // such references alone.
        addEmployer("110000000009", "北京机床厂分厂", "110000000001");
        // Stands in for the modal loop. It is called with the window being shown, drives the
        // dialog as the script says, and returns dialog.result() as the modal show's result.
        modal.script = [this](QWidget* window) {
            EXPECT_EQ(window, &dialog);
            // As the real modal show does: showing fills the fields.
            dialog.show();
            // Read after show, so it holds the old number exactly as the dialog displayed it.
            seenOld = dialog.Edit1->text();
            dialog.Edit2->setText(script.typed);
            switch (script.end) {
                case DialogScript::Confirm:
                    dialog.Button1Click();
                    break;
                case DialogScript::Cancel:
                    dialog.Button2Click();
                    break;
                case DialogScript::CloseBox:
                    dialog.close();
                    break;
            }
            // Hiding ends this showing, as the end of a modal loop would.
            dialog.hide();
            return dialog.result();
        };
        // The list is read after the branch was added, so it holds five employers.
        listAll();
    }
    void change(const QString& from, DialogScript s) {
        script = s;
        // Button2Click works on the current row, so the row is located first.
        ASSERT_TRUE(w->ADOQuery_COP->locate("社保登记证编码", from));
        w->Button2Click();
    }
    int employersWith(const QString& ssn) {
        return countFromOutside("SELECT count(*) FROM M_CORPORATION WHERE SSN=?", {ssn});
    }
    int personsWith(const QString& ssn) {
        return countFromOutside("SELECT count(*) FROM M_PERSON WHERE SSN=?", {ssn});
    }
    // A later delete in the same window is stored for good only when no transaction was left open.
    void deleteEmployerWithoutPersons() {
        // Checked before the delete: a transaction still open here would swallow the delete.
        EXPECT_FALSE(w->ADOConnection1.inTransaction());
        dialogs.clear();
        w->Button1Click();
        ASSERT_TRUE(w->ADOQuery_COP->locate("社保登记证编码", "110000000002"));
        dialogs.answer(true);
        w->Button_deleteClick();
        w.reset();  // whatever is still open on the window's connection ends with it
        EXPECT_EQ(employersWith("110000000002"), 0);
    }

    TForm_XGSBDJZH dialog;
    DialogScript script;
    QString seenOld;
    QString asked;                    // the number the dialog was asked for
    std::optional<QString> answered;  // and its answer
};

TEST_F(CopQueryChangeTest, RenumberingMovesEveryPersonAndOnlyThatEmployer) {
    // Renumbers the employer that has two persons and one branch.
    change("110000000001", {"120000000001"});
    EXPECT_EQ(seenOld, "110000000001");
    EXPECT_EQ(dialogs.texts(), QStringList{"修改成功!\r更改前的的社保登记证号码：110000000001\r"
                                           "更改后的的社保登记证号码：120000000001"});
    EXPECT_EQ(employersWith("110000000001"), 0);
    EXPECT_EQ(employersWith("120000000001"), 1);
    EXPECT_EQ(personsWith("110000000001"), 0);
    EXPECT_EQ(personsWith("120000000001"), 2);
    // A second-level reference to the old number is left as it was.
    EXPECT_EQ(countFromOutside("SELECT count(*) FROM M_CORPORATION WHERE SUPERIORSSN='110000000001'"), 1);
    EXPECT_TRUE(listed().contains("120000000001"));
    EXPECT_FALSE(listed().contains("110000000001"));
    EXPECT_EQ(w->ADOQuery_COP->recNo(), 0);  // the list was read again from the top
    EXPECT_EQ(asked, "110000000001");
    EXPECT_EQ(answered, std::optional<QString>("120000000001"));
    EXPECT_FALSE(w->ADOConnection1.inTransaction());
}

TEST_F(CopQueryChangeTest, ChangesThatEndWithoutWritingLeaveNoTransactionOpen) {
    struct Case {
        DialogScript script;
        QStringList texts;
        const char* why;
    } cases[] = {
        {{"110000000003"},
         {"您输入的新社保登记证号码已经被使用，修改未成功"},
         "another employer has the number"},
        {{"110000000001"}, {"您输入的新社保登记证号码已经被使用，修改未成功"}, "the employer's own number"},
        {{"130000000001", DialogScript::Cancel}, {}, "取消"},
        {{"130000000001", DialogScript::CloseBox}, {}, "the close box"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        change("110000000001", c.script);
        EXPECT_EQ(dialogs.texts(), c.texts) << c.why;
        EXPECT_EQ(employersWith("110000000001"), 1) << c.why;
        EXPECT_EQ(personsWith("110000000001"), 2) << c.why;
        // After every ending the employer and its persons keep the old number, and the window's
        // connection is outside any transaction.
        EXPECT_FALSE(w->ADOConnection1.inTransaction()) << c.why;
    }
    EXPECT_EQ(employersWith("130000000001"), 0);
    // A later delete on the same connection must still be committed after all these unwritten
    // changes.
    deleteEmployerWithoutPersons();
}

TEST_F(CopQueryChangeTest, TheCloseBoxChangesNothingEvenAfterAnEarlierConfirmedChange) {
    // A confirmed change first, so the dialog has already given an answer once; the close box
    // afterwards must still give none.
    change("110000000003", {"130000000003"});
    ASSERT_EQ(employersWith("130000000003"), 1);
    dialogs.clear();
    change("110000000001", {"140000000001", DialogScript::CloseBox});
    // No answer: answered holds std::nullopt.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(employersWith("110000000001"), 1);
    EXPECT_EQ(employersWith("140000000001"), 0);
}

TEST_F(CopQueryChangeTest, AFailingUpdateRollsBothBack) {
    // A trigger refuses every update of M_PERSON.SSN. The employer's update in the same
    // transaction must therefore be undone as well.
    db.execute(
        "CREATE TRIGGER refuse_person_update BEFORE UPDATE OF SSN ON M_PERSON "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    change("110000000001", {"150000000001"});
    EXPECT_EQ(dialogs.texts(), QStringList{"没有修改成功"});
    EXPECT_EQ(employersWith("110000000001"), 1);
    EXPECT_EQ(employersWith("150000000001"), 0);
    EXPECT_EQ(personsWith("110000000001"), 2);
    // Removed before the follow-up delete check.
    db.execute("DROP TRIGGER refuse_person_update");
    deleteEmployerWithoutPersons();
}

TEST_F(CopQueryChangeTest, AnEmployerGoneSinceTheListWasReadIsNoSuccess) {
    ASSERT_TRUE(w->ADOQuery_COP->locate("社保登记证编码", "110000000003"));
    // Deleted through the test's own connection after the list was read, so the list still shows
    // the employer.
    db.execute("DELETE FROM M_CORPORATION WHERE SSN='110000000003'");
    change("110000000003", {"160000000003"});
    EXPECT_EQ(dialogs.texts(), QStringList{"没有修改成功"});
    EXPECT_EQ(employersWith("160000000003"), 0);
    EXPECT_FALSE(w->ADOConnection1.inTransaction());
}

TEST_F(CopQueryChangeTest, AnEmployerWithoutNumberIsNotOfferedForAChange) {
    // An employer with a NULL number; Button2Click answers that no record was found and never
    // shows the change dialog.
    db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES (NULL, '无号单位')");
    listAll();
    ASSERT_TRUE(w->ADOQuery_COP->locate("单位名称", "无号单位"));
    modal.windows.clear();
    w->Button2Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"没有查到记录"});
    EXPECT_TRUE(modal.windows.isEmpty());
    EXPECT_FALSE(w->ADOConnection1.inTransaction());
    deleteEmployerWithoutPersons();
}

// The dialog itself, shown as the operator sees it.
class ChangeDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old number is set before showing, and showing fills Edit1 with it.
        d.setOldNumber("110000000001");
        // A change confirmed at an earlier showing.
        d.show();
        d.Edit2->setText("130000000001");
        // Confirming once gives newNumber() a value; the second showing must forget it, as the
        // next test checks.
        d.Button1Click();
        ASSERT_TRUE(d.newNumber());
        d.show();
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    TForm_XGSBDJZH d;
};

TEST_F(ChangeDialogTest, ShowsTheOldNumberAndTakesOnlyDigits) {
    EXPECT_EQ(d.frameGeometry().size(), QSize(302, 179));  // the outer size, frame included
    EXPECT_EQ(d.Edit1->text(), "110000000001");
    EXPECT_FALSE(d.Edit1->isEnabled());
    EXPECT_FALSE(d.newNumber());  // only a confirmation in this showing counts
    EXPECT_EQ(QApplication::focusWidget(), d.Edit2);
    // Of "12a3-4 5", only the digits 1 to 5 are kept. The letter, the dash and the space are
    // refused, each with one beep, which gives the 3 beeps counted below.
    QTest::keyClicks(d.Edit2, "12a3-4 5");
    EXPECT_EQ(d.Edit2->text(), "12345");
    int beeps = 0;
    // Counts only the beep entries among everything the dialogs recorded.
    for (const testing_support::Shown& s : dialogs.shown) beeps += s.kind == testing_support::Shown::Beep;
    EXPECT_EQ(beeps, 3);
    QTest::keyClick(d.Edit2, Qt::Key_Backspace);
    EXPECT_EQ(d.Edit2->text(), "1234");
    d.Edit2->selectAll();
    d.Edit2->insert("98x7");  // pasted text is held to digits as well
    EXPECT_EQ(d.Edit2->text(), "1234");
}

TEST_F(ChangeDialogTest, ConfirmNeedsTwelveDigits) {
    // Eleven digits, one short of the required twelve.
    QTest::keyClicks(d.Edit2, "12000000000");
    d.Button1->setFocus();
    QTest::keyClick(d.Button1, Qt::Key_Return);
    EXPECT_EQ(dialogs.texts(), QStringList{"请输入12位社保登记证号码"});
    EXPECT_EQ(QApplication::focusWidget(), d.Edit2);  // back to the number, ready for the rest
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.newNumber());
    // After eleven digits, '1' makes twelve and the '9' is dropped.
    QTest::keyClicks(d.Edit2, "19");  // the field holds twelve at most
    EXPECT_EQ(d.Edit2->text(), "120000000001");
    // Return in the number field moves the focus to Button1; it does not confirm.
    QTest::keyClick(d.Edit2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.Button1);
    QTest::keyClick(d.Button1, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.newNumber(), std::optional<QString>("120000000001"));
}

TEST_F(ChangeDialogTest, EscPressesCancel) {
    QTest::keyClicks(d.Edit2, "120000000001");
    QTest::keyClick(d.Edit2, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.newNumber());
    // Esc leaves the dialog rejected, with no new number.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(CopQueryChangeTest, RenumberingMovesThePersonsOfEverySpellingOfTheNumber) {
    // Two persons whose number differs from the employer's only in letter case; both move with the
    // employer.
    addPerson("110101194001010033", "王五", "ab0000000004");
    addPerson("110101194001010044", "赵六", "AB0000000004");
    listAll();
    change("ab0000000004", {"120000000004"});
    EXPECT_EQ(employersWith("120000000004"), 1);
    EXPECT_EQ(personsWith("120000000004"), 2);
    EXPECT_EQ(personsWith("ab0000000004"), 0);
}

// A register from before the key rule may hold a number in two spellings for
// two employers until corrected: renumbering one takes only that employer and
// the persons spelled as its number.
TEST_F(CopQueryChangeTest, RenumberingOneOfTwoSpellingsLeavesTheOtherEmployerWithItsPersons) {
    // Recreates the SSN index without UNIQUE, so a second employer whose number differs only in
    // letter case can be stored.
    db.executeScript(
        "DROP INDEX idx_M_CORPORATION_SSN; CREATE INDEX idx_M_CORPORATION_SSN ON M_CORPORATION (SSN);");
    addEmployer("AB0000000004", "天津港务局二");
    addPerson("110101194001010033", "王五", "ab0000000004");
    addPerson("110101194001010044", "赵六", "AB0000000004");
    listAll();
    change("AB0000000004", {"120000000004"});
    // The change ends with exactly one dialog.
    EXPECT_EQ(dialogs.texts().size(), 1);
    store::Connection c;
    c.open(work.database());
    // The lower-case employer keeps its number; only the upper-case one was renumbered.
    EXPECT_EQ(c.select("SELECT SSN, NAME FROM M_CORPORATION WHERE SSN IN ('ab0000000004', '120000000004') "
                       "ORDER BY CORPSN"),
              (QList<QVariantList>{{"ab0000000004", "天津港务局"}, {"120000000004", "天津港务局二"}}));
    // The IDCARD patterns match the two persons added here. Only 赵六, whose number is spelled like
    // the renumbered employer's, moves.
    EXPECT_EQ(c.select("SELECT NAME, SSN FROM M_PERSON WHERE IDCARD LIKE '1101011940010100_3' OR "
                       "IDCARD LIKE '1101011940010100_4' ORDER BY PSNSN"),
              (QList<QVariantList>{{"王五", "ab0000000004"}, {"赵六", "120000000004"}}));
}
