// The transfer's key tests under the key rule, and files of format 1 (made by
// the release before it, kept in tests/fixtures/format1) in the data
// exchange window.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "ExchangeFixture.h"
#include "ImportWindowFixture.h"
#include "exchange/TForm_import.h"
#include "exchange/Transfer.h"
#include "platform/Clock.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Format.h"
#include "support/TestSupport.h"

using namespace fixtures;
using testing_support::copyFixture;

namespace {

// Stored keys are lower case; each query must find them by either spelling.
TEST(TransferKeys, DuplicateTestsAndSerialLookupsIgnoreLetterCase) {
    testing_support::WorkDir w;
    store::Connection c;
    c.open(w.database());
    addEmployer(c, "ab0000000001", "单位");
    addPerson(c, "ab0000000001", "11010519300101011x", "人");
    addInstitution(c, "11010519300101011x", "00010001");
    struct Case {
        const char* what;
        const char* sql;
        const char* stored;
        const char* other;
    } cases[] = {
        {"employer duplicate", exchange::kCheckSSNDbl, "ab0000000001", "AB0000000001"},
        {"person duplicate", exchange::kCheckIDcardDbl, "11010519300101011x", "11010519300101011X"},
        {"institution duplicate", exchange::kCheckMedDbl, "11010519300101011x", "11010519300101011X"},
        {"employer serial", exchange::kCorpsnBySSN, "ab0000000001", "AB0000000001"},
        {"person serial", exchange::kPsnsnByIDcard, "11010519300101011x", "11010519300101011X"},
    };
    for (const Case& k : cases) {
        // Both the stored spelling and its upper-case twin must count as present and select
        // exactly one row.
        for (const char* key : {k.stored, k.other}) {
            EXPECT_TRUE(exchange::countsAny(c, k.sql, QString::fromLatin1(key))) << k.what << " " << key;
            EXPECT_EQ(c.select(QString::fromLatin1(k.sql), {QString::fromLatin1(key)}).size(), 1) << k.what;
        }
        // A number stored in no spelling must count as absent.
        EXPECT_FALSE(exchange::countsAny(c, k.sql, "cd0000000001")) << k.what;
    }
}

class Format1Exchange : public ImportWindowTest<> {};

// A submission file of format 1 is read as it stands; its keys meet the
// upgraded register's rule: numbers in other letter case are duplicates, and a
// person's employer is found in any letter case.
TEST_F(Format1Exchange, Format1SubmissionImportsIntoAnUpgradedRegister) {
    // Both files are copied into the work folder, so the fixtures themselves stay unchanged.
    const QString target = copyFixture("format1/Enterprise.mdb", work.path(), "Enterprise.mdb");
    const QString file = copyFixture("format1/submission.mdb", work.path(), "in/2026-12-01.mdb");
    const QByteArray fileBefore = bytesOf(file);
    // The import goes into the copied format 1 register instead of the default working database.
    form->Edit_tofile->setText(target);
    form->Edit_fromfile->setText(file);
    form->Button1Click();
    // The upgrade of the register says what it found, all three kinds, before the import's end.
    ASSERT_EQ(dialogs.texts().size(), 2);
    for (const char* twin :
         {"ab0000000001、AB0000000001", "11010519300101011x、11010519300101011X", "ab000001-1、AB000001-1"})
        EXPECT_TRUE(dialogs.texts().first().contains(QString::fromUtf8(twin))) << twin;
    EXPECT_EQ(dialogs.texts().last(), "操作完毕！");
    const QStringList log = form->logLines();
    EXPECT_TRUE(log.contains("本条企业信息重复，其社保登记证号码为：CD0000000001"));
    EXPECT_TRUE(log.contains("本条个人信息重复，其身份证号码为：11010519310101015x"));
    EXPECT_TRUE(log.contains("本条个人定点医疗机构信息重复，其人员身份证号码为：11010519310101015x"));
    // The statistics block is nine lines: header, total, successes, failures, a blank line, then
    // the same for persons; here 2 employers with 1 failed and 3 persons with 1 failed.
    const int at = int(log.indexOf("单位信息导入统计"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.mid(at, 9),
              QStringList({"单位信息导入统计", "总数 ：2 条", "成功 ：1 条", "失败 ：1 条", "",
                           "个人信息导入统计", "总数 ：3 条", "成功 ：2 条", "失败 ：1 条"}));
    // The submission file is never written, not even upgraded.
    EXPECT_EQ(bytesOf(file), fileBefore);

    store::Connection c;
    c.open(target);
    // The import left the register upgraded to format 2.
    EXPECT_EQ(store::fileFormat(c), 2);
    // Only one employer above serial 4 was added, and it got serial 6.
    EXPECT_EQ(c.select("SELECT CORPSN, SSN FROM M_CORPORATION WHERE CORPSN > 4 ORDER BY CORPSN"),
              (QList<QVariantList>{{6LL, "220000000001"}}));
    // 周七's employer "CD0000000001" is the register's "cd0000000001" (CORPSN 4).
    EXPECT_EQ(c.select("SELECT PSNSN, CORPSN, IDCARD FROM M_PERSON WHERE PSNSN > 5 ORDER BY PSNSN"),
              (QList<QVariantList>{{7LL, 6LL, "11010519320101019X"}, {8LL, 4LL, "11010519330101012x"}}));
    // Ordered by rowid, the institution rows come in the order they were inserted, each carrying
    // its person's serial.
    EXPECT_EQ(c.select("SELECT PSNSN, IDCARD FROM M_PSNAPPOINTEDHOSPITAL WHERE PSNSN > 5 ORDER BY rowid"),
              (QList<QVariantList>{{7LL, "11010519320101019X"}, {8LL, "11010519330101012x"}}));
}

TEST_F(Format1Exchange, ExportUpgradesAFormat1TemplateAndWritesTheCurrentFormat) {
    // A format 1 template in the work folder must be upgraded in place by the export.
    const QString tmpl = copyFixture("format1/structure.mdb", work.path(), "structure.mdb");
    {
        store::Connection c;
        c.open(work.database());
        addEmployer(c, "ab0000000001", "单位");
    }
    form->Button4Click();
    EXPECT_EQ(dialogs.texts(), QStringList({"操作完毕！"}));
    store::Connection t, e;
    t.open(tmpl);
    EXPECT_EQ(store::fileFormat(t), 2);
    // The export file named after the fixed day must be written in format 2 too.
    e.open(work.file("orvanta/2026-12-10.mdb"));
    EXPECT_EQ(store::fileFormat(e), 2);
    // The stored "ab0000000001" is looked up by its upper-case spelling and found exactly once.
    EXPECT_EQ(e.scalar("SELECT count(*) FROM M_CORPORATION WHERE SSN = 'AB0000000001'").toInt(), 1);
}

TEST_F(Format1Exchange, ASubmissionFileOfANewerFormatIsRefusedInWords) {
    const QString file = work.file("in/new.mdb");
    newSubmission(file);
    {
        store::Connection c;
        c.open(file);
        // Format 3 is one above the current format 2 that the register upgrades reach.
        c.execute("UPDATE veyra_meta SET value = '3' WHERE key = 'format'");
    }
    form->Edit_fromfile->setText(file);
    form->Button1Click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("较新版本的程序")) << dialogs.texts()[0].toStdString();
    store::Connection c;
    c.open(work.database());
    // The refusal happened before any employer was written.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM M_CORPORATION").toInt(), 0);
}

}  // namespace
