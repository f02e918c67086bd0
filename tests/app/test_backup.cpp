// Backups made and restored from the program: the day's backup beside the
// windows, the backup before an import, backup now, and restores with the
// program starting again on the restored register.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <QLocalServer>
#include <QSet>
#include <QStringDecoder>
#include "LoginScript.h"
#include "app/Backups.h"
#include "app/Startup.h"
#include "app/TForm1.h"
#include "app/Windows.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ImportBackup.h"
#include "exchange/TForm_import.h"
#include "exchange/TransferLog.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Format.h"
#include "support/BackupFixture.h"
#include "support/MountSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;
using store::BackupReason;

namespace {

class Backups : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)));
        dir = store::backupDirectory();
    }
    void TearDown() override { platform::setNow(QDateTime()); }
    // One employer in the working register and a submission file of another;
    // returns the file.
    QString localAndForeignEmployer() {
        addEmployer(work.database(), "110000000001", "本地单位");
        const QString src = work.file("source.mdb");
        store::createTemplateDatabase(src);
        addEmployer(src, "220000000001", "外地单位");
        return src;
    }
    WorkDir work;
    RecordingDialogs dialogs;
    QString dir;
};

// The day's backup runs from the event loop: starting it returns at once.
TEST_F(Backups, DailyBackupRunsInStepsOncePerDay) {
    app::DailyBackup daily;
    daily.setPagesPerStep(1);
    EXPECT_TRUE(app::DailyBackup::due(dir));
    QString made;
    QObject::connect(&daily, &app::DailyBackup::finished, [&made](const QString& p) { made = p; });
    daily.start(work.database(), dir);
    EXPECT_TRUE(daily.running());
    EXPECT_TRUE(store::listBackups(dir).isEmpty());
    for (int i = 0; i < 2000 && daily.running(); ++i) QTest::qWait(1);
    ASSERT_FALSE(daily.running());
    EXPECT_EQ(QFileInfo(made).fileName(), "Enterprise-2026-12-10-093000-N000001-daily.mdb");
    EXPECT_FALSE(app::DailyBackup::due(dir));
    daily.start(work.database(), dir);  // not twice a day
    EXPECT_FALSE(daily.running());
    platform::setNow(QDateTime(QDate(2026, 12, 11), QTime(8, 0, 0)));
    EXPECT_TRUE(app::DailyBackup::due(dir));
    // Stopped part-way (a restore, the end of the program): nothing is left.
    daily.start(work.database(), dir);
    QCoreApplication::processEvents();
    daily.stop();
    EXPECT_FALSE(daily.running());
    EXPECT_EQ(store::listBackups(dir).size(), 1);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Backups, ImportStartsOnlyAfterItsBackupHoldsTheRegisterAsBefore) {
    const QString src = localAndForeignEmployer();
    const QStringList before = registerRows(work.database());
    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    EXPECT_EQ(dialogs.texts(), QStringList({"操作完毕！"}));
    const auto list = store::listBackups(dir);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].reason, BackupReason::Import);
    EXPECT_EQ(registerRows(list[0].path), before);
    EXPECT_NE(registerRows(work.database()), before);

    // No backup, no import.
    platform::writeSetting("BackupDir", work.file("plain/backups"));
    QFile plain(work.file("plain"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    const QStringList imported = registerRows(work.database());
    dialogs.clear();
    form.Button1Click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().startsWith("导入前的数据备份未能完成，没有导入"))
        << dialogs.texts().first().toStdString();
    EXPECT_EQ(registerRows(work.database()), imported);
}

// An import while the day's backup is under way waits only for its own
// backup; the daily one ends as a whole register, before or after the import.
TEST_F(Backups, ImportWhileTheDailyBackupRuns) {
    const QString src = localAndForeignEmployer();
    const QStringList before = registerRows(work.database());
    app::DailyBackup daily;
    daily.setPagesPerStep(1);
    QString made;
    QObject::connect(&daily, &app::DailyBackup::finished, [&made](const QString& p) { made = p; });
    daily.start(work.database(), dir);
    ASSERT_TRUE(daily.running());

    TForm_import form;
    form.FormShow();
    form.Edit_fromfile->setText(src);
    form.Button1Click();
    EXPECT_EQ(dialogs.texts(), QStringList({"操作完毕！"}));
    const QStringList after = registerRows(work.database());
    EXPECT_NE(after, before);
    QStringList imports;
    for (const store::BackupInfo& b : store::listBackups(dir))
        if (b.reason == BackupReason::Import) imports.append(b.path);
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(registerRows(imports.first()), before);

    for (int i = 0; i < 5000 && daily.running(); ++i) QTest::qWait(1);
    ASSERT_FALSE(daily.running());
    ASSERT_FALSE(made.isEmpty());
    EXPECT_NO_THROW(store::verifyBackup(made));
    const QStringList dailyRows = registerRows(made);
    EXPECT_TRUE(dailyRows == before || dailyRows == after);
}

// The backup is copied while the file is checked; a file refused early (not
// a database) or late (rows changed since the export) leaves no backup and
// no part of one.
TEST_F(Backups, ARefusedFileLeavesNoBackup) {
    addEmployer(work.database(), "110000000001", "本地单位");
    const QString notDb = work.file("not.mdb");
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    const QString changed = work.file("changed.mdb");
    store::createTemplateDatabase(changed);
    addEmployer(changed, "220000000001", "外地单位");
    runScript(changed, "INSERT OR REPLACE INTO veyra_meta (key, value) VALUES ('rows_checksum', '00')");
    TForm_import form;
    for (const QString& src : {notDb, changed}) {
        form.FormShow();
        form.Edit_fromfile->setText(src);
        dialogs.clear();
        form.Button1Click();
        ASSERT_EQ(dialogs.texts().size(), 1) << src.toStdString();
        EXPECT_NE(dialogs.texts().first(), "操作完毕！");
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList()) << src.toStdString();
    }
}

TEST_F(Backups, BackupNowIntoTheBackupDirectoryOrAChosenFolder) {
    dialogs.answer(true);
    app::backupNow(nullptr);
    ASSERT_EQ(store::listBackups(dir).size(), 1);
    EXPECT_TRUE(dialogs.messages().last().startsWith("数据备份完毕："))
        << dialogs.messages().last().toStdString();
    const QString stick = work.file("usb");
    QDir().mkpath(stick);
    dialogs.answer(false);
    dialogs.answerDirectory(stick);
    app::backupNow(nullptr);
    EXPECT_EQ(store::listBackups(stick).size(), 1);
    EXPECT_EQ(store::listBackups(stick).first().reason, BackupReason::Manual);
}

// Change, restore, the register as before, and the windows running on it.
TEST_F(Backups, RestoreRoundTrip) {
    addEmployer(work.database(), "110000000001", "甲单位");
    const QStringList before = registerRows(work.database());
    const QString backup = store::makeBackup(work.database(), dir, BackupReason::Manual);
    ModalRecorder modal;
    modal.script = logInAsAdmin;
    app::createWindows();
    addEmployer(work.database(), "110000000002", "乙单位");  // a change after the backup
    const QStringList changed = registerRows(work.database());
    platform::setNow(QDateTime(QDate(2026, 12, 10), QTime(11, 0, 0)));

    app::TForm_restore restore;
    restore.FormShow();
    ASSERT_EQ(restore.Grid_backups->rowCount(), 1);
    EXPECT_EQ(restore.Grid_backups->item(0, 0)->text(), "2026-12-10");
    EXPECT_EQ(restore.Grid_backups->item(0, 1)->text(), "09:30:00");
    EXPECT_EQ(restore.Grid_backups->item(0, 2)->text(), "手动");
    EXPECT_EQ(restore.Grid_backups->item(0, 3)->text(), "1");
    EXPECT_EQ(restore.Grid_backups->item(0, 4)->text(), "0");
    dialogs.answer(false);  // No: nothing happens
    restore.Button_restoreClick();
    EXPECT_TRUE(restore.chosenPath.isEmpty());
    dialogs.answer(true);
    restore.Button_restoreClick();
    EXPECT_EQ(restore.chosenPath, backup);

    app::restoreAndRestart(restore.chosenPath);
    EXPECT_EQ(dialogs.messages().last(), "数据恢复完毕，程序将在恢复的数据上重新开始");
    EXPECT_EQ(registerRows(work.database()), before);
    ASSERT_NE(app::windows(), nullptr);
    // The current register was backed up first.
    const auto list = store::listBackups(dir, true);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].reason, BackupReason::Restore);
    EXPECT_EQ(registerRows(list[0].path), changed);
    // The new windows work on the restored file.
    EXPECT_EQ(app::windows()->Form_import->Edit_tofile->text(), work.database());
    EXPECT_GT(store::openConnectionCount(work.database()), 0);
    QTest::qWait(50);  // the login of the new main window
    EXPECT_TRUE(app::windows()->Form_login->loginOK());
    app::destroyWindows();
    EXPECT_EQ(store::openConnectionCount(work.database()), 0);
    EXPECT_EQ(QDir(work.path()).entryList({".*.restore", "*-journal"}, QDir::Files | QDir::Hidden),
              QStringList());
}

// The same through 系统 › 数据恢复: the dialog returns, then the program
// starts again on the chosen backup with a new login.
TEST_F(Backups, RestoreFromTheMenu) {
    addEmployer(work.database(), "110000000001", "甲单位");
    const QStringList before = registerRows(work.database());
    store::makeBackup(work.database(), dir, BackupReason::Manual);
    addEmployer(work.database(), "110000000002", "乙单位");
    int logins = 0;
    ModalRecorder modal;
    modal.script = [&logins](QWidget* w) {
        if (auto* r = qobject_cast<app::TForm_restore*>(w)) {
            r->Button_restoreClick();
            return r->result();
        }
        ++logins;
        return logInAsAdmin(w);
    };
    app::createWindows();
    app::windows()->Form1->FormShow();
    ASSERT_EQ(logins, 1);
    dialogs.answer(true);
    app::windows()->Form1->N24Click();
    for (int i = 0; i < 100 && logins < 2; ++i) QTest::qWait(10);
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(dialogs.messages().last(), "数据恢复完毕，程序将在恢复的数据上重新开始");
    EXPECT_EQ(registerRows(work.database()), before);
    app::destroyWindows();
}

TEST_F(Backups, RefusedRestoreChangesNothing) {
    addEmployer(work.database(), "110000000001", "甲单位");
    const QByteArray before = bytesOf(work.database());
    const QString bad = work.file("bad.mdb");
    store::createTemplateDatabase(bad);
    ModalRecorder modal;
    app::TForm_restore restore;
    restore.FormShow();
    dialogs.answerFile(bad);
    restore.Button_otherClick();
    EXPECT_TRUE(restore.chosenPath.isEmpty());
    EXPECT_TRUE(dialogs.messages().last().contains("不是完整的工作数据库"))
        << dialogs.messages().last().toStdString();
    EXPECT_EQ(bytesOf(work.database()), before);
    EXPECT_TRUE(store::listBackups(dir).isEmpty());

    // Handed to the restore itself (changed after it was chosen): refused
    // before anything is backed up, closed or replaced.
    const QString cut = work.file("cut.mdb");
    QFile::copy(store::makeBackup(work.database(), work.file("elsewhere"), BackupReason::Manual), cut);
    QFile(cut).resize(QFileInfo(cut).size() / 2);
    app::createWindows();
    TForm1* main = app::windows()->Form1;
    app::restoreAndRestart(cut);
    EXPECT_TRUE(dialogs.messages().last().startsWith("数据恢复未能进行，数据没有改变："))
        << dialogs.messages().last().toStdString();
    EXPECT_TRUE(dialogs.messages().last().contains("已损坏")) << dialogs.messages().last().toStdString();
    EXPECT_EQ(app::windows()->Form1, main);  // the windows stayed
    EXPECT_EQ(bytesOf(work.database()), before);
    EXPECT_TRUE(store::listBackups(dir).isEmpty());
    app::destroyWindows();
}

// ---- other programs, the clock and full disks --------------------------------

// Another program on the register (register_holder_helper), running until told to end.
class OtherProgram {
  public:
    explicit OtherProgram(const QStringList& args) {
        p.start(REGISTER_HOLDER_HELPER, args);
        if (!p.waitForStarted()) return;
        while (!out.contains("READY") && p.waitForReadyRead(20000)) out += p.readAllStandardOutput();
    }
    ~OtherProgram() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
    bool ready() const { return out.contains("READY"); }
    // Lets it go on (a holder commits) and waits for its end.
    QString finish() {
        p.write("\n");
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return QString::fromUtf8(out + p.readAllStandardOutput());
    }
    qint64 pid() const { return p.processId(); }
    QProcess p;
    QByteArray out;
};

TEST_F(Backups, ARestoreNeverReplacesTheRegisterUnderAnotherProgram) {
    addEmployer(work.database(), "110000000001", "甲单位");
    const QString backup = store::makeBackup(work.database(), dir, BackupReason::Manual);
    ModalRecorder modal;
    modal.script = [](QWidget*) { return 1; };
    app::createWindows();
    struct Case {
        const char* mode;  // use: our program in a write transaction; open: any program with the file open
    };
    for (const Case c : {Case{"use"}, Case{"open"}}) {
        SCOPED_TRACE(c.mode);
        OtherProgram other({c.mode, work.database()});
        ASSERT_TRUE(other.ready()) << other.p.readAllStandardError().toStdString();
        const QByteArray before = bytesOf(work.database());
        TForm1* main = app::windows()->Form1;
        app::restoreAndRestart(backup);
        // Refused in words that name the other program; nothing replaced or backed up.
        const QString said = dialogs.messages().last();
        EXPECT_TRUE(said.contains(QString("进程 %1").arg(other.pid()))) << said.toStdString();
        EXPECT_TRUE(said.contains("不能恢复") || said.contains("不能替换")) << said.toStdString();
        EXPECT_EQ(app::windows()->Form1, main);
        EXPECT_EQ(bytesOf(work.database()), before);
        EXPECT_EQ(store::listBackups(dir).size(), 1);
        // The other program's commit lands in the register.
        other.finish();
    }
    EXPECT_TRUE(registerRows(work.database()).join('\n').contains("另一程序的单位"));
    app::destroyWindows();
}

// The clock set back a day, or the time zone moved back an hour, after ten
// imports: every import keeps its own backup, the newest stays first, and
// the year of daily backups keeps its newest.
TEST_F(Backups, AClockSetBackNeverCostsTheBackupJustMade) {
    struct Case {
        const char* name;
        qint64 shiftSeconds;
    };
    for (const Case c : {Case{"clock back a day", -86400}, Case{"time zone back an hour", -3600}}) {
        SCOPED_TRACE(c.name);
        QDir(dir).removeRecursively();
        QDateTime t(QDate(2026, 12, 10), QTime(9, 0, 0));
        for (int i = 0; i < 10; ++i) {
            platform::setNow(t.addSecs(60 * i));
            exchange::ImportBackup b(work.database());
            b.finish();
        }
        t = t.addSecs(c.shiftSeconds);
        for (int i = 0; i < 5; ++i) {
            platform::setNow(t.addSecs(60 * i));
            exchange::ImportBackup b(work.database());
            const QString own = b.finish();
            ASSERT_TRUE(QFileInfo::exists(own)) << "import " << i;
            const auto list = store::listBackups(dir);
            EXPECT_EQ(list.first().path, own);
            EXPECT_EQ(list.size(), 10);
        }
    }
    // Daily backups over a year, then a day with the clock a day behind.
    QDir(dir).removeRecursively();
    const QString tiny = work.file("tiny.mdb");
    store::createWorkingDatabase(tiny);
    for (QDate d(2026, 1, 1); d <= QDate(2026, 12, 31); d = d.addDays(1)) {
        platform::setNow(QDateTime(d, QTime(8, 0, 0)));
        store::rotateBackups(dir, store::makeBackup(tiny, dir, BackupReason::Daily));
    }
    platform::setNow(QDateTime(QDate(2026, 12, 30), QTime(8, 0, 0)));
    const QString late = store::makeBackup(tiny, dir, BackupReason::Daily);
    store::rotateBackups(dir, late);
    const auto list = store::listBackups(dir);
    EXPECT_EQ(list.first().path, late);
    EXPECT_EQ(list[1].when.date(), QDate(2026, 12, 31));
}

// One damaged page in the working register: the restore still goes on once
// the operator agrees, keeping a byte copy of the damaged file.
TEST_F(Backups, RestoreOverADamagedRegister) {
    addEmployer(work.database(), "110000000001", "甲单位");
    const QStringList good = registerRows(work.database());
    const QString backup = store::makeBackup(work.database(), dir, BackupReason::Manual);
    addManyEmployers(work.database(), "12", 2000, 6);
    ModalRecorder modal;
    modal.script = logInAsAdmin;
    app::createWindows();
    // A page in the middle of the employers' rows, overwritten.
    QByteArray bytes = bytesOf(work.database());
    const qsizetype page = 4096, at = (bytes.size() / page / 2) * page;
    for (qsizetype i = 0; i < page; ++i) bytes[at + i] = char(0x5a);
    {
        QFile f(work.database());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
    }
    dialogs.answer(false);  // No: nothing changes
    app::restoreAndRestart(backup);
    EXPECT_TRUE(dialogs.texts().last().contains("当前数据库已损坏")) << dialogs.texts().last().toStdString();
    EXPECT_EQ(bytesOf(work.database()), bytes);
    dialogs.answer(true);
    app::restoreAndRestart(backup);
    EXPECT_EQ(dialogs.messages().last(), "数据恢复完毕，程序将在恢复的数据上重新开始");
    EXPECT_EQ(registerRows(work.database()), good);
    const auto list = store::listBackups(dir);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].reason, BackupReason::Damaged);
    EXPECT_EQ(bytesOf(list[0].path), bytes);
    app::TForm_restore restore;
    restore.FormShow();
    EXPECT_EQ(restore.Grid_backups->item(0, 2)->text(), "恢复前（已损坏）");
    app::destroyWindows();
}

// The register of the earlier format is kept as it was before it is upgraded.
TEST_F(Backups, AFormat1RegisterIsBackedUpBeforeItsUpgrade) {
    QFile::remove(work.database());
    copyFixture("format1/Enterprise.mdb", work.path(), "Enterprise.mdb");
    ASSERT_TRUE(app::prepareWorkingDatabase());
    const auto list = store::listBackups(dir);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].reason, BackupReason::Upgrade);
    store::Connection c;
    c.open(list[0].path, store::databasePassword(), store::Connection::Mode::ReadOnly);
    EXPECT_EQ(store::fileFormat(c), 1);
    EXPECT_EQ(registerRows(list[0].path),
              registerRows(copyFixture("format1/Enterprise.mdb", work.path(), "f1.mdb")));
    // All three kinds of letter-case twins were told, and written to the day's log.
    const QString told = dialogs.messages().join('\n');
    EXPECT_TRUE(told.contains("社保登记证号码")) << told.toStdString();
    EXPECT_TRUE(told.contains("公民身份号码")) << told.toStdString();
    QFile log(work.file("orvanta/离休统筹导数日志文件2026-12-10.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QStringDecoder("GB18030").decode(log.readAll());
    EXPECT_TRUE(logged.contains("AB0000000001")) << logged.toStdString();
}

// Only one window per register: a second is told which program has it.
TEST_F(Backups, ASecondWindowOnTheRegisterIsTold) {
    OtherProgram first({"window", work.database()});
    ASSERT_TRUE(first.ready());
    // The first window listens for a second one's call to come forward.
    QLocalServer server;
    QLocalServer::removeServer(app::raiseChannel(work.database()));
    ASSERT_TRUE(server.listen(app::raiseChannel(work.database())));
    dialogs.answer(true);
    EXPECT_FALSE(app::claimRegister(work.database()));
    const QString asked = dialogs.texts().last();
    EXPECT_TRUE(asked.contains(QString("进程 %1").arg(first.pid()))) << asked.toStdString();
    EXPECT_TRUE(server.waitForNewConnection(2000));
    first.finish();
    // Once it has ended, this one gets the register.
    EXPECT_TRUE(app::claimRegister(work.database()));
    app::releaseRegister();
}

// The restore list says which file an import brought in.
TEST_F(Backups, TheImportBackupNamesItsFile) {
    const QString src = localAndForeignEmployer();
    exchange::TransferLog log;
    struct Quiet : exchange::CommandObserver {
        void tableStarted(exchange::Register, int) override {}
        void rowReached(exchange::Register, int) override {}
        void tableFinished(exchange::Register, int) override {}
        void logLines(qsizetype) override {}
        void message(const QString&) override {}
        void checking(const QString&, qint64, qint64) override {}
    } quiet;
    exchange::ExchangeCommands commands(log, quiet);
    ASSERT_EQ(commands.importFile(src, work.database()), exchange::CommandResult::Committed);
    app::TForm_restore restore;
    restore.FormShow();
    ASSERT_EQ(restore.Grid_backups->rowCount(), 1);
    EXPECT_EQ(restore.Grid_backups->item(0, 2)->text(), "导入前：" + src);
}

}  // namespace
