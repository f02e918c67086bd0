// Backups of the working database as files: made while another connection
// writes, rotated over a simulated year, refused when damaged or foreign,
// named and numbered whatever the clock or another program does.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "store/Format.h"
#include "support/BackupFixture.h"
#include "support/MountSupport.h"
#include "support/WorkDir.h"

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
    WorkDir work;
    QString dir;
};

TEST_F(Backups, DefaultDirectoryNamesAndAVerifiedCopyMadeWhileAConnectionWrites) {
    EXPECT_EQ(dir, work.file("orvanta/备份"));
    addEmployer(work.database(), "110000000001", "甲单位");
    // A connection in the middle of a write transaction: the backup holds
    // the committed register only.
    store::Connection writer;
    writer.open(work.database());
    const QStringList committed = registerRows(work.database());
    writer.beginTransaction();
    writer.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES ('110000000002', '未提交')");
    const QString path = store::makeBackup(work.database(), dir, BackupReason::Daily);
    writer.rollback();
    EXPECT_EQ(QFileInfo(path).fileName().toStdString(), "Enterprise-2026-12-10-093000-N000001-daily.mdb");
    EXPECT_EQ(registerRows(path), committed);
    EXPECT_NO_THROW(store::verifyBackup(path));
    // Later ones in the same second are numbered on, and listed as the newer.
    const QString again = store::makeBackup(work.database(), dir, BackupReason::Manual);
    EXPECT_EQ(QFileInfo(again).fileName().toStdString(), "Enterprise-2026-12-10-093000-N000002-manual.mdb");
    const QString third = store::makeBackup(work.database(), dir, BackupReason::Daily);
    EXPECT_EQ(QFileInfo(third).fileName().toStdString(), "Enterprise-2026-12-10-093000-N000003-daily.mdb");
    const auto list = store::listBackups(dir, true);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].path, third);
    EXPECT_EQ(list[1].path, again);
    EXPECT_EQ(list[0].employers, 1);
    EXPECT_EQ(list[0].persons, 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);  // nothing half-made beside them
    // BackupDir in the settings moves them.
    platform::writeSetting("BackupDir", work.file("elsewhere"));
    EXPECT_EQ(store::backupDirectory(), work.file("elsewhere"));
}

TEST_F(Backups, RotationOverAYearKeepsDaysWeeksMonthsAndImports) {
    // A small file keeps a year of daily backups quick.
    const QString source = work.templateFile();
    const QString tiny = work.file("tiny.mdb");
    store::createWorkingDatabase(tiny);
    const QDate first(2026, 1, 1);
    for (QDate d = first; d <= QDate(2026, 12, 31); d = d.addDays(1)) {
        platform::setNow(QDateTime(d, QTime(8, 0, 0)));
        store::makeBackup(tiny, dir, BackupReason::Daily);
        if (d.day() % 3 == 0) {  // imports on some days, two on the 15th
            platform::setNow(QDateTime(d, QTime(14, 0, 0)));
            store::makeBackup(tiny, dir, BackupReason::Import);
            if (d.day() == 15) {
                platform::setNow(QDateTime(d, QTime(15, 0, 0)));
                store::makeBackup(tiny, dir, BackupReason::Import);
            }
        }
        store::rotateBackups(dir);
    }
    (void)source;
    QStringList daily, imports;
    for (const auto& b : store::listBackups(dir)) {
        const QString day = b.when.date().toString("yyyy-MM-dd");
        (b.reason == BackupReason::Daily ? daily : imports).append(day);
    }
    // 7 last days; the newest of each of the last 4 ISO weeks (weeks 53, 52,
    // 51, 50 end on 31, 27, 20, 13 December); the newest of each of 12 months.
    EXPECT_EQ(daily, QStringList({"2026-12-31", "2026-12-30", "2026-12-29", "2026-12-28", "2026-12-27",
                                  "2026-12-26", "2026-12-25", "2026-12-20", "2026-12-13", "2026-11-30",
                                  "2026-10-31", "2026-09-30", "2026-08-31", "2026-07-31", "2026-06-30",
                                  "2026-05-31", "2026-04-30", "2026-03-31", "2026-02-28", "2026-01-31"}));
    EXPECT_EQ(imports.size(), 10);
    EXPECT_EQ(imports.first().toStdString(), "2026-12-30");
    EXPECT_EQ(imports.last().toStdString(), "2026-12-06");
}

TEST_F(Backups, TheNewestIsNeverRemovedAndOtherKindsStay) {
    for (int i = 0; i < 12; ++i) {
        platform::setNow(QDateTime(QDate(2026, 12, 10), QTime(10, i, 0)));
        store::makeBackup(work.database(), dir, BackupReason::Import);
    }
    platform::setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0, 0)));
    const QString manual = store::makeBackup(work.database(), dir, BackupReason::Manual);
    const QStringList removed = store::rotateBackups(dir);
    EXPECT_EQ(removed.size(), 2);
    // The newest is the one made last, although the clock said an earlier day.
    const QStringList left = backupFileNames(store::listBackups(dir));
    EXPECT_EQ(left.first(), QFileInfo(manual).fileName());
    EXPECT_EQ(left[1], "Enterprise-2026-12-10-101100-N000012-import.mdb");
}

// Files that cannot serve as the working database: each refused with its
// own reason.
TEST_F(Backups, DamagedOrForeignBackupsAreRefused) {
    const QString good = store::makeBackup(work.database(), dir, BackupReason::Manual);
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* message;
    } cases[] = {
        {"text file",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(5000, 'x'));
         },
         "不是数据库文件"},
        {"foreign database",
         [](const QString& p) {
             QFile::remove(p);
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             sqlite3_exec(db, "CREATE TABLE t (a);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "不是本系统的数据库文件"},
        {"other password",
         [](const QString& p) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             sqlite3_exec(db, "UPDATE veyra_meta SET value = 'ab' WHERE key = 'password_verifier';", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         },
         "数据库密码不符"},
        {"newer format",
         [](const QString& p) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             sqlite3_exec(db, "UPDATE veyra_meta SET value = '99' WHERE key = 'format';", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         "较新版本"},
        {"damaged pages",
         [](const QString& p) {
             // Every b-tree page's header after the first page.
             QByteArray b = bytesOf(p);
             const int pageSize = (uchar(b[16]) << 8) | uchar(b[17]);
             for (int page = 1; (page + 1) * pageSize <= b.size(); ++page)
                 for (int i = 0; i < 8; ++i) b[page * pageSize + i] = char(0xA5);
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(b);
         },
         "已损坏"},
        {"cut short",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.resize(f.size() / 2);
         },
         "已损坏"},
        {"a generated column",
         [](const QString& p) {
             runScript(
                 p,
                 "ALTER TABLE M_CORPORATION ADD COLUMN slow TEXT GENERATED ALWAYS AS (printf('%.*c', 999999, "
                 "'x'))");
         },
         "生成列"},
        {"an expression index",
         [](const QString& p) { runScript(p, "CREATE INDEX slow ON M_PERSON (instr(NAME, 'x'))"); },
         "表达式索引"},
        {"a partial index",
         [](const QString& p) { runScript(p, "CREATE INDEX part ON M_PERSON (NAME) WHERE NAME > ''"); },
         "带条件的索引"},
        {"a view of its own",
         [](const QString& p) {
             runScript(
                 p,
                 "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE VIEW person_print AS "
                 "SELECT "
                 "1' WHERE name = 'person_print'");
         },
         "视图"},
        {"a table of its own", [](const QString& p) { runScript(p, "CREATE TABLE extra (a)"); },
         "本系统没有的表"},
        {"a virtual table", [](const QString& p) { runScript(p, "CREATE VIRTUAL TABLE v USING fts4(a)"); },
         "虚拟表"},
        {"a trigger of its own",
         [](const QString& p) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             sqlite3_exec(db,
                          "CREATE TRIGGER t AFTER INSERT ON M_PERSON BEGIN DELETE FROM M_CORPORATION; END;",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "触发器"},
        {"a submission file",
         [](const QString& p) {
             QFile::remove(p);
             store::createTemplateDatabase(p);
         },
         "不是完整的工作数据库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = work.file(QString("bad-%1.mdb").arg(c.name));
        QFile::copy(good, path);
        c.spoil(path);
        try {
            store::verifyBackup(path);
            ADD_FAILURE() << "accepted";
        } catch (const store::Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
}

// A working database made by the earlier release serves as a backup (it is
// brought to the current format when restored).
TEST_F(Backups, AWorkingDatabaseOfTheEarlierFormatIsAccepted) {
    const QString old = copyFixture("format1/Enterprise.mdb", work.path(), "old.mdb");
    EXPECT_NO_THROW(store::verifyBackup(old));
}

// A backup process killed part-way leaves the working database as it was,
// no backup under a final name, and its half-made file goes at the next rotation.
TEST_F(Backups, KilledBackupLeavesTheWorkingDatabaseUnchanged) {
    addManyEmployers(work.database(), "11", 3000, 8);
    const QByteArray before = bytesOf(work.database());
    QProcess helper;
    helper.start(BACKUP_KILL_HELPER, {work.database(), dir});
    ASSERT_TRUE(helper.waitForStarted());
    QByteArray out;
    while (!out.contains("PAUSED") && helper.waitForReadyRead(60000)) out += helper.readAllStandardOutput();
    ASSERT_TRUE(out.contains("PAUSED")) << helper.readAllStandardError().toStdString();
    helper.kill();
    helper.waitForFinished();
    EXPECT_EQ(bytesOf(work.database()), before);
    EXPECT_TRUE(store::listBackups(dir).isEmpty());
    EXPECT_EQ(QDir(dir).entryList({".*.part"}, QDir::Files | QDir::Hidden).size(), 1);
    store::makeBackup(work.database(), dir, BackupReason::Daily);
    store::rotateBackups(dir);
    EXPECT_TRUE(QDir(dir).entryList({".*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(store::listBackups(dir).size(), 1);
}

// A check given up (the program ends while it runs) leaves no file behind.
TEST_F(Backups, CancelledCheckLeavesNothing) {
    store::BackupJob job(work.database(), dir, BackupReason::Daily);
    while (!job.step(64)) {
    }
    job.cancel();
    EXPECT_THROW(job.finish(), store::Error);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The restored file is written beside the working one and renamed over it,
// never while a connection is open on it.
TEST_F(Backups, ReplacingTheWorkingFileNeedsItClosedAndRenamesAWholeCopy) {
    const QString backup = store::makeBackup(work.database(), dir, BackupReason::Manual);
    addEmployer(work.database(), "110000000002", "乙单位");
    const QByteArray changed = bytesOf(work.database());
    {
        store::Connection open;
        open.open(work.database());
        try {
            store::replaceDatabaseFile(backup, work.database());
            ADD_FAILURE() << "replaced under an open connection";
        } catch (const store::Error& e) {
            EXPECT_TRUE(e.text().contains("仍在使用中")) << e.text().toStdString();
        }
        EXPECT_EQ(bytesOf(work.database()), changed);
    }
    const auto inode = [](const QString& p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st.st_ino;
    };
    const auto before = inode(work.database());
    store::replaceDatabaseFile(backup, work.database());
    EXPECT_EQ(bytesOf(work.database()), bytesOf(backup));
    EXPECT_NE(inode(work.database()), before);  // a new file, not the old one overwritten
    EXPECT_EQ(QDir(work.path()).entryList({".*.restore"}, QDir::Files | QDir::Hidden), QStringList());
}

// Backups made at the same moment by two programs and this one: three names,
// three whole files, each with its own number.
TEST_F(Backups, BackupsMadeAtOnceByTwoProgramsAreAllKept) {
    platform::setNow(QDateTime());
    addEmployer(work.database(), "110000000001", "甲单位");
    QProcess a, b;
    a.start(REGISTER_HOLDER_HELPER, {"backup", work.database(), dir});
    b.start(REGISTER_HOLDER_HELPER, {"backup", work.database(), dir});
    const QString own = store::makeBackup(work.database(), dir, BackupReason::Daily);
    // A program that ended meanwhile counts as finished (waitForFinished says false then).
    const auto ended = [](QProcess& p) {
        return p.state() == QProcess::NotRunning || p.waitForFinished(120000);
    };
    ASSERT_TRUE(ended(a) && ended(b))
        << a.readAllStandardError().toStdString() << b.readAllStandardError().toStdString();
    ASSERT_EQ(a.exitCode() + b.exitCode(), 0)
        << a.readAllStandardError().toStdString() << b.readAllStandardError().toStdString();
    const QStringList made{own, QString::fromLocal8Bit(a.readAllStandardOutput()).trimmed(),
                           QString::fromLocal8Bit(b.readAllStandardOutput()).trimmed()};
    const auto list = store::listBackups(dir);
    ASSERT_EQ(list.size(), 3) << backupFileNames(list).join(' ').toStdString();
    QSet<qint64> numbers;
    for (const store::BackupInfo& info : list) {
        EXPECT_TRUE(made.contains(info.path)) << info.path.toStdString();
        EXPECT_NO_THROW(store::verifyBackup(info.path));
        numbers.insert(info.order);
    }
    EXPECT_EQ(numbers.size(), 3);
}

// A backup is named for the moment its copy was complete, which is the
// register it holds, and numbered after every backup before it.
TEST_F(Backups, ABackupIsNamedWhenItsCopyIsComplete) {
    store::BackupJob job(work.database(), dir, BackupReason::Daily);
    while (!job.step(1)) {
    }
    platform::setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 34, 5)));
    const QString path = job.finish();
    EXPECT_EQ(QFileInfo(path).fileName().toStdString(), "Enterprise-2026-12-10-093405-N000001-daily.mdb");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

// A backup directory on a full disk: every kind of backup says so, and where.
TEST_F(Backups, AFullBackupDiskIsNamed) {
    const QString small = work.file("small");
    TmpfsMount mount(small, 96 * 1024);
    if (!mount.ok()) GTEST_SKIP() << "no tmpfs here";
    addManyEmployers(work.database(), "13", 3000, 6);
    for (BackupReason r : {BackupReason::Daily, BackupReason::Import, BackupReason::Manual}) {
        try {
            store::makeBackup(work.database(), small, r);
            ADD_FAILURE() << "a backup fitted";
        } catch (const store::Error& e) {
            EXPECT_TRUE(e.text().contains("磁盘已满")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(small)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("not an error")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
