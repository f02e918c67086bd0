/*
 * Builds new SQLite database files and finds the data directory whose SQL scripts and code-table
 * CSV files define them. A working database gets the register tables, code tables, views and a
 * first operator; a template gets the register tables only. build() keeps a fixed order: create
 * the file exclusively, set the journal mode, open a transaction, create the schema, fill it,
 * stamp the metadata, then commit. Any failure closes the connection and deletes the half-made
 * file before rethrowing. The working database path lives in one function-local static, which
 * setWorkingDatabasePath() replaces and workingDatabasePath() reads.
 */
#include "store/DatabaseFactory.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "store/Connection.h"
#include "store/Csv.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Statement.h"

namespace store {

QString workingDatabaseFileName() {
    return QStringLiteral("Enterprise.mdb");
}
QString templateDatabaseFileName() {
    return QStringLiteral("structure.mdb");
}
// The first operator that build() inserts into a new working database when no fill is given.
QString defaultOperatorId() {
    return QStringLiteral("admin");
}
QString defaultOperatorPassword() {
    return QStringLiteral("123456");
}
QString defaultOperatorName() {
    return QStringLiteral("系统管理员");
}
QString defaultOperatorDuty() {
    return QStringLiteral("管理员");
}

namespace {
// Empty until setWorkingDatabasePath() is called, and workingDatabasePath() falls back to the
// current directory while it is empty.
QString& workingPath() {
    static QString p;
    return p;
}

// Creates a new file; the handle is owned by the returned connection.
void createFile(Connection& c, const QString& path) {
    // The existence check throws before anything is created, so the error names the file and no
    // folder is made for it.
    if (QFileInfo::exists(path)) throw Error(QString("文件“%1”已存在，不会覆盖").arg(path));
    // Missing parent folders are made first so that sqlite3_open_v2 can create the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when the open fails, and its message is more
        // specific; with no handle the generic text for the code is used. sqlite3_close does
        // nothing with a null pointer.
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(QString("无法创建数据库文件“%1”: %2").arg(path, msg));
    }
    // The connection records the absolute path, whatever relative path was given.
    c.adopt(db, QFileInfo(path).absoluteFilePath());
}

// Writes the metadata every new file carries: the application id in the header, a random 16-byte
// salt stored as 32 hex characters, a verifier from that salt and databasePassword(), and the
// format number that fileFormat() reads back. It must run after createSchema(), which creates
// veyra_meta.
void stamp(Connection& c) {
    c.executeScript(QString("PRAGMA application_id = %1;").arg(kApplicationId));
    QByteArray salt(16, 0);
    // Each byte is drawn from the system generator over 0..255, so two new files almost surely get
    // different salts.
    for (char& ch : salt) ch = char(QRandomGenerator::system()->bounded(256));
    const QByteArray saltHex = salt.toHex();
    c.execute("INSERT INTO veyra_meta (key, value) VALUES ('password_salt', ?)",
              {QString::fromLatin1(saltHex)});
    c.execute("INSERT INTO veyra_meta (key, value) VALUES ('password_verifier', ?)",
              {QString::fromLatin1(passwordVerifier(saltHex, databasePassword()))});
    c.execute("INSERT INTO veyra_meta (key, value) VALUES ('format', ?)", {QString::number(kCurrentFormat)});
}

// Inserts each CSV's rows into the table it names. One prepared statement per table is reused for
// every row, its column list comes from the header, and every value is bound as text.
void loadCodeTables(Connection& c, const QString& dir) {
    for (const CodeTableCsv& table : codeTableFiles(dir)) {
        QStringList cols, marks;
        for (const QString& h : table.columns) {
            cols.append(quoteIdentifier(h));
            marks.append("?");
        }
        Statement st(c.handle(), "INSERT INTO " + quoteIdentifier(table.table) + " (" + cols.join(", ") +
                                     ") VALUES (" + marks.join(", ") + ")");
        for (const QStringList& row : table.rows) {
            QVariantList params;
            for (const QString& v : row) params.append(v);
            st.exec(params);
        }
    }
}

// The fill runs inside the file's first transaction; without one a working
// database gets the code tables of the data files and the first operator.
void build(const QString& path, bool working, const std::function<void(Connection&)>& fill = {}) {
    // Used only for the code tables; createSchema() resolves the directory again by itself.
    const QString dir = dataDirectory();
    Connection c;
    createFile(c, path);
    try {
        // The file keeps a rollback journal (never WAL): it is one
        // self-contained file that can be copied as it stands.
        c.executeScript("PRAGMA journal_mode = DELETE;");
        // Schema, fill and stamp commit together; an exception leaves the transaction uncommitted
        // before the catch deletes the file.
        Transaction t(c);
        createSchema(c, working);
        if (fill) {
            fill(c);
        } else if (working) {
            loadCodeTables(c, dir);
            c.execute("INSERT INTO M_UserManager (USER_ID, USER_NAME, PASSWORD, duty) VALUES (?, ?, ?, ?)",
                      {defaultOperatorId(), defaultOperatorName(), defaultOperatorPassword(),
                       defaultOperatorDuty()});
        }
        // Stamping last keeps the meta rows out of the fill's reach: veyra_meta's key is a primary
        // key, so these INSERTs fail if a fill has already written the same keys.
        stamp(c);
        t.commit();
    } catch (...) {
        // The connection is closed before the file is removed, and the first exception is then
        // rethrown unchanged.
        c.close();
        QFile::remove(path);
        throw;
    }
    c.close();
}
}  // namespace

// Reads the whole file as UTF-8; a file that cannot be opened throws an Error naming the path and
// Qt's reason.
QString readDataFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QString("无法读取数据文件“%1”: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// The *.csv files under codes are taken in name order, so tables load in a fixed sequence; a file
// whose parse gives no columns is skipped.
QList<CodeTableCsv> codeTableFiles(const QString& dir) {
    const QDir codes(dir + "/codes");
    QList<CodeTableCsv> out;
    for (const QString& file : codes.entryList({"*.csv"}, QDir::Files, QDir::Name)) {
        CodeTableCsv table = parseCodeTableCsv(file, readDataFile(codes.filePath(file)));
        if (!table.columns.isEmpty()) out.append(std::move(table));
    }
    return out;
}

// Both kinds get veyra_meta, which stamp() and the format code rely on.
void createSchema(Connection& c, bool working) {
    const QString dir = dataDirectory();
    c.executeScript(readDataFile(dir + "/schema_register.sql"));
    if (working) {
        c.executeScript(readDataFile(dir + "/schema_codes.sql"));
        c.executeScript(readDataFile(dir + "/views.sql"));
    }
    c.executeScript("CREATE TABLE veyra_meta (key TEXT PRIMARY KEY, value TEXT);");
}

// VEYRA_DATA_DIR wins outright, without a check of its contents. Otherwise the first candidate
// that holds schema_register.sql is used: ../share/veyra beside the executable, tried only when a
// QCoreApplication exists, then the source and install paths. If none has the file, the install
// path is returned anyway, and readDataFile() reports the missing file.
QString dataDirectory() {
    const QString env = qEnvironmentVariable("VEYRA_DATA_DIR");
    if (!env.isEmpty()) return env;
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + "/../share/veyra";
    candidates << QStringLiteral(VEYRA_SOURCE_DATA_DIR) << QStringLiteral(VEYRA_INSTALL_DATA_DIR);
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + "/schema_register.sql")) return QDir(c).absolutePath();
    return QStringLiteral(VEYRA_INSTALL_DATA_DIR);
}

void createWorkingDatabase(const QString& path) {
    build(path, true);
}

void createWorkingDatabase(const QString& path, const std::function<void(Connection&)>& fill) {
    build(path, true, fill);
}

void createTemplateDatabase(const QString& path) {
    build(path, false);
}

// Both names are checked before either file is built, so an existing template stops the call
// before a working database is made.
void createWorkingDirectory(const QString& dir) {
    const QString work = QDir(dir).filePath(workingDatabaseFileName());
    const QString tmpl = QDir(dir).filePath(templateDatabaseFileName());
    if (QFileInfo::exists(work)) throw Error(QString("文件“%1”已存在，不会覆盖").arg(work));
    if (QFileInfo::exists(tmpl)) throw Error(QString("文件“%1”已存在，不会覆盖").arg(tmpl));
    createWorkingDatabase(work);
    createTemplateDatabase(tmpl);
}

QString workingDatabasePath() {
    // Resolved against the current directory at the time of the call.
    if (workingPath().isEmpty()) return QDir::current().absoluteFilePath(workingDatabaseFileName());
    return workingPath();
}

void setWorkingDatabasePath(const QString& path) {
    workingPath() = path;
}

}  // namespace store
