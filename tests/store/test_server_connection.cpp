// The connection to a register on a PostgreSQL server: addresses, refusals
// in the operator's words, values as bound, the key rule of the working
// database, row versions, lock waits and a connection killed mid-transaction.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ServerFixture.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/ErrorText.h"
#include "support/CaseName.h"
#include "support/TestSupport.h"

namespace {

using store::Error;
using store::ServerConnection;

// What a register address becomes, or the words of its refusal.
struct AddressCase {
    const char* name;
    const char* address;
    const char* conninfo;  // empty: refused
    const char* words;     // in the refusal
};
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

const AddressCase kAddresses[] = {
    {"ConnectionString", "postgresql:host=db.example dbname=veyra sslmode=verify-full",
     "host=db.example dbname=veyra sslmode=verify-full", ""},
    {"Service", "postgresql:service=veyra", "service=veyra", ""},
    // A bare word names a service, as the setting's short form.
    {"BareServiceName", "postgresql:veyra", "service=veyra", ""},
    {"Uri", "postgresql://desk@db.example/veyra?sslmode=verify-full",
     "postgresql://desk@db.example/veyra?sslmode=verify-full", ""},
    {"SpacesAround", "  postgresql:service=veyra  ", "service=veyra", ""},
    // Passwords belong in the password or service file.
    {"PasswordKeyword", "postgresql:host=db.example password=secret", "", "不能写密码"},
    {"PasswordInUri", "postgresql://desk:secret@db.example/veyra", "", "不能写密码"},
    {"NothingAfterPrefix", "postgresql:", "", "缺少连接参数"},
    {"Unterminated", "postgresql:host='db.example", "", "无法识别"},
    {"UnknownKeyword", "postgresql:colour=blue", "", "无法识别"},
    {"NotAnAddress", "/home/desk/Enterprise.mdb", "", "不是服务器登记库的地址"},
};

class ServerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddress, BecomesAConnectionStringOrIsRefusedInWords) {
    const AddressCase& c = GetParam();
    if (*c.conninfo) {
        EXPECT_TRUE(store::isServerAddress(c.address));
        EXPECT_EQ(store::serverConninfo(c.address), QString(c.conninfo));
        return;
    }
    try {
        store::serverConninfo(c.address);
        FAIL() << "accepted " << c.address;
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.words))) << e.text().toStdString();
        // A password given by mistake is not repeated on the screen.
        EXPECT_FALSE(e.text().contains("secret")) << e.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerAddress, ::testing::ValuesIn(kAddresses), testing_support::CaseName());

TEST(ServerRegisterSetting, AbsentMeansTheWorkingDatabaseAServerAddressIsTakenAnythingElseRefused) {
    QTemporaryDir dir;
    platform::setSettingsFilePath(dir.filePath("Veyra.ini"));
    struct Restore {
        ~Restore() { platform::setSettingsFilePath(QString()); }
    } restore;
    EXPECT_TRUE(store::serverRegisterSetting().isEmpty());

    ASSERT_TRUE(platform::writeSetting("Register", "postgresql:service=veyra"));
    EXPECT_EQ(store::serverRegisterSetting(), QString("postgresql:service=veyra"));

    for (const char* bad : {"mysql:host=x", "Enterprise.mdb", "postgresql:password=x service=veyra"}) {
        ASSERT_TRUE(platform::writeSetting("Register", bad));
        try {
            store::serverRegisterSetting();
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Error& e) {
            EXPECT_FALSE(e.fromEngine());
            EXPECT_TRUE(e.text().contains("Register") || e.text().contains("密码")) << e.text().toStdString();
        }
    }
}

// A refusal of the server, by SQLSTATE, in the operator's words.
struct WordsCase {
    const char* name;
    const char* state;
    const char* column;
    const char* words;
    bool namesServer;  // the support lines say which server
};
void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

const WordsCase kWords[] = {
    {"UniqueIdCard", "23505", "IDCARD", "已经存在该身份证号码", false},
    {"UniqueSsn", "23505", "SSN", "已经存在该社保登记证号码", false},
    {"NotNull", "23502", "NAME", "“名称”不能为空", false},
    {"Check", "23514", "SUPERIORCORP", "的长度或格式不符合要求", false},
    {"TooLong", "22001", "", "有一项内容的长度或格式不符合要求", false},
    {"BadDate", "22008", "", "有一项内容的长度或格式不符合要求", false},
    {"Rollback", "40000", "", "没有保存", true},
    {"LockWait", "55P03", "", "正被另一个工作站使用", true},
    {"Deadlock", "40P01", "", "冲突", true},
    {"Terminated", "57P01", "", "连接中断", true},
    {"Lost", "08006", "", "连接中断", true},
    {"Unreachable", "08001", "", "无法连接数据库服务器", true},
    {"CommitUnknown", "08007", "", "无法确定这次修改是否已经保存", true},
    {"Denied", "42501", "", "不允许本工作站进行这项操作", true},
    {"DiskFull", "53100", "", "磁盘空间已满", true},
    {"Other", "XX000", "", "数据库操作失败", true},
};

class ServerErrorWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ServerErrorWords, SayWhatHappenedAndWhatToDoThenTheServersText) {
    const WordsCase& c = GetParam();
    const Error e = Error::server(c.state, "the server's own text", "postgresql:service=veyra", c.column);
    const QString text = store::errorText(e);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.words)) || text.contains(QString::fromUtf8(c.words)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("数据库信息：the server's own text")) << text.toStdString();
    EXPECT_EQ(text.contains("数据库服务器：postgresql:service=veyra"), c.namesServer) << text.toStdString();
    EXPECT_FALSE(store::errorLine(e).contains('\r'));
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerErrorWords, ::testing::ValuesIn(kWords), testing_support::CaseName());

class ServerConnectionTest : public ServerTest {};

TEST_F(ServerConnectionTest, ConnectsOrSaysWhyNotInWords) {
    const QString socketless = "postgresql:host=/nonexistent/veyra-socket dbname=veyra user=veyra_test";
    struct Case {
        const char* name;
        QString address;
        const char* words;  // empty: connects
    } cases[] = {
        {"the test database", db.address(), ""},
        {"a server that is not there", socketless, "无法连接数据库服务器"},
        {"a database that is not there",
         testing_support::testClusterConninfo().prepend("postgresql:") + " dbname=no_such_register",
         "无法连接数据库服务器"},
        // veyra_pw must give a password, and none is anywhere.
        {"a role refused without its password", db.address("veyra_pw"), "无法连接数据库服务器"},
    };
    for (const Case& c : cases) {
        ServerConnection conn;
        try {
            conn.connect(c.address);
            EXPECT_STREQ(c.words, "") << c.name << " connected";
            EXPECT_EQ(conn.scalar("SELECT 1").toInt(), 1) << c.name;
        } catch (const Error& e) {
            EXPECT_TRUE(e.fromServer()) << c.name;
            EXPECT_TRUE(store::errorText(e).startsWith(QString::fromUtf8(c.words)))
                << c.name << ": " << store::errorText(e).toStdString();
        }
    }
}

TEST_F(ServerConnectionTest, OpensOnlyARegisterOfAFormatItKnows) {
    ServerConnection c;
    try {
        c.open(db.address());
        FAIL() << "an empty database opened as a register";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("不是Veyra登记库")) << e.text().toStdString();
    }
    createRegister();
    c.open(db.address());
    EXPECT_EQ(c.scalar("SELECT count(*) FROM m_usermanager").toInt(), 1);

    c.execute("UPDATE veyra_meta SET value = ? WHERE key = 'format'",
              {QString::number(store::kServerFormat + 1)});
    ServerConnection later;
    try {
        later.open(db.address());
        FAIL() << "a newer register opened";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("比本程序新")) << e.text().toStdString();
        EXPECT_FALSE(later.isOpen());
    }
}

TEST_F(ServerConnectionTest, ValuesComeBackAsTheyWereBoundNeverSpliced) {
    ServerConnection c;
    c.connect(db.address());
    c.executeScript(
        "CREATE TABLE v (id integer PRIMARY KEY, t text, n bigint, i integer, d double precision, m numeric, "
        "day date)");
    const QString tricky[] = {
        "O'Brien \"x\" -- ; DROP TABLE v; ?",
        "back\\slash\ttab\nline\r\nend",
        "北京市海淀区",
        "𠀋𪚥 outside the BMP",
        "",
        "  spaces kept  ",
        "$1 $$ not a parameter",
    };
    int id = 0;
    for (const QString& t : tricky) {
        c.execute("INSERT INTO v (id, t) VALUES (?, ?)", {++id, t});
        EXPECT_EQ(c.scalar("SELECT t FROM v WHERE id = ?", {id}).toString(), t);
    }
    // Empty text is not null.
    EXPECT_FALSE(c.scalar("SELECT t FROM v WHERE t = ?", {QString()}).isNull());
    c.execute("INSERT INTO v (id) VALUES (?)", {++id});
    EXPECT_TRUE(c.scalar("SELECT t FROM v WHERE id = ?", {id}).isNull());

    c.execute("INSERT INTO v (id, n, i, d, m, day) VALUES (?, ?, ?, ?, ?, ?)",
              {++id, qlonglong(9007199254740993LL), -2147483647 - 1, 0.1, 12.5, QString("2004-02-29")});
    const QList<QVariantList> rows = c.select("SELECT n, i, d, m, day FROM v WHERE id = ?", {id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows[0][0].toLongLong(), 9007199254740993LL);
    EXPECT_EQ(rows[0][1].toLongLong(), -2147483648LL);
    EXPECT_EQ(rows[0][2].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[0][2].toDouble(), 0.1);
    EXPECT_EQ(rows[0][3].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[0][3].toDouble(), 12.5);
    EXPECT_EQ(rows[0][4].toString(), QString("2004-02-29"));

    // A "?" inside quotes stays text; outside it is a parameter.
    EXPECT_EQ(c.scalar("SELECT '?' || ? || \"t\" FROM v WHERE id = 1", {QString("!")}).toString(),
              QString("?!") + tricky[0]);

    // A NUL character would cut the text short: refused, nothing stored.
    try {
        c.execute("INSERT INTO v (id, t) VALUES (?, ?)", {++id, QString("a") + QChar(0) + "b"});
        FAIL() << "a NUL character was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(store::errorText(e).contains("格式不符合要求")) << store::errorText(e).toStdString();
    }
    EXPECT_EQ(c.scalar("SELECT count(*) FROM v WHERE id = ?", {id}).toInt(), 0);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM v").toInt(), int(std::size(tricky)) + 2);
}

TEST_F(ServerConnectionTest, RowsOneAtATimeAndWholeTablesByCopy) {
    ServerConnection c;
    c.connect(db.address());
    c.executeScript("CREATE TABLE r (n integer, t text)");
    int n = 0;
    const qint64 loaded = c.copyIn("r", {"n", "t"}, [&](QVariantList& row) {
        if (n == 5000) return false;
        ++n;
        row << n << (n % 7 == 0 ? QVariant() : QVariant(QString("行\t%1\\\n").arg(n)));
        return true;
    });
    EXPECT_EQ(loaded, 5000);
    int seen = 0;
    c.forEachRow("SELECT n, t FROM r WHERE n > ? ORDER BY n", {0}, [&](const QVariantList& row) {
        ++seen;
        ASSERT_EQ(row[0].toInt(), seen);
        if (seen % 7 == 0)
            EXPECT_TRUE(row[1].isNull());
        else
            EXPECT_EQ(row[1].toString(), QString("行\t%1\\\n").arg(seen));
    });
    EXPECT_EQ(seen, 5000);

    // A reader that stops half-way leaves the connection usable.
    EXPECT_THROW(c.forEachRow("SELECT n FROM r", {},
                              [](const QVariantList& row) {
                                  if (row[0].toInt() == 10) throw Error("enough");
                              }),
                 Error);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM r").toInt(), 5000);

    // A load that fails half-way stores nothing.
    n = 0;
    EXPECT_THROW(c.copyIn("r", {"n", "t"},
                          [&](QVariantList& row) {
                              if (++n == 3000) throw Error("the source failed");
                              row << n << QString("x");
                              return true;
                          }),
                 Error);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM r").toInt(), 5000);
}

// Two spellings of a key, and whether both registers take them as one.
struct KeyCase {
    const char* name;
    const char* table;
    const char* column;
    const char* first;
    const char* second;
    bool same;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const KeyCase kKeys[] = {
    {"IdCardLowerX", "M_PERSON", "IDCARD", "11010519491231002x", "11010519491231002X", true},
    {"SsnLetters", "M_CORPORATION", "SSN", "ab0000000001", "AB0000000001", true},
    {"SsnMixed", "M_CORPORATION", "SSN", "aB0000000001", "Ab0000000001", true},
    // Only ASCII letters fold, as SQLite's NOCASE does.
    {"AccentedLetter", "M_CORPORATION", "SSN", "é00000000001", "É00000000001", false},
    {"SharpS", "M_CORPORATION", "SSN", "ß0000000001", "SS0000000001", false},
    {"DotlessI", "M_CORPORATION", "SSN", "ı00000000001", "I00000000001", false},
    {"FullWidth", "M_CORPORATION", "SSN", "ａ00000000001", "Ａ00000000001", false},
    {"TrailingSpace", "M_PERSON", "IDCARD", "11010519491231002", "11010519491231002 ", false},
    {"Identical", "M_PERSON", "IDCARD", "110105194912310021", "110105194912310021", true},
};

class ServerKeyRule : public ServerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ServerKeyRule, TheServerTakesTwoSpellingsAsOneExactlyWhenTheWorkingDatabaseDoes) {
    const KeyCase& k = GetParam();
    const auto refusedBy = [&](auto& c) {
        const QString sql = QString("INSERT INTO %1 (%2) VALUES (?)").arg(k.table, k.column);
        c.execute(sql, {QString::fromUtf8(k.first)});
        try {
            c.execute(sql, {QString::fromUtf8(k.second)});
            return QString();
        } catch (const Error& e) {
            return store::errorText(e);
        }
    };
    testing_support::WorkDir work;
    store::Connection file;
    file.open(work.database());
    const QString fileRefusal = refusedBy(file);

    createRegister();
    ServerConnection server;
    server.open(db.address());
    const QString serverRefusal = refusedBy(server);

    EXPECT_EQ(!fileRefusal.isEmpty(), k.same) << fileRefusal.toStdString();
    EXPECT_EQ(!serverRefusal.isEmpty(), k.same) << serverRefusal.toStdString();
    // The same first line on both: "已经存在该身份证号码。" and so on.
    EXPECT_EQ(serverRefusal.section('\r', 0, 1), fileRefusal.section('\r', 0, 1));
    // A look-up by the second spelling finds the first row exactly when they are one.
    const QString find = QString("SELECT %2 FROM %1 WHERE %3 = %4")
                             .arg(k.table, k.column, store::serverKey(k.column), store::serverKey("?"));
    const QList<QVariantList> found = server.select(find, {QString::fromUtf8(k.second)});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0][0].toString(), QString::fromUtf8(k.same ? k.first : k.second));
    EXPECT_EQ(server.scalar(QString("SELECT count(*) FROM %1").arg(k.table)).toInt(), k.same ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerKeyRule, ::testing::ValuesIn(kKeys), testing_support::CaseName());

// A value for a column of a given width, and whether both registers take it.
struct WidthCase {
    const char* name;
    const char* column;  // of M_PERSON
    QString value;
    bool fits;
};
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

const WidthCase kWidths[] = {
    {"TwentyChinese", "NAME", QString("张").repeated(20), true},
    {"TwentyOneChinese", "NAME", QString("张").repeated(21), false},
    // A blank over the width is refused too, never cut off.
    {"TrailingBlankOverTheWidth", "NAME", QString("张").repeated(20) + " ", false},
    {"BlanksOnly", "NAME", QString(21, ' '), false},
    // Characters outside the BMP count once, as they are typed.
    {"TwentyOutsideTheBmp", "NAME", QString::fromUtf8("𠀋").repeated(20), true},
    {"TwentyOneOutsideTheBmp", "NAME", QString::fromUtf8("𠀋").repeated(21), false},
    {"IdCardOfNineteen", "IDCARD", "110105194912310021 ", false},
};

class ServerWidthRule : public ServerTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ServerWidthRule, TheServerTakesAValueExactlyWhenTheWorkingDatabaseDoesAndSaysSoInTheSameWords) {
    const WidthCase& w = GetParam();
    const QString sql = QString("INSERT INTO M_PERSON (%1) VALUES (?)").arg(w.column);
    const auto refusal = [&](auto& c) {
        try {
            c.execute(sql, {w.value});
            return QString();
        } catch (const Error& e) {
            return store::errorText(e);
        }
    };
    testing_support::WorkDir work;
    store::Connection file;
    file.open(work.database());
    const QString fileRefusal = refusal(file);
    createRegister();
    ServerConnection server;
    server.open(db.address());
    const QString serverRefusal = refusal(server);
    EXPECT_EQ(fileRefusal.isEmpty(), w.fits) << fileRefusal.toStdString();
    EXPECT_EQ(serverRefusal.isEmpty(), w.fits) << serverRefusal.toStdString();
    EXPECT_EQ(serverRefusal.section('\r', 0, 1), fileRefusal.section('\r', 0, 1));
    if (w.fits) {
        EXPECT_EQ(server.scalar(QString("SELECT %1 FROM m_person").arg(w.column)).toString(), w.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerWidthRule, ::testing::ValuesIn(kWidths), testing_support::CaseName());

TEST_F(ServerConnectionTest, EveryUpdateRaisesTheRowVersionSoAStaleSaveChangesNothing) {
    createRegister();
    ServerConnection a, b;
    a.open(db.address());
    b.open(db.address());
    a.execute("INSERT INTO m_person (idcard, name) VALUES (?, ?)",
              {QString("110105194912310021"), QString("甲")});
    const QList<QVariantList> loaded =
        a.select("SELECT psnsn, row_version FROM m_person WHERE idcard = ?", {QString("110105194912310021")});
    ASSERT_EQ(loaded.size(), 1);
    const QVariant psnsn = loaded[0][0], version = loaded[0][1];
    EXPECT_EQ(version.toLongLong(), 1);

    // Another desk changes the person, even setting the version back itself.
    EXPECT_EQ(
        b.execute("UPDATE m_person SET name = ?, row_version = 1 WHERE psnsn = ?", {QString("乙"), psnsn}),
        1);
    EXPECT_EQ(b.scalar("SELECT row_version FROM m_person WHERE psnsn = ?", {psnsn}).toLongLong(), 2);

    // This desk's save of what it loaded finds no row of that version.
    EXPECT_EQ(a.execute("UPDATE m_person SET name = ? WHERE psnsn = ? AND row_version = ?",
                        {QString("丙"), psnsn, version}),
              0);
    EXPECT_EQ(a.scalar("SELECT name FROM m_person WHERE psnsn = ?", {psnsn}).toString(), QString("乙"));
    // Every register table carries one.
    for (const store::ServerTable& t : store::serverTables()) {
        if (!t.isRegister) continue;
        EXPECT_EQ(a.scalar("SELECT count(*) FROM information_schema.columns WHERE table_name = ? AND "
                           "column_name = 'row_version'",
                           {store::serverIdentifier(t.name)})
                      .toInt(),
                  1)
            << t.name.toStdString();
    }
}

TEST_F(ServerConnectionTest, ALockHeldByAnotherDeskEndsInAWaitTimeoutInWords) {
    createRegister();
    ServerConnection a, b;
    a.open(db.address());
    b.open(db.address());
    a.execute("INSERT INTO m_corporation (ssn, name) VALUES (?, ?)",
              {QString("ab0000000001"), QString("甲")});
    store::ServerTransaction holding(a);
    a.select("SELECT * FROM m_corporation FOR UPDATE");
    b.execute("SET lock_timeout = '200ms'");
    try {
        b.execute("UPDATE m_corporation SET name = ?", {QString("乙")});
        FAIL() << "the update did not wait for the lock";
    } catch (const Error& e) {
        EXPECT_EQ(e.sqlState(), QString("55P03"));
        EXPECT_TRUE(store::errorText(e).startsWith("要修改的记录正被另一个工作站使用"))
            << store::errorText(e).toStdString();
    }
    holding.rollback();
    EXPECT_EQ(b.execute("UPDATE m_corporation SET name = ?", {QString("乙")}), 1);
}

TEST_F(ServerConnectionTest, AConnectionKilledInATransactionStoresNothingAndTheNextStatementConnectsAgain) {
    createRegister();
    for (const bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "killed before the commit" : "killed before a statement");
        ServerConnection desk, admin;
        desk.open(db.address());
        admin.connect(db.address());
        QString shown;
        try {
            store::ServerTransaction t(desk);
            for (int i = 1; i <= 3; ++i)
                desk.execute("INSERT INTO m_person (idcard, name) VALUES (?, ?)",
                             {QString("11010519491231%1").arg(i, 4, 10, QChar('0')), QString("半")});
            EXPECT_TRUE(admin.scalar("SELECT pg_terminate_backend(?)", {desk.backendPid()}).toBool());
            if (!atCommit)
                desk.execute("INSERT INTO m_person (idcard, name) VALUES (?, ?)",
                             {QString("110105194912319999"), QString("半")});
            t.commit();
            ADD_FAILURE() << "the transaction went on after its connection was killed";
        } catch (const Error& e) {
            shown = store::errorText(e);
        }
        EXPECT_TRUE(shown.startsWith("与数据库服务器的连接中断")) << shown.toStdString();
        EXPECT_FALSE(desk.inTransaction());
        EXPECT_EQ(admin.scalar("SELECT count(*) FROM m_person").toInt(), 0);
        // The window is usable again: the next statement has a new connection.
        desk.execute("INSERT INTO m_person (idcard, name) VALUES (?, ?)",
                     {QString("110105194912310021"), QString("整")});
        EXPECT_EQ(admin.scalar("SELECT count(*) FROM m_person").toInt(), 1);
        admin.execute("DELETE FROM m_person");
    }
}

}  // namespace
