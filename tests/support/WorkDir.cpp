/*
 * Per-test fixtures over SQLite and the program's settings. WorkDir points the settings file, date
 * format, data and floppy folders and working database at a fresh temporary directory, and clears
 * the settings path, database path and clock on destruction. EngineWork counts rows and
 * virtual-machine steps through a trace callback. The callback is hooked into each connection
 * opened while it lives, by an auto extension, and into earlier connections through watch(). A
 * single file-level pointer receives the counts, so the last constructed EngineWork is the one
 * counted. copyFixture and addManyEmployers prepare input files.
 */
#include "support/WorkDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"

namespace testing_support {

namespace {
// Traces outlive an EngineWork on connections still open; they report to none then.
EngineWork* activeWork = nullptr;

int onTrace(unsigned type, void*, void* p, void*) {
    if (!activeWork) return 0;
    if (type == SQLITE_TRACE_ROW) ++activeWork->rows;
    // A statement ends (reset or finalized): its steps since its last end.
    if (type == SQLITE_TRACE_PROFILE)
        activeWork->steps += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(p), SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
}

int watchNewConnection(sqlite3* db, const char**, const void*) {
    // Connections stay hooked after the EngineWork goes; onTrace then finds activeWork null and
    // counts nothing.
    sqlite3_trace_v2(db, SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, &onTrace, nullptr);
    return SQLITE_OK;
}
}  // namespace

EngineWork::EngineWork() {
    activeWork = this;
    // The auto extension covers only connections opened from now on in this process; ones already
    // open need watch().
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchNewConnection));
}

EngineWork::~EngineWork() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watchNewConnection));
    activeWork = nullptr;
}

void EngineWork::watch(sqlite3* db) {
    watchNewConnection(db, nullptr, nullptr);
}

WorkDir::WorkDir() {
    // The settings path is set first so the writes below land in the temporary file.
    platform::setSettingsFilePath(dir_.filePath("settings/Veyra.ini"));
    platform::setShortDateFormat("yyyy-MM-dd");
    platform::writeSetting("DataDir", dir_.filePath("orvanta"));
    platform::writeSetting("FloppyDir", dir_.filePath("floppy"));
    // The directory's database files are created before the working database path is pointed at
    // the Enterprise.mdb inside it.
    store::createWorkingDirectory(dir_.path());
    store::setWorkingDatabasePath(database());
}

WorkDir::~WorkDir() {
    store::setWorkingDatabasePath(QString());
    platform::setSettingsFilePath(QString());
    platform::setToday(QDate());
    platform::setNow(QDateTime());
}

unsigned fileMode(const QString& path) {
    struct stat st {};
    // Keeps the permission and special bits: a file created 0600 reads 0600; a failed stat gives
    // 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString WorkDir::database() const {
    return dir_.filePath("Enterprise.mdb");
}
QString WorkDir::templateFile() const {
    return dir_.filePath("structure.mdb");
}
QString WorkDir::file(const QString& name) const {
    return dir_.filePath(name);
}

QString copyFixture(const QString& relative, const QString& dir, const QString& name) {
    const QString from = QStringLiteral(VEYRA_FIXTURES_DIR) + "/" + relative;
    const QString to = QDir(dir).filePath(name.isEmpty() ? QFileInfo(relative).fileName() : name);
    QDir().mkpath(QFileInfo(to).absolutePath());
    // An earlier copy is removed because QFile::copy does not overwrite an existing target.
    QFile::remove(to);
    if (!QFile::copy(from, to)) ADD_FAILURE() << "cannot copy fixture " << from.toStdString();
    // The copy is the test's own: writable whatever the checkout's modes.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return to;
}

void addManyEmployers(const QString& database, const QString& prefix, int count, int nameRepeats) {
    store::Connection c;
    c.open(database);
    // One transaction, so all the inserts are committed together.
    c.beginTransaction();
    for (int i = 0; i < count; ++i)
        c.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES (?, ?)",
                  {prefix + QString("%1").arg(i, 12 - int(prefix.size()), 10, QChar('0')),
                   QString("单位%1").arg(i).repeated(nameRepeats)});
    c.commit();
}

}  // namespace testing_support
