// Submission files into a shared register on the test cluster: the same
// rows and the same log, byte for byte, as an import into a working
// database holding the same register; all or nothing when it fails or its
// connection is cut.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ExchangeFixture.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/Paths.h"
#include "exchange/TransferLog.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/ServerConnection.h"
#include "store/ServerMigration.h"
#include "store/ServerRegister.h"
#include "support/ServerTestSupport.h"
#include "support/WorkDir.h"

using namespace fixtures;

namespace {

class Observer : public exchange::CommandObserver {
  public:
    void tableStarted(exchange::Register, int) override {}
    void rowReached(exchange::Register t, int row) override {
        if (onRow) onRow(t, row);
    }
    void tableFinished(exchange::Register, int) override {}
    void logLines(qsizetype) override {}
    void message(const QString& text) override { messages.append(text); }
    void checking(const QString&, qint64, qint64) override {}
    std::function<void(exchange::Register, int)> onRow;
    QStringList messages;
};

class ServerImport : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!db.ok()) GTEST_FAIL() << db.error().toStdString();
        // The register both kinds hold: an employer with a person and its
        // institution row, and a gap in the serials.
        store::Connection c;
        c.open(work.database());
        addEmployer(c, "110000000001", "本地单位");
        addEmployer(c, "110000000002", "删去的单位");
        c.execute("DELETE FROM M_CORPORATION WHERE SSN = '110000000002'");
        addPerson(c, "110000000001", "11010519491231002X", "本地人员");
        addInstitution(c, "11010519491231002X", "0001");
        store::migrateToServer(c, db.address());
    }

    // A file from another site: new employers and persons, rows the register
    // holds in other letter case, rows repeated in the file.
    QString submission(bool withOrphan = false) {
        const QString src = work.file(QString("site%1.mdb").arg(++sites));
        store::createWorkingDatabase(src);
        store::Connection c;
        c.open(src);
        addEmployer(c, "220000000001", "外地单位");
        addEmployer(c, "110000000001", "重复的单位");
        addPerson(c, "220000000001", "220105194912310011", "外地人员");
        addPerson(c, "220000000001", "11010519491231002x", "重复的人员");
        addPerson(c, "110000000001", "110105195001010012", "本地单位的新人员");
        addInstitution(c, "220105194912310011", "0002");
        addInstitution(c, "11010519491231002x", "0003");
        c.close();
        const QString file = work.file(QString("sub%1.mdb").arg(sites));
        exportTo(src, file);
        if (withOrphan) {
            // Written after the export, as a file of an earlier build without a checksum.
            store::Connection f;
            f.open(file);
            f.execute("DELETE FROM veyra_meta WHERE key LIKE 'rows_checksum%'");
            f.execute("INSERT INTO M_PERSON (CORPSN, IDCARD, NAME, SSN) VALUES (NULL, ?, ?, ?)",
                      {QString("330105194912310013"), QString("无单位"), QString("990000000009")});
        }
        return file;
    }

    // One import command: its log lines, and the day's log file it wrote
    // (which is then removed).
    QByteArray import(const QString& file, bool toServer, exchange::CommandResult* result,
                      const std::function<void(exchange::Register, int)>& onRow = {}) {
        exchange::TransferLog log;
        Observer observer;
        observer.onRow = onRow;
        exchange::ExchangeCommands commands(log, observer);
        *result = toServer ? commands.importIntoServer(file, db.address())
                           : commands.importFile(file, work.database());
        error = commands.errorText();
        lines = log.all();
        commands.closeConnections();
        QFile f(exchange::transferLogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(exchange::transferLogPath());
        return bytes;
    }

    // The register on the server, as a working database's rows.
    QStringList serverRows() {
        const QString back = work.file(QString("back%1.mdb").arg(++copies));
        store::migrateFromServer(db.address(), back);
        return dump(back);
    }

    testing_support::WorkDir work;
    testing_support::ServerDatabase db;
    QString error;
    QStringList lines;
    int copies = 0;
    int sites = 0;
};

TEST_F(ServerImport, GivesTheRowsAndTheLogOfAnImportIntoAWorkingDatabase) {
    const QString file = submission();
    exchange::CommandResult fileResult, serverResult;
    const QByteArray fileLog = import(file, false, &fileResult);
    ASSERT_EQ(fileResult, exchange::CommandResult::Committed) << error.toStdString();
    const QStringList fileLines = lines;
    const QByteArray serverLog = import(file, true, &serverResult);
    ASSERT_EQ(serverResult, exchange::CommandResult::Committed) << error.toStdString();
    EXPECT_EQ(lines, fileLines);
    EXPECT_EQ(serverLog, fileLog);
    EXPECT_TRUE(fileLog.contains(
        exchange::EncodedLines::encode("本条企业信息重复，其社保登记证号码为：110000000001")));
    EXPECT_EQ(serverRows(), dump(work.database()));

    // The same file again: every row a duplicate, on both.
    const QByteArray fileAgain = import(file, false, &fileResult);
    const QByteArray serverAgain = import(file, true, &serverResult);
    EXPECT_EQ(serverAgain, fileAgain);
    EXPECT_EQ(serverRows(), dump(work.database()));

    // A check says what an import would, and changes nothing.
    exchange::TransferLog log;
    Observer observer;
    exchange::ExchangeCommands commands(log, observer);
    const QString other = work.file("other.mdb");
    {
        const QString src = work.file("other-site.mdb");
        store::createWorkingDatabase(src);
        store::Connection c;
        c.open(src);
        addEmployer(c, "440000000001", "新单位");
        c.close();
        exportTo(src, other);
    }
    ASSERT_EQ(commands.importIntoServer(other, db.address(), true), exchange::CommandResult::Committed);
    EXPECT_EQ(commands.counts().employers, 1);
    EXPECT_EQ(commands.counts().employersSkipped, 0);
    EXPECT_EQ(serverRows(), dump(work.database()));
}

// A person whose employer the register lacks fails the whole file, with the
// same words and log on both; nothing of it stays on the server.
TEST_F(ServerImport, AFailedOrCutOffImportLeavesTheRegisterAsItWas) {
    const QStringList before = serverRows();
    const QString orphan = submission(true);
    exchange::CommandResult fileResult, serverResult;
    const QByteArray fileLog = import(orphan, false, &fileResult);
    const QString fileError = error;
    const QStringList fileLines = lines;
    const QByteArray serverLog = import(orphan, true, &serverResult);
    EXPECT_EQ(lines, fileLines);
    EXPECT_TRUE(lines.join('\n').contains("出错原因：")) << lines.join('\n').toStdString();
    EXPECT_EQ(fileResult, exchange::CommandResult::RolledBack);
    EXPECT_EQ(serverResult, exchange::CommandResult::RolledBack);
    EXPECT_EQ(error, fileError);
    EXPECT_TRUE(error.contains("本地库中没有社保登记证号码为“990000000009”的单位")) << error.toStdString();
    EXPECT_EQ(serverLog, fileLog);
    EXPECT_EQ(serverRows(), before);

    // The server ends the import's session while the persons go in.
    store::ServerConnection admin;
    admin.connect(db.address());
    bool killed = false;
    const QByteArray cutLog = import(submission(), true, &serverResult, [&](exchange::Register t, int row) {
        if (t != exchange::Register::Persons || row != 2 || killed) return;
        killed = true;
        admin.execute(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND pid <> "
            "pg_backend_pid()",
            {db.name()});
    });
    EXPECT_TRUE(killed);
    EXPECT_EQ(serverResult, exchange::CommandResult::RolledBack);
    EXPECT_TRUE(error.contains("连接中断")) << error.toStdString();
    EXPECT_EQ(serverRows(), before);
}

// veyra-transfer into the server register: named, or by the Register
// setting; a check first, then the import, with the statistics it prints
// for a working database.
TEST_F(ServerImport, TheCommandLineImportsIntoTheRegisterTheSettingNames) {
    const QString file = submission();
    const auto run = [&](const QStringList& args, QString* out, QString* err) {
        const QString config = work.file("config/Veyra");
        QDir().mkpath(config);
        QFile::remove(config + "/Veyra.ini");
        QFile::copy(platform::settingsFilePath(), config + "/Veyra.ini");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", work.file("config"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(VEYRA_TRANSFER_PROGRAM, args);
        p.waitForFinished(120000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    const QStringList before = serverRows();
    QString out, err;
    ASSERT_EQ(run({"check", file, "--into", db.address()}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("可以导入；单位信息 2 条，个人信息 3 条，定点医疗机构信息 2 条"))
        << out.toStdString();
    EXPECT_EQ(serverRows(), before);

    ASSERT_TRUE(platform::writeSetting("Register", db.address()));
    ASSERT_EQ(run({"import", file}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("成功 ：1 条")) << out.toStdString();
    EXPECT_NE(serverRows(), before);
    // The working database in the directory is not touched.
    store::Connection c;
    c.open(work.database());
    EXPECT_EQ(c.scalar("SELECT count(*) FROM M_CORPORATION").toInt(), 1);
}

}  // namespace
