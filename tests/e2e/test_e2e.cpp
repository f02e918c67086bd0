// The operator's road through the real windows: log in, add an employer and two
// persons, find and correct them, renumber the employer, export a submission
// file, import it into a second working database and find everything there.
#include "EndToEndFixture.h"

namespace {

using namespace e2e;

TEST_F(EndToEnd, TheOperatorsRoad) {
    // Each onShow script runs inside the modal call made by the menu click that follows it, so its
    // checks finish before that click returns, and the counts after it read what was committed.
    ASSERT_NO_FATAL_FAILURE(logIn());

    // 单位增加: fill the employer window, F1 saves, 关闭.
    onShow[app::windows()->Form_cop_info] = [this] {
        TForm_cop_info* f = app::windows()->Form_cop_info;
        showActive(f);
        EXPECT_EQ(app::windows()->Form_cop_info->mode(), employer::Mode::New);
        fillEmployer(f);
        f->DBEdit_DWMC->setFocus();
        key(f, Qt::Key_F1);
        EXPECT_EQ(takeMessages(), QStringList{"数据保存成功"});
        f->Button_CLOSEClick();
        EXPECT_FALSE(f->isVisible());
        return 0;
    };
    app::windows()->Form1->N2Click();
    ASSERT_EQ(count(work.database(), "SELECT count(*) FROM M_CORPORATION WHERE SSN=?", {kSsn}), 1);
    // The new employer's serial is kept to check that its persons link to it, and that the import
    // elsewhere assigns a different one.
    const int corpsn = count(work.database(), "SELECT CORPSN FROM M_CORPORATION WHERE SSN=?", {kSsn});

    // 人员增加, twice: each person with an institution.
    for (const auto& [id, name, hospital] : {std::tuple{kId1, QString("王老"), QString("01010001")},
                                             std::tuple{kId2, QString("赵老"), QString("01010002")}}) {
        // The init-captures give each stored lambda its own copies of this iteration's values,
        // since it runs after the loop has moved on.
        onShow[app::windows()->Form_per_info] = [&, id = id, name = name, hospital = hospital] {
            TForm_per_info* f = app::windows()->Form_per_info;
            showActive(f);
            EXPECT_EQ(app::windows()->Form_per_info->mode(), person::Mode::New);
            fillPerson(f, id, name, hospital);
            f->DBEdit_NAME->setFocus();
            key(f, Qt::Key_F1);
            EXPECT_EQ(takeMessages(), QStringList{"保存数据成功"}) << id.toStdString();
            f->Button_closeClick();
            EXPECT_FALSE(f->isVisible());
            return 0;
        };
        app::windows()->Form1->N6Click();
    }
    ASSERT_EQ(
        count(work.database(), "SELECT count(*) FROM M_PERSON WHERE SSN=? AND CORPSN=?", {kSsn, corpsn}), 2);
    // Joining on both PSNSN and IDCARD counts only institution rows that belong to their own
    // person, one per person.
    ASSERT_EQ(count(work.database(),
                    "SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL h JOIN M_PERSON p ON p.PSNSN=h.PSNSN "
                    "AND p.IDCARD=h.IDCARD WHERE p.SSN=?",
                    {kSsn}),
              2);

    // Find the employer by name, and its persons by its number; correct one of them.
    onShow[app::windows()->Form_cop_query] = [this] {
        TForm_cop_query* q = app::windows()->Form_cop_query;
        showActive(q);
        testing_support::typeText(q->Edit_DWMC, "红星");
        q->Button_query->click();
        EXPECT_EQ(q->StatusBar1->text(), "显示条目：1 条");
        EXPECT_EQ(q->ADOQuery_COP->value(0).toString(), kSsn);
        q->Button_close->click();
        return 0;
    };
    app::windows()->Form1->N3Click();

    onShow[app::windows()->Form_Person_query] = [this] {
        TForm_Person_query* q = app::windows()->Form_Person_query;
        showActive(q);
        QTest::keyClicks(q->Edit_BXDJZBM, kSsn);
        q->Button_query->click();
        EXPECT_EQ(q->StatusBar1->text(), "显示条目：2 条");
        // Moving the query's current row to the second person makes 编辑 open that person.
        EXPECT_TRUE(q->ADOQuery_PERSON->locate("公民身份号码", kId2));
        onShow[app::windows()->Form_per_info] = [this] {
            TForm_per_info* f = app::windows()->Form_per_info;
            showActive(f);
            EXPECT_EQ(app::windows()->Form_per_info->mode(), person::Mode::Stored);
            EXPECT_EQ(f->DBEdit_NAME->text(), "赵老");
            f->DBEdit_NAME->setFieldText("赵老太");
            f->DBEdit_NAME->setFocus();
            key(f, Qt::Key_F1);
            EXPECT_EQ(takeMessages(), QStringList{"保存数据成功"});
            f->Button_closeClick();
            return 0;
        };
        q->Button2->click();  // 编辑
        q->Button_close->click();
        return 0;
    };
    app::windows()->Form1->N7Click();
    // The correction updated the stored row in place: the corrected name is found once and the
    // total is still two.
    EXPECT_EQ(
        count(work.database(), "SELECT count(*) FROM M_PERSON WHERE IDCARD=? AND NAME='赵老太'", {kId2}), 1);
    EXPECT_EQ(count(work.database(), "SELECT count(*) FROM M_PERSON"), 2);

    // Renumber the employer: its persons follow.
    onShow[app::windows()->Form_cop_query] = [this] {
        TForm_cop_query* q = app::windows()->Form_cop_query;
        showActive(q);
        q->Button1->click();  // 查询全部
        EXPECT_TRUE(q->ADOQuery_COP->locate("社保登记证编码", kSsn));
        onShow[app::windows()->Form_XGSBDJZH] = [this] {
            TForm_XGSBDJZH* d = app::windows()->Form_XGSBDJZH;
            showActive(d);
            EXPECT_EQ(d->Edit1->text(), kSsn);
            QTest::keyClicks(d->Edit2, kNewSsn);
            key(d, Qt::Key_Return);  // to 确定
            key(d, Qt::Key_Return);  // presses it
            EXPECT_FALSE(d->isVisible());
            // The dialog's result is returned as the modal result, which the query window reads to
            // decide whether the renumbering went ahead.
            return d->result();
        };
        q->Button2->click();
        // The message gives the old number and then the new one, separated by carriage returns.
        EXPECT_EQ(takeMessages(), QStringList{"修改成功!\r更改前的的社保登记证号码：" + kSsn + "\r" +
                                              "更改后的的社保登记证号码：" + kNewSsn});
        EXPECT_EQ(q->ADOQuery_COP->value(0).toString(), kNewSsn);
        q->Button_close->click();
        return 0;
    };
    app::windows()->Form1->N3Click();
    // The persons moved to the new number and kept the employer's serial; no row under the old
    // number is left.
    EXPECT_EQ(
        count(work.database(), "SELECT count(*) FROM M_PERSON WHERE SSN=? AND CORPSN=?", {kNewSsn, corpsn}),
        2);
    EXPECT_EQ(count(work.database(), "SELECT count(*) FROM M_CORPORATION WHERE SSN=?", {kSsn}), 0);

    // Export a submission file.
    onShow[app::windows()->Form_import] = [this] {
        showActive(app::windows()->Form_import);
        app::windows()->Form_import->Button4Click();
        EXPECT_EQ(takeMessages(), QStringList{"操作完毕！"});
        app::windows()->Form_import->Button3Click();
        return 0;
    };
    app::windows()->Form1->N17Click();
    // The export path is taken from the window; its file name comes from the fixed date.
    const QString submission = app::windows()->Form_import->exportFilePath();
    ASSERT_TRUE(QFileInfo(submission).isFile()) << submission.toStdString();
    EXPECT_EQ(QFileInfo(submission).fileName(), "2024-06-15.mdb");

    // A second collection point: a fresh working database that already holds
    // rows of its own, so the imported rows get new serials.
    const QString secondDb = freshWorkingDatabase("second");
    {
        store::Connection c;
        c.open(secondDb);
        // These two employers and three persons occupy serials before the import, so imported rows
        // cannot keep the serials they had in the first database.
        c.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('110000000001','先来单位')");
        c.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('110000000002','又一单位')");
        for (const char* id : {"110101194001010011", "110101194001010022", "110101194001010033"})
            c.execute("INSERT INTO M_PERSON (IDCARD, NAME, SSN) VALUES (?, '先来', '110000000001')", {id});
    }
    // The program started afresh over the second database.
    restartOn(secondDb);
    reports::CapturingOutput printed;
    app::windows()->Form_print1->setOutput(&printed);

    onShow[app::windows()->Form_import] = [&] {
        showActive(app::windows()->Form_import);
        // The next file dialog answers with the submission; the browse button (Button2) copies it
        // into Edit_fromfile and Button1 imports it.
        dialogs.answerFile(submission);
        app::windows()->Form_import->Button2->click();
        EXPECT_EQ(app::windows()->Form_import->Edit_fromfile->text(), submission);
        app::windows()->Form_import->Button1->click();
        EXPECT_EQ(takeMessages(), QStringList{"操作完毕！"});
        app::windows()->Form_import->Button3Click();
        return 0;
    };
    app::windows()->Form1->N17Click();

    const int newCorpsn = count(secondDb, "SELECT CORPSN FROM M_CORPORATION WHERE SSN=?", {kNewSsn});
    // The employer took a new serial at this site, and both imported persons link to that new
    // serial.
    EXPECT_NE(newCorpsn, corpsn);
    EXPECT_EQ(count(secondDb, "SELECT count(*) FROM M_PERSON WHERE SSN=? AND CORPSN=?", {kNewSsn, newCorpsn}),
              2);
    EXPECT_EQ(count(secondDb,
                    "SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL h JOIN M_PERSON p ON p.PSNSN=h.PSNSN "
                    "AND p.IDCARD=h.IDCARD WHERE p.SSN=? AND h.HOSP_1 IN ('01010001','01010002')",
                    {kNewSsn}),
              2);
    // The imported persons' smallest serial lies above 3, the number of persons inserted
    // beforehand.
    EXPECT_GT(count(secondDb, "SELECT min(PSNSN) FROM M_PERSON WHERE SSN=?", {kNewSsn}), 3);

    // Found there through the query windows; both forms previewed.
    onShow[app::windows()->Form_cop_query] = [this] {
        TForm_cop_query* q = app::windows()->Form_cop_query;
        showActive(q);
        QTest::keyClicks(q->Edit_BXDJZBM, kNewSsn);
        q->Button_query->click();
        EXPECT_EQ(q->StatusBar1->text(), "显示条目：1 条");
        onShow[app::windows()->Form_cop_info] = [this] {
            TForm_cop_info* f = app::windows()->Form_cop_info;
            showActive(f);
            EXPECT_EQ(app::windows()->Form_cop_info->mode(), employer::Mode::Stored);
            EXPECT_EQ(f->DBEdit_DWMC->text(), "红星机械厂");
            f->N1Click();
            f->N2Click();
            f->Button_CLOSEClick();
            return 0;
        };
        q->Button_EDIT->click();
        q->Button_close->click();
        return 0;
    };
    app::windows()->Form1->N3Click();

    onShow[app::windows()->Form_Person_query] = [this] {
        TForm_Person_query* q = app::windows()->Form_Person_query;
        showActive(q);
        QTest::keyClicks(q->Edit_BXDJZBM, kNewSsn);
        q->Button_query->click();
        EXPECT_EQ(q->StatusBar1->text(), "显示条目：2 条");
        EXPECT_EQ(q->ADOQuery_PERSON->value("姓名").toString(), "王老");
        // Row 1, column 2 holds the second person's name as corrected at the first site.
        EXPECT_EQ(q->ADOQuery_PERSON->valueAt(1, 2).toString(), "赵老太");
        onShow[app::windows()->Form_per_info] = [this] {
            TForm_per_info* f = app::windows()->Form_per_info;
            showActive(f);
            EXPECT_EQ(app::windows()->Form_per_info->mode(), person::Mode::Stored);
            EXPECT_EQ(f->DBEdit_GMSFZ->text(), kId1);
            EXPECT_EQ(f->Edit_DWMC->text(), "红星机械厂");
            EXPECT_EQ(f->DBEdit_DDYLJG[0]->text(), "01010001");
            f->Button_previewClick();
            f->Button_closeClick();
            return 0;
        };
        // The double-click opens the current row, which is the first person after the query.
        q->DBGrid1DblClick();
        q->Button_close->click();
        return 0;
    };
    app::windows()->Form1->N7Click();

    // Three previews in order: the employer window's two menu items, then the person window's
    // preview, matched one by one against QuickRep1 to QuickRep3.
    ASSERT_EQ(printed.jobs.size(), 3);
    for (const auto& job : printed.jobs) EXPECT_EQ(job.kind, reports::CapturingOutput::Kind::Preview);
    EXPECT_EQ(printed.jobs[0].document.title, app::windows()->Form_print1->QuickRep1().title);
    EXPECT_EQ(printed.jobs[1].document.title, app::windows()->Form_print1->QuickRep2().title);
    EXPECT_EQ(printed.jobs[2].document.title, app::windows()->Form_print1->QuickRep3().title);
    EXPECT_EQ(fieldText(printed.jobs[0].document, "SSN"), kNewSsn);
    EXPECT_EQ(fieldText(printed.jobs[1].document, "SSN"), kNewSsn);
    EXPECT_EQ(fieldText(printed.jobs[2].document, "IDCARD"), kId1);
    EXPECT_EQ(fieldText(printed.jobs[2].document, "SSN"), kNewSsn);
    // Every message was taken by takeMessages along the way, so anything left over is a dialog
    // nobody expected.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(" | ").toStdString();
}

}  // namespace
