// Faults in the middle of an import: a full disk and a killed process leave
// the working database as it was, intact.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <QDir>
#include "ExchangeFixture.h"
#include "exchange/SubmissionFile.h"
#include "exchange/TForm_import.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "support/MountSupport.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

// Each test starts from a dated clock, a submission file src with 3000 employers, 3000 persons and
// 3000 institution rows, and a working database holding one local employer whose number lies
// outside the file's range, so a full import adds every row and logs no duplicates.
class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        // Pins the clock's day so the run does not depend on the real date.
        platform::setToday(QDate(2026, 12, 10));
        src = work.file("big.mdb");
        newSubmission(src);
        store::Connection s;
        s.open(src);
        // One transaction around the 9000 inserts, committed once after the loop.
        s.beginTransaction();
        for (int i = 0; i < 3000; ++i) {
            // Pads i to four digits: i = 7 gives "110000000007", twelve characters like every
            // other number here.
            const QString ssn = QString("11000000%1").arg(i, 4, 10, QChar('0'));
            // Each name is "单位0007" repeated ten times, 60 characters, which makes every employer
            // row long and the import large.
            addEmployer(s, ssn, QString("单位%1").arg(i, 4, 10, QChar('0')).repeated(10));
            addPerson(s, ssn, QString("11010119400101%1").arg(i, 4, 10, QChar('0')), "人员");
            // The institution row is keyed by the same identity number as the person added just
            // before it, so each person gets exactly one.
            addInstitution(s, QString("11010119400101%1").arg(i, 4, 10, QChar('0')), "00000001");
        }
        s.commit();
        store::Connection w;
        w.open(work.database());
        // "330000000001" is not of the form 11000000nnnn, so no row of src duplicates it.
        addEmployer(w, "330000000001", "本地单位");
    }

    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    QString src;
};

TEST_F(Faults, DiskFullDuringImportRollsBack) {
    const QString small = work.file("small");
    const qint64 size = QFileInfo(work.database()).size();
    // The mount holds the database copy plus 64 KiB, rounded up to whole 4096-byte pages: a size
    // of 200000 gives 265536, and (265536 + 4095) / 4096 * 4096 = 266240. That leaves far less
    // room than 9000 long rows need.
    TmpfsMount disk(small, (size + 64 * 1024 + 4095) / 4096 * 4096);
    // Mounting may need rights the test run lacks; the test is skipped then, not failed.
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString db = small + "/Enterprise.mdb";
    ASSERT_TRUE(QFile::copy(work.database(), db));
    // Points the import at the copy on the small mount, so it is that copy that runs out of space.
    store::setWorkingDatabasePath(db);
    const QStringList before = dump(db);

    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    EXPECT_EQ(dialogs.texts(), QStringList({"操作过程中出现错误，取消操作"}));
    // The reason is one more line of the log, before the closing lines.
    const QStringList log = form.logLines();
    // The three indexes below need at least three lines; the assertion stops the test before they
    // are read out of range.
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[log.size() - 3].startsWith("出错原因：磁盘空间已满"))
        << log[log.size() - 3].toStdString();
    EXPECT_TRUE(log[log.size() - 3].contains("database or disk is full"));
    // The last two lines are the closing line and a rule of 62 dashes, so the reason has to sit
    // just before them.
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"操作完毕！", QString(62, '-')}));
    EXPECT_TRUE(integrityOk(db));
    EXPECT_EQ(dump(db), before);
    // A journal file left behind would mean the rollback did not finish.
    EXPECT_FALSE(QFileInfo::exists(db + "-journal"));
}

TEST_F(Faults, WorkingDatabaseHeldByAnotherProgramDuringImport) {
    const QStringList before = dump(work.database());
    store::Connection other;
    other.open(work.database());
    // BEGIN IMMEDIATE takes the write lock at once; the no-op update keeps the transaction a
    // writing one, so the import cannot write until this connection lets go.
    other.execute("BEGIN IMMEDIATE");
    other.execute("UPDATE M_CORPORATION SET NAME = NAME");
    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    // The lock is released only after the click returns, so the whole import ran against it.
    other.execute("ROLLBACK");
    EXPECT_EQ(dialogs.texts(), QStringList({"操作过程中出现错误，取消操作"}));
    const QStringList log = form.logLines();
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[log.size() - 3].startsWith("出错原因：数据库文件正被另一个程序使用"))
        << log[log.size() - 3].toStdString();
    EXPECT_TRUE(log[log.size() - 3].contains("database is locked"));
    EXPECT_EQ(dump(work.database()), before);
}

TEST_F(Faults, FullTemporaryFolderIsNotAnUnreadableFile) {
    const QString tmp = work.file("smalltmp");
    TmpfsMount disk(tmp, 64 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Qt's temporary path follows TMPDIR on Unix, so the import's temporary files land on the 64
    // KiB mount.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QStringList before = dump(work.database());
    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    // Restored before any ASSERT, which would return early and leave TMPDIR on the mount for later
    // tests; an empty old value means the variable was unset.
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString shown = dialogs.texts().first();
    // The full temporary folder must be reported as such, naming the folder and the disk space,
    // not as a submission file that cannot be read.
    EXPECT_FALSE(shown.contains("无法读取报盘文件")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("临时文件夹")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("磁盘的空间")) << shown.toStdString();
    EXPECT_EQ(dump(work.database()), before);
}

TEST_F(Faults, TemplateNotCopiedIsNotAMissingDatabase) {
    const QString data = work.file("smalldata");
    TmpfsMount disk(data, 16 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The export (Button4Click) writes its template copy under DataDir, here a 16 KiB mount too
    // small for it.
    platform::writeSetting("DataDir", data);
    TForm_import form;
    form.FormShow();
    form.Button4Click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString shown = dialogs.texts().first();
    EXPECT_FALSE(shown.contains("找不到数据库文件")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("导出模板")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("磁盘的空间")) << shown.toStdString();
    // A failed export leaves nothing the floppy copy could use.
    EXPECT_FALSE(form.Button_makeFloppy->isEnabled());
}

TEST_F(Faults, KilledImportLeavesNothingBehind) {
    const QStringList before = dump(work.database());
    QProcess helper;
    helper.start(EXCHANGE_KILL_HELPER, {work.database(), src, "2000"});
    ASSERT_TRUE(helper.waitForStarted());
    QByteArray out;
    while (!out.contains("PAUSED") && helper.waitForReadyRead(60000)) out += helper.readAllStandardOutput();
    ASSERT_TRUE(out.contains("PAUSED")) << helper.readAllStandardError().toStdString();
    // Part-way: rows of the run are in the file, the journal is live.
    EXPECT_GT(QFileInfo(work.database() + "-journal").size(), 0);
    EXPECT_NE(bytesOf(work.database() + "-journal").left(4), QByteArray(4, 0));  // synced, so hot
    // Captured before the kill: once the process has ended, processId() returns 0 and the pattern
    // would name nothing.
    const QString helperCopies = exchange::privateCopyPrefix() + QString::number(helper.processId()) + "-*";
    helper.kill();  // SIGKILL
    helper.waitForFinished();
    const QDir temp(QDir::tempPath());
    // The killed process could not clean up its private copy of the file;
    // the next start removes it, and leaves a running process's own alone.
    ASSERT_EQ(temp.entryList({helperCopies}, QDir::Dirs).size(), 1);
    // Process 1 always runs on Linux, so a copy under its number stands for one held by a live
    // process and must survive the sweep.
    const QString live = exchange::privateCopyPrefix() + "1-Abc123";
    ASSERT_TRUE(temp.mkdir(live));
    exchange::removeStalePrivateCopies();
    EXPECT_TRUE(temp.entryList({helperCopies}, QDir::Dirs).isEmpty());
    EXPECT_TRUE(temp.exists(live));
    // Removes the directory made above so the temporary folder is left as it was.
    temp.rmdir(live);

    // After the kill the file must pass the integrity check, hold the rows of the first dump and
    // have no journal beside it.
    EXPECT_TRUE(integrityOk(work.database()));
    EXPECT_EQ(dump(work.database()), before);
    EXPECT_FALSE(QFileInfo::exists(work.database() + "-journal"));

    // The next import runs to its end.
    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    EXPECT_EQ(dialogs.texts(), QStringList({"操作完毕！"}));
    // 9000 = 3000 employers + 3000 persons + 3000 institution rows, one dump line each.
    EXPECT_EQ(dump(work.database()).size(), before.size() + 9000);
}

}  // namespace
