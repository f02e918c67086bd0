/*
 * Makes, checks, names, lists, rotates and restores SQLite copies of the register in a backup
 * directory. A copy is first written into a private part file from reservePart, either page by
 * page through BackupJob or by a caller's writer in makeBackupBy. It is then opened read-only with
 * triggers and views off, checked by verifyHandle, and flushed. Only after that does claimName
 * rename it, without replacing anything, to Enterprise-<time>-N<number>-<reason>.mdb. listBackups
 * orders copies by that number, rotateBackups thins them by reason and age, and
 * removeStaleLeftovers deletes part, restore and export files only when the process id in their
 * name is gone.
 */
#include "store/Backup.h"

#include <sqlite3.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RegisterLock.h"
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "store/Format.h"
#include "store/Statement.h"

namespace store {

namespace {
// The reason's word in a file name; any value other than the five named ones is written as manual.
const char* tag(BackupReason r) {
    switch (r) {
        case BackupReason::Daily:
            return "daily";
        case BackupReason::Import:
            return "import";
        case BackupReason::Restore:
            return "restore";
        case BackupReason::Damaged:
            return "damaged";
        case BackupReason::Upgrade:
            return "upgrade";
        default:
            return "manual";
    }
}

// The reverse of tag: a word matching none of the five gives Manual, so a backup named manual
// comes back as Manual too.
BackupReason reasonOf(const QString& t) {
    for (BackupReason r : {BackupReason::Daily, BackupReason::Import, BackupReason::Restore,
                           BackupReason::Damaged, BackupReason::Upgrade})
        if (t == tag(r)) return r;
    return BackupReason::Manual;
}

// Enterprise-<time>-N<number>-<reason>.mdb; earlier builds wrote
// Enterprise-<time>[-<n-th in that second>]-<reason>.mdb.
const QRegularExpression& namePattern() {
    // Capture 1 is the time, 2 the older builds' per-second count, 3 the number (empty in older
    // names) and 4 the reason; listBackups, backupInfo and highestOrder all read these same
    // groups.
    static const QRegularExpression re(
        "^Enterprise-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-(\\d+))?(?:-N(\\d+))?-"
        "(daily|import|manual|restore|damaged|upgrade)\\.mdb$");
    return re;
}

QString notePath(const QString& backup) {
    QString p = backup;
    // Drops the four characters of ".mdb", so the note sits beside the backup with the same stem
    // and a .txt ending.
    p.chop(4);
    return p + ".txt";
}

// The highest number of a backup in the directory.
qint64 highestOrder(const QString& dir) {
    // Starts at zero, so an empty directory, or one with only older names whose empty capture 3
    // reads as 0, makes the first new backup number 1.
    qint64 top = 0;
    for (const QString& name : QDir(dir).entryList({"Enterprise-*.mdb"}, QDir::Files)) {
        const auto m = namePattern().match(name);
        if (m.hasMatch()) top = qMax(top, m.captured(3).toLongLong());
    }
    return top;
}

// Renames without ever replacing: a name another program gave a moment ago
// stays its own. False with errno EEXIST when the name is taken.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the check and the rename a single kernel step that fails with EEXIST
    // if the target exists.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    // Only the errors that mean the call or flag is unsupported fall through to the fallbacks; any
    // other failure returns false with errno still set for the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without that rename: a second name, then the first goes.
    if (::link(f.constData(), t.constData()) == 0) return ::unlink(f.constData()) == 0 || true;
    if (errno == EEXIST) return false;
    // No links either (a FAT stick): the check and the rename are one step apart.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

// A file of its own for a copy in progress, made exclusively; the process id
// lets a later run tell a dead copy's file.
QString reservePart(const QString& dir) {
    // Atomic so two threads of one process never build the same name; the process id keeps names
    // apart between processes.
    static std::atomic<int> counter{0};
    for (;;) {
        const QString part =
            QDir(dir).filePath(QString(".Enterprise-part-%1-%2.part").arg(::getpid()).arg(++counter));
        // O_EXCL fails with EEXIST instead of opening an existing file, for example one left by an
        // earlier process that had the same id; the loop then tries the next counter.
        const int fd =
            ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return part;
        }
        if (errno != EEXIST)
            throw Error(
                QString("无法在备份目录“%1”中建立备份文件（%2）").arg(dir, platform::systemErrorText(errno)));
    }
}

// Gives a finished, flushed copy its name: the time now (the copy is
// complete) and the next number. Throws Error.
QString claimName(const QString& part, const QString& dir, BackupReason reason) {
    // Each attempt reads highestOrder again, so a number taken by another program meanwhile is
    // skipped. Example: the highest N in the directory is 41, giving N000042, padded to six
    // digits.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = QDir(dir).filePath(QString("Enterprise-%1-N%2-%3.mdb")
                                                    .arg(platform::now().toString("yyyy-MM-dd-HHmmss"))
                                                    .arg(highestOrder(dir) + 1, 6, 10, QChar('0'))
                                                    .arg(tag(reason)));
        if (renameNoReplace(part, name)) {
            // Flushes the directory entry so the new name survives a crash right after the rename.
            platform::syncDirectory(dir);
            return name;
        }
        if (errno != EEXIST)
            throw Error(QString("备份文件“%1”无法命名（%2）").arg(name, platform::systemErrorText(errno)));
    }
    throw Error(QString("备份目录“%1”中无法为备份找到新的名称").arg(dir));
}

// db can be null when opening failed before a handle existed; sqlite3_errstr then gives the text
// for the bare code.
QString engineText(sqlite3* db, int rc) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// A read-only look at a file that may come from anywhere (a USB stick):
// nothing in its schema runs.
sqlite3* openUntrusted(const QString& path) {
    sqlite3* db = nullptr;
    // NOFOLLOW refuses a path that is a symbolic link, and PRIVATECACHE keeps this handle from
    // sharing a page cache with any other connection.
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = engineText(db, rc);
        sqlite3_close(db);
        throw Error(QString("无法打开备份文件“%1”（%2）").arg(path, msg));
    }
    // DEFENSIVE stops SQL from corrupting the file on purpose, and TRUSTED_SCHEMA off keeps
    // functions and virtual tables in the schema from running.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // cell_size_check makes the engine check cell sizes as pages are read, so a malformed page is
    // reported as corruption.
    sqlite3_exec(db, "PRAGMA query_only = ON; PRAGMA cell_size_check = ON;", nullptr, nullptr, nullptr);
    return db;
}

// The first column of the first row, or a null QVariant when there is no row; params are bound
// only when given.
QVariant scalarOf(sqlite3* db, const QString& sql, const QVariantList& params = {}) {
    Statement st(db, sql);
    if (!params.isEmpty()) st.bind(params);
    QVariant v = st.step() ? st.value(0) : QVariant();
    st.reset();
    return v;
}

// The program's own working schema, made in memory by the same code as the
// files: the tables it may hold and the text of its views.
struct OwnSchema {
    QSet<QString> tables;
    QHash<QString, QString> views;
};
const OwnSchema& ownSchema() {
    // Built once per process. Names are lowered because the engine matches names without regard to
    // case, and view text is simplified so whitespace differences alone never cause a refusal.
    static const OwnSchema schema = [] {
        OwnSchema o;
        sqlite3* mem = nullptr;
        sqlite3_open(":memory:", &mem);
        Connection c;
        c.adopt(mem, ":memory:");
        createSchema(c, true);
        for (const QVariantList& r : c.select("SELECT type, lower(name), sql FROM sqlite_schema")) {
            if (r[0].toString() == "table") o.tables.insert(r[1].toString());
            if (r[0].toString() == "view") o.views.insert(r[1].toString(), r[2].toString().simplified());
        }
        // Added by name so the meta table is always accepted, since verifyHandle requires it.
        o.tables.insert("veyra_meta");
        return o;
    }();
    return schema;
}

// Nothing in the file may run an expression of its own when rows are read
// or written: no triggers, virtual tables, generated or hidden columns,
// expression or partial indexes, views other than ours, tables we do not
// know. Checked before the integrity check, which would evaluate them.
void checkOwnSchema(sqlite3* db, const QString& name) {
    const OwnSchema& own = ownSchema();
    struct Object {
        QString type, name, sql;
    };
    QList<Object> objects;
    {
        // The whole listing is read and reset before any checks, so scalarOf's queries run while
        // this statement is no longer active.
        Statement st(db, "SELECT type, name, sql FROM sqlite_schema");
        while (st.step())
            objects.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
        st.reset();
    }
    const auto refuse = [&name](const QString& what) {
        throw Error(QString("备份文件“%1”%2，不是本系统的工作数据库").arg(name, what));
    };
    static const QRegularExpression where("\\bWHERE\\b", QRegularExpression::CaseInsensitiveOption);
    for (const Object& o : objects) {
        const QString lower = o.name.toLower();
        // Tested before the sqlite_ skip, so a trigger is refused even if its name starts with
        // sqlite_.
        if (o.type == "trigger") refuse(QString("含有触发器“%1”").arg(o.name));
        if (lower.startsWith("sqlite_")) continue;  // the engine's own
        if (o.type == "table") {
            if (o.sql.simplified().startsWith("CREATE VIRTUAL", Qt::CaseInsensitive))
                refuse(QString("含有虚拟表“%1”").arg(o.name));
            if (!own.tables.contains(lower)) refuse(QString("含有本系统没有的表“%1”").arg(o.name));
            // table_xinfo also lists the generated and hidden columns that table_info leaves out;
            // a nonzero hidden value marks one.
            if (scalarOf(db, "SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0", {o.name})
                    .toInt())
                refuse(QString("的表“%1”含有生成列或隐藏列").arg(o.name));
        } else if (o.type == "view") {
            if (own.views.value(lower) != o.sql.simplified())
                refuse(QString("的视图“%1”与本系统的不同").arg(o.name));
        } else if (o.type == "index") {
            // Any WHERE in an index's text is taken as a partial index, including one inside a
            // quoted name.
            if (o.sql.contains(where)) refuse(QString("含有带条件的索引“%1”").arg(o.name));
            // In index_xinfo, a key column with cid -2 is an expression rather than a table
            // column.
            if (scalarOf(db, "SELECT count(*) FROM pragma_index_xinfo(?) WHERE key = 1 AND cid = -2",
                         {o.name})
                    .toInt())
                refuse(QString("含有表达式索引“%1”").arg(o.name));
        }
    }
}

// What verifyBackup checks, on an open handle; throws Error.
void verifyHandle(sqlite3* db, const QString& path, bool quick = false) {
    // The order matters: identity, password and format come first, then the schema, and the
    // integrity check runs last because it would evaluate whatever the schema contains.
    const QString name = QFileInfo(path).fileName();
    try {
        if (scalarOf(db, "PRAGMA application_id").toInt() != kApplicationId ||
            scalarOf(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'veyra_meta'")
                    .toInt() != 1)
            throw Error(QString("备份文件“%1”不是本系统的数据库文件").arg(name));
        const QByteArray salt =
            scalarOf(db, "SELECT value FROM veyra_meta WHERE key = 'password_salt'").toString().toLatin1();
        const QByteArray verifier =
            scalarOf(db, "SELECT value FROM veyra_meta WHERE key = 'password_verifier'")
                .toString()
                .toLatin1();
        // A file without a salt is refused here, rather than having a verifier computed from an
        // empty salt.
        if (salt.isEmpty() || passwordVerifier(salt, databasePassword()) != verifier)
            throw Error(QString("备份文件“%1”的数据库密码不符").arg(name));
        const int format = scalarOf(db, "SELECT value FROM veyra_meta WHERE key = 'format'").toInt();
        // Only newer formats are refused; an older file passes here, and upgradeWithBackup brings
        // it to the current format.
        if (format > kCurrentFormat)
            throw Error(
                QString("备份文件“%1”由较新版本的程序生成（格式 %2），本程序不能使用").arg(name).arg(format));
        // A submission file or the template lacks the code tables.
        if (scalarOf(db,
                     "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND lower(name) IN "
                     "('m_usermanager', 'm_corporation', 'm_person', 'm_psnappointedhospital', 'd_sex')")
                .toInt() != 5)
            throw Error(QString("备份文件“%1”不是完整的工作数据库（没有代码表或操作员）").arg(name));
        checkOwnSchema(db, name);
        // quick_check skips comparing index contents with their tables and is faster; the (1)
        // limits the report to the first problem found.
        const QString check =
            scalarOf(db, quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)").toString();
        if (check != "ok")
            throw Error(QString("备份文件“%1”已损坏，未通过完整性检查（%2）").arg(name, check));
    } catch (const Error& e) {
        // Messages that already name the backup file pass through unchanged; anything else, such
        // as an engine error from Statement, is reported as damage.
        if (e.text().startsWith("备份文件")) throw;
        throw Error(QString("备份文件“%1”已损坏（%2）").arg(name, e.text()));
    }
}

// Unlike renameNoReplace, this replaces the target. It returns false if either the rename or the
// directory flush fails.
bool renameDurably(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
    return platform::syncDirectory(QFileInfo(to).absolutePath());
}
}  // namespace

QString backupReasonText(BackupReason reason) {
    switch (reason) {
        case BackupReason::Daily:
            return "每日自动";
        case BackupReason::Import:
            return "导入前";
        case BackupReason::Restore:
            return "恢复前";
        case BackupReason::Damaged:
            return "恢复前（已损坏）";
        case BackupReason::Upgrade:
            return "升级前";
        default:
            return "手动";
    }
}

QString backupDirectory() {
    // The BackupDir setting overrides the default folder under the data directory.
    return platform::readSetting("BackupDir", platform::dataDir() + "/备份");
}

BackupJob::BackupJob(const QString& source, const QString& dir, BackupReason reason)
    : dir_(dir), reason_(reason), source_(source) {
    if (!QDir().mkpath(dir)) throw Error(QString("无法建立备份目录“%1”").arg(dir));
    // Reserved before the source is opened, so every failure after this point goes through
    // abandon, which also deletes the reservation.
    part_ = reservePart(dir);
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &src_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = engineText(src_, rc);
        abandon();
        throw Error(QString("无法打开数据库“%1”进行备份（%2）").arg(source, msg));
    }
    // A writer holding the source locked makes the engine wait up to five seconds before reporting
    // busy.
    sqlite3_busy_timeout(src_, 5000);
    rc = sqlite3_open_v2(QFile::encodeName(part_).constData(), &dst_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) backup_ = sqlite3_backup_init(dst_, "main", src_, "main");
    if (!backup_) {
        // If the destination never opened, the failure is its rc. Otherwise it is the destination
        // handle's own code, since sqlite3_backup_init leaves its error there.
        const QString msg =
            backupFailureText(rc == SQLITE_OK ? sqlite3_errcode(dst_) : rc,
                              dst_ ? sqlite3_system_errno(dst_) : 0, dir, engineText(dst_, rc));
        abandon();
        throw Error(QString("无法建立备份文件（%1）").arg(msg));
    }
}

BackupJob::~BackupJob() {
    // Until finish has named the copy, destruction deletes the part file and both handles,
    // including after a throw.
    if (!done_) abandon();
}

void BackupJob::abandon() {
    if (backup_) sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (dst_) sqlite3_close_v2(dst_);
    dst_ = nullptr;
    if (src_) sqlite3_close_v2(src_);
    src_ = nullptr;
    // The engine's rollback journal beside the part file is deleted along with it.
    if (!part_.isEmpty()) {
        QFile::remove(part_);
        QFile::remove(part_ + "-journal");
    }
}

bool BackupJob::step(int pages) {
    // With no backup handle there is nothing left to copy, so callers looping on step stop.
    if (!backup_) return true;
    const int rc = sqlite3_backup_step(backup_, pages);
    if (rc == SQLITE_DONE) return true;
    // Another connection is writing: the next step tries again.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return false;
    // The low byte is the primary code, so extended codes such as the CORRUPT variants are matched
    // too.
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        abandon();
        // A different type from Error, so callers can tell a damaged register apart from a failed
        // backup.
        throw DamagedSource(
            QString("数据库“%1”已损坏，无法读取（%2）").arg(source_, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    // The step's result says what failed; the destination's own message may
    // be "not an error".
    const QString msg =
        backupFailureText(rc, sqlite3_system_errno(dst_), dir_, QString::fromUtf8(sqlite3_errstr(rc)));
    abandon();
    throw Error(QString("备份未能完成（%1）").arg(msg));
}

namespace {
struct CheckTick {
    const std::function<void()>* progress;
    const std::atomic<bool>* cancelled;
    QElapsedTimer clock;
};
// A nonzero return interrupts the running statement, so cancelling breaks off the integrity check;
// finish then reports it as cancelled.
int checkTick(void* data) {
    auto* t = static_cast<CheckTick*>(data);
    if (*t->cancelled) return 1;
    // The callback runs at most about every 50 ms, no matter how often the engine calls in.
    if (*t->progress && t->clock.elapsed() >= 50) {
        (*t->progress)();
        t->clock.restart();
    }
    return 0;
}
}  // namespace

QString BackupJob::finish(const std::function<void()>& progress) {
    const int rc = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (rc != SQLITE_OK) {
        const QString msg =
            backupFailureText(rc, sqlite3_system_errno(dst_), dir_, QString::fromUtf8(sqlite3_errstr(rc)));
        abandon();
        throw Error(QString("备份未能完成（%1）").arg(msg));
    }
    // Both connections close before the check, so the check reads the finished file through a
    // fresh read-only handle.
    sqlite3_close_v2(dst_);
    dst_ = nullptr;
    sqlite3_close_v2(src_);
    src_ = nullptr;
    try {
        sqlite3* db = openUntrusted(part_);
        CheckTick tick{&progress, &cancelled_, {}};
        tick.clock.start();
        // The handler is called every 10000 virtual machine instructions during the check.
        sqlite3_progress_handler(db, 10000, checkTick, &tick);
        try {
            verifyHandle(db, part_, quickCheck_);
        } catch (const Error& e) {
            sqlite3_close_v2(db);
            // An interrupted check reports the cancellation, not damage.
            if (cancelled_) throw Error(QString("备份已取消"));
            // A faithful copy that fails its check: the register itself is
            // damaged. The engine's own words are for support, not the operator.
            std::fprintf(stderr, "veyra: check of a copy of %s: %s\n", qPrintable(source_),
                         qPrintable(e.text()));
            // The copy came page by page from the source, so if it fails the check, the source is
            // what gets reported as damaged.
            throw DamagedSource(QString("数据库“%1”未通过完整性检查，可能已损坏").arg(source_));
        }
        sqlite3_close_v2(db);
    } catch (const Error&) {
        abandon();
        throw;
    }
    // A cancel that arrives after the check passed still discards the copy.
    if (cancelled_) {
        abandon();
        throw Error(QString("备份已取消"));
    }
    // The data is flushed before naming, so a backup name never points to a copy still in the
    // cache.
    if (!platform::syncFile(part_)) {
        const int code = errno;
        abandon();
        throw Error(QString("备份未能完成（%1）").arg(backupFailureText(0, code, dir_, QString())));
    }
    try {
        final_ = claimName(part_, dir_, reason_);
    } catch (const Error&) {
        abandon();
        throw;
    }
    // From here the destructor keeps the named file. The note is written after naming, and failing
    // to write it loses nothing else.
    done_ = true;
    if (!note_.isEmpty()) setBackupNote(final_, note_);
    return final_;
}

qint64 BackupJob::pagesDone() const {
    // Zero before init has succeeded and after finish, since both calls test backup_.
    return backup_ ? sqlite3_backup_pagecount(backup_) - sqlite3_backup_remaining(backup_) : 0;
}

qint64 BackupJob::pagesTotal() const {
    return backup_ ? sqlite3_backup_pagecount(backup_) : 0;
}

QString makeBackup(const QString& source, const QString& dir, BackupReason reason,
                   const BackupProgress& progress) {
    BackupJob job(source, dir, reason);
    // Copies 256 pages per step and reports progress between steps.
    while (!job.step(256))
        if (progress) progress(job.pagesDone(), job.pagesTotal());
    if (!progress) return job.finish();
    // During the check, progress(0, 0) is sent, which callers can treat as a phase with no page
    // count.
    return job.finish([&progress] { progress(0, 0); });
}

QString makeBackupBy(const QString& dir, BackupReason reason,
                     const std::function<void(const QString&)>& write) {
    if (!QDir().mkpath(dir)) throw Error(QString("无法建立备份目录“%1”").arg(dir));
    // The reserved name is this process's own; the writer makes the file anew.
    const QString part = reservePart(dir);
    // The reservation stays this process's own name, but the writer must create the file itself.
    QFile::remove(part);
    // Removes the part file and its journal on every exit, including throws from write,
    // verifyBackup or claimName, unless the name was claimed.
    struct Drop {
        const QString& part;
        bool named = false;
        ~Drop() {
            if (named) return;
            QFile::remove(part);
            QFile::remove(part + "-journal");
        }
    } drop{part};
    write(part);
    // A full integrity check, not the quick one, on whatever the writer produced.
    verifyBackup(part);
    if (!platform::syncFile(part)) {
        const int code = errno;
        throw Error(QString("备份未能完成（%1）").arg(backupFailureText(0, code, dir, QString())));
    }
    const QString name = claimName(part, dir, reason);
    drop.named = true;
    return name;
}

BackupInfo backupInfo(const QString& path) {
    BackupInfo b;
    const QFileInfo fi(path);
    b.path = fi.absoluteFilePath();
    const auto m = namePattern().match(fi.fileName());
    // A name that does not match yields only the path; when, order and reason stay at BackupInfo's
    // defaults.
    if (!m.hasMatch()) return b;
    b.when = QDateTime::fromString(m.captured(1), "yyyy-MM-dd-HHmmss");
    // Older names without a per-second count are the first of their second, so they get 1.
    b.sequence = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    b.order = m.captured(3).toLongLong();
    b.reason = reasonOf(m.captured(4));
    QFile note(notePath(b.path));
    // At most 4096 bytes of the note are read, trimmed of surrounding whitespace.
    if (note.open(QIODevice::ReadOnly)) b.note = QString::fromUtf8(note.read(4096)).trimmed();
    return b;
}

QList<BackupInfo> listBackups(const QString& dir, bool withCounts) {
    QList<BackupInfo> list;
    for (const QFileInfo& fi : QDir(dir).entryInfoList({"Enterprise-*.mdb"}, QDir::Files, QDir::Name)) {
        if (!namePattern().match(fi.fileName()).hasMatch()) continue;
        BackupInfo b = backupInfo(fi.absoluteFilePath());
        if (withCounts) {
            try {
                // A file that cannot be opened keeps BackupInfo's default counts; one that opens
                // but cannot be counted gets -1 for both.
                sqlite3* db = openUntrusted(b.path);
                try {
                    b.employers = scalarOf(db, "SELECT count(*) FROM M_CORPORATION").toLongLong();
                    b.persons = scalarOf(db, "SELECT count(*) FROM M_PERSON").toLongLong();
                } catch (const Error&) {
                    b.employers = b.persons = -1;
                }
                sqlite3_close_v2(db);
            } catch (const Error&) {
            }
        }
        list.append(b);
    }
    // By number: the clock may have been set back between two backups. Names
    // of earlier builds carry none and come before every numbered one.
    std::stable_sort(list.begin(), list.end(), [](const BackupInfo& a, const BackupInfo& b) {
        // Higher numbers sort first. Older names all have number 0, so they sort below every
        // numbered one, ordered among themselves by time and then by the per-second count.
        if (a.order != b.order) return a.order > b.order;
        return a.when != b.when ? a.when > b.when : a.sequence > b.sequence;
    });
    return list;
}

void removeStaleLeftovers(const QString& dir) {
    // The process id is in the name: only a dead process's files go.
    static const QRegularExpression leftover(
        "^\\.(?:Enterprise-part-(\\d+)-\\d+\\.part|Enterprise-.*\\.(\\d+)\\.part|.*\\.(\\d+)\\.(?:restore|"
        "export))(?:-"
        "journal)?$");
    for (const QFileInfo& fi : QDir(dir).entryInfoList({".*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = leftover.match(fi.fileName());
        // Symbolic links are skipped, so a link is never followed to delete something outside the
        // directory.
        if (!m.hasMatch() || fi.isSymLink()) continue;
        const QString number = !m.captured(1).isEmpty()   ? m.captured(1)
                               : !m.captured(2).isEmpty() ? m.captured(2)
                                                          : m.captured(3);
        const pid_t pid = pid_t(number.toLongLong());
        // kill with signal 0 only probes. ESRCH means no such process, while EPERM means one
        // exists under another user, so its files stay.
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(fi.absoluteFilePath());
    }
}

void removeBackup(const QString& path) {
    QFile::remove(path);
    QFile::remove(notePath(path));
}

void setBackupNote(const QString& path, const QString& note) {
    // Only a help for the reader of the list: a note that cannot be written
    // costs nothing else.
    QFile f(notePath(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The note is readable and writable only by its owner.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(note.toUtf8() + "\n");
    }
}

QStringList rotateBackups(const QString& dir, const QString& keepFrom) {
    removeStaleLeftovers(dir);
    const QList<BackupInfo> all = listBackups(dir);  // newest first
    if (all.isEmpty()) return {};
    // Zero when there is no keepFrom, or when it is an older name without a number; either way,
    // nothing is kept for its number.
    const qint64 protectedFrom = keepFrom.isEmpty() ? 0 : backupInfo(keepFrom).order;
    QSet<QString> keep{all.first().path};
    if (!keepFrom.isEmpty()) keep.insert(QFileInfo(keepFrom).absoluteFilePath());
    QSet<QString> days, weeks, months;
    int imports = 0;
    for (const BackupInfo& b : all) {
        // Backups numbered at or above keepFrom's are kept, so a new copy and any written after it
        // survive rotation.
        if (protectedFrom > 0 && b.order >= protectedFrom) keep.insert(b.path);
        if (b.reason == BackupReason::Import) {
            // Import backups are counted newest first, so the ten newest are kept and older ones
            // go.
            if (imports++ < 10) keep.insert(b.path);
            continue;
        }
        // Manual, restore, damaged and upgrade backups are always kept.
        if (b.reason != BackupReason::Daily) {
            keep.insert(b.path);
            continue;
        }
        const QDate d = b.when.date();
        int weekYear = 0;
        // The key uses the ISO week's own year, so the first days of January can fall in the
        // previous year's last week.
        const int week = d.weekNumber(&weekYear);
        const QString day = d.toString(Qt::ISODate);
        const QString wk = QString("%1-%2").arg(weekYear).arg(week);
        const QString mon = d.toString("yyyy-MM");
        // The newest backup of each day, week and month, for the most recent ones.
        if (!days.contains(day) && days.size() < 7) {
            days.insert(day);
            keep.insert(b.path);
        }
        if (!weeks.contains(wk) && weeks.size() < 4) {
            weeks.insert(wk);
            keep.insert(b.path);
        }
        if (!months.contains(mon) && months.size() < 12) {
            months.insert(mon);
            keep.insert(b.path);
        }
        days.insert(day);
        weeks.insert(wk);
        months.insert(mon);
    }
    QStringList removed;
    for (const BackupInfo& b : all)
        if (!keep.contains(b.path) && QFile::remove(b.path)) {
            QFile::remove(notePath(b.path));
            removed.append(b.path);
        }
    if (!removed.isEmpty()) platform::syncDirectory(dir);
    return removed;
}

// Due unless some daily backup carries today's date in its name.
bool dailyBackupDue(const QString& dir) {
    const QDate today = platform::now().date();
    for (const BackupInfo& b : listBackups(dir))
        if (b.reason == BackupReason::Daily && b.when.date() == today) return false;
    return true;
}

QString makeDailyBackupIfDue(const QString& source, const QString& dir, const QString& justMade) {
    if (!dailyBackupDue(dir)) return {};
    QString path;
    // A hard link gives the new name the same data without copying. If linking fails, for example
    // across file systems, a full copy is made instead.
    if (!justMade.isEmpty()) {
        // The same register a moment ago: a second name costs no second copy.
        const QString part = reservePart(dir);
        QFile::remove(part);
        if (::link(QFile::encodeName(justMade).constData(), QFile::encodeName(part).constData()) != 0) {
            QString why;
            if (!platform::copyFileDurably(justMade, part, &why)) {
                QFile::remove(part);
                // ENOSPC is passed so a failed copy gets the disk-full wording.
                throw Error(QString("每日备份未能完成（%1）").arg(backupFailureText(0, ENOSPC, dir, why)));
            }
        }
        path = claimName(part, dir, BackupReason::Daily);
    } else {
        path = makeBackup(source, dir, BackupReason::Daily);
    }
    // Passing the new path protects it and anything numbered after it from this rotation.
    rotateBackups(dir, path);
    return path;
}

QString keepDamagedCopy(const QString& source, const QString& dir) {
    if (!QDir().mkpath(dir)) throw Error(QString("无法建立备份目录“%1”").arg(dir));
    const QString part = reservePart(dir);
    QString why;
    platform::CopyFailure failure = platform::CopyFailure::None;
    // A byte copy, not the SQLite backup, so even a file that will not open as a database can be
    // saved.
    if (!platform::copyFileDurably(source, part, &why, &failure)) {
        QFile::remove(part);
        // A write failure is blamed on the backup disk; any other failure is reported as unable to
        // read the source.
        if (failure == platform::CopyFailure::Writing)
            throw Error(
                QString("当前数据库的副本未能保存（%1）").arg(backupFailureText(0, ENOSPC, dir, why)));
        throw Error(QString("无法读取当前数据库“%1”（%2）").arg(source, why));
    }
    return claimName(part, dir, BackupReason::Damaged);
}

QString backupFailureText(int code, int systemError, const QString& dir, const QString& engine) {
    const int primary = code & 0xff;
    // A full disk is checked first, however it was reported: as SQLite's code, as a system error,
    // or as the system's own text.
    if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT ||
        engine == platform::systemErrorText(ENOSPC))
        return QString(
                   "备份目录“%1”所在的磁盘已满。请清理该磁盘，或在设置文件中用 BackupDir 指定其他备份目录")
            .arg(dir);
    // Example: SQLITE_IOERR_WRITE has IOERR as its low byte and lands here, with the system's text
    // if errno was kept, or a general read/write message otherwise.
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
        systemError != 0)
        return QString("无法写入备份目录“%1”（%2）")
            .arg(dir, systemError ? platform::systemErrorText(systemError) : QStringLiteral("磁盘读写出错"));
    return engine;
}

void verifyBackup(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QString("无法读取备份文件“%1”（%2）").arg(name, f.errorString()));
    // The first 16 bytes must be the SQLite header, including its final zero byte, before the file
    // is opened at all.
    if (!f.read(16).startsWith(QByteArray("SQLite format 3\0", 16)))
        throw Error(QString("备份文件“%1”不是数据库文件").arg(name));
    f.close();
    // A journal or WAL file beside the backup means a transaction may be unfinished.
    if (QFileInfo::exists(path + "-journal") || QFileInfo::exists(path + "-wal"))
        throw Error(QString("备份文件“%1”旁有未完成的事务日志，文件可能不完整").arg(name));
    sqlite3* db = openUntrusted(path);
    try {
        verifyHandle(db, path);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

void replaceDatabaseFile(const QString& from, const QString& target) {
    const QFileInfo t(target);
    // Checks this process's own connections first, then other processes.
    if (openConnectionCount(target) > 0) throw Error(QString("数据库“%1”仍在使用中，不能替换").arg(target));
    // Whatever the program: a file another process has open is never replaced.
    const QList<platform::LockHolder> others = platform::processesWithFileOpen(target);
    if (!others.isEmpty())
        throw Error(QString("%1 正在使用数据库“%2”，不能替换。请先结束该程序")
                        .arg(platform::holdersText(others), target));
    // The temporary file sits in the target's directory so the final rename stays within one file
    // system. Its .name.pid.restore form matches what removeStaleLeftovers clears after a crash.
    const QString tmp = QString("%1/.%2.%3.restore").arg(t.absolutePath(), t.fileName()).arg(::getpid());
    QString why;
    QFile::remove(tmp);
    if (!platform::copyFileDurably(from, tmp, &why)) {
        QFile::remove(tmp);
        throw Error(QString("无法写入“%1”（%2）").arg(tmp, why));
    }
    // No process has the register open and the caller holds it alone: a
    // journal still beside it was left by a crash of the old file, and
    // would roll back into the restored one.
    QFile::remove(target + "-journal");
    // renameDurably replaces the target and flushes the directory; on failure the temporary copy
    // is removed and the target stays as it was.
    if (!renameDurably(tmp, target)) {
        const QString e = platform::systemErrorText(errno);
        QFile::remove(tmp);
        throw Error(QString("无法替换“%1”（%2）").arg(target, e));
    }
}

FormatReport upgradeWithBackup(Connection& c, const QString& path, const QString& backupDir) {
    // The backup is made only when the file is older than the current format, and it is protected
    // from the rotation that follows.
    if (fileFormat(c) < kCurrentFormat) {
        const QString made = makeBackup(path, backupDir, BackupReason::Upgrade);
        rotateBackups(backupDir, made);
    }
    return bringToCurrentFormat(c);
}

}  // namespace store
