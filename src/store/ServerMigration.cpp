/*
 * Moves a whole register between an SQLite working database and a PostgreSQL server database,
 * table by table in the order of serverTables(), keeping row order, carried rowids and serial
 * counters. migrateToServer and restoreServerRegister first build a SourceSnapshot, which checks
 * the file's format, tables and case-only key duplicates inside one read transaction and keeps
 * that transaction while it lives. Both then fill the server through copyRows inside one
 * ServerTransaction that commits only after every table. migrateFromServer reads the server under
 * a repeatable-read, read-only transaction into a new file, and backupServerRegister points it at
 * a backup path.
 */
#include "store/ServerMigration.h"

#include <cstdio>

#include <QStringList>

#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "store/Format.h"
#include "store/ServerConnection.h"
#include "store/ServerRegister.h"
#include "store/Statement.h"

namespace store {

namespace {

// A name holding a quote stays one identifier, e.g. a"b becomes "a""b".
QString quoted(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

QString quotedList(const QStringList& names) {
    QStringList out;
    for (const QString& n : names) out.append(quoted(n));
    return out.join(", ");
}

QString keyLabel(const QString& table, const QString& column) {
    // An IDCARD column in any table, then any column of M_CORPORATION, gets a fixed label; every
    // other column is labelled by its own name.
    if (column.compare("IDCARD", Qt::CaseInsensitive) == 0) return "公民身份号码";
    if (table.compare("M_CORPORATION", Qt::CaseInsensitive) == 0) return "单位的社保登记证号码";
    return column;
}

// Keys the server keeps unique that the file holds twice (spellings that
// differ only in letter case, or a unique rule an upgrade held back).
QStringList keyTwins(Connection& c) {
    QStringList lines;
    for (const auto& [table, column] : serverUniqueKeys()) {
        const QString t = quoted(table), col = quoted(column);
        // The inner query finds the upper-case forms held more than once, NULL excluded; the outer
        // one returns every value with such a form, ordered by that form and then rowid, so the
        // spellings of one key arrive next to each other.
        const auto rows =
            c.select("SELECT " + col + " FROM " + t + " WHERE upper(" + col + ") IN (SELECT upper(" + col +
                     ") FROM " + t + " WHERE " + col + " IS NOT NULL GROUP BY upper(" + col +
                     ") HAVING count(*) > 1) ORDER BY upper(" + col + "), rowid");
        QStringList group;
        // flush turns the gathered spellings into one line and empties the group; an empty group
        // adds nothing, so a table without twins adds no line.
        const auto flush = [&] {
            if (!group.isEmpty()) lines.append(keyLabel(table, column) + "：" + group.join("、"));
            group.clear();
        };
        for (const QVariantList& r : rows) {
            const QString v = r.value(0).toString();
            // A new group starts when sameKey no longer matches the group's first value, e.g.
            // values abc, ABC, xy, XY give two lines, one per key.
            if (!group.isEmpty() && !sameKey(group.first(), v)) flush();
            group.append(v);
        }
        // Emits the last group, which no later value closed.
        flush();
    }
    return lines;
}

// The SQLite counter of a table's serials; 0 when it has none.
qint64 sqliteSequence(Connection& c, const QString& table) {
    // sqlite_sequence exists only once some AUTOINCREMENT table has been made, so it is looked up
    // before it is read.
    const QVariant has =
        c.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    if (has.toInt() == 0) return 0;
    // No row for the table gives a null value, which toLongLong turns into 0; NOCASE matches the
    // name in any letter case.
    return c.scalar("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE", {table}).toLongLong();
}

}  // namespace

qint64 MigrationCounts::of(const QString& table) const {
    // Table names match regardless of letter case; a table not listed counts 0.
    for (const auto& [name, n] : rows)
        if (name.compare(table, Qt::CaseInsensitive) == 0) return n;
    return 0;
}

namespace {

// Checks a working database as the source of a whole register and holds one
// state of it (a read transaction) for as long as the returned guard lives.
// A refusal names the work (`verb`: 迁移, 恢复) and ends with `nothingDone`:
// what did not happen on the server.
class SourceSnapshot {
  public:
    SourceSnapshot(Connection& source, const QString& verb, const QString& nothingDone) : source_(source) {
        // The format is checked before BEGIN, so this refusal leaves no transaction to end.
        if (fileFormat(source) != kCurrentFormat)
            throw Error(
                QString("数据库文件“%1”是旧格式（%2），请先用本程序或 veyra-newdb 把它升级到格式 %3 后再%4。")
                    .arg(source.path())
                    .arg(fileFormat(source))
                    .arg(kCurrentFormat)
                    .arg(verb) +
                nothingDone);
        // SQLite's BEGIN is deferred: the read snapshot is taken at the first read after it, the
        // table check below, and later reads on this connection, copyRows included, see that same
        // state.
        source.execute("BEGIN");
        // A constructor that throws runs no destructor, so each refusal after BEGIN ends the
        // transaction here before passing the error on.
        try {
            QStringList missing;
            // Each required table is looked up by name in any letter case, and all missing ones
            // are named in one refusal.
            for (const ServerTable& table : serverTables())
                if (source
                        .scalar(
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE "
                            "NOCASE",
                            {table.name})
                        .toInt() == 0)
                    missing.append(table.name);
            if (!missing.isEmpty())
                throw Error(QString("“%1”不是完整的工作数据库（缺少数据表 %2），不能%3。")
                                .arg(source.path(), missing.join("、"), verb) +
                            nothingDone);
            const QStringList twins = keyTwins(source);
            if (!twins.isEmpty())
                throw Error("以下号码只有字母大小写不同，服务器登记库要求它们不重复：\r" + twins.join("\r") +
                            "\r请先在“查询编辑”中修改或删除重复的单位或人员，再" + verb + "。" + nothingDone);
        } catch (const Error&) {
            end();
            throw;
        }
    }
    ~SourceSnapshot() { end(); }
    SourceSnapshot(const SourceSnapshot&) = delete;
    SourceSnapshot& operator=(const SourceSnapshot&) = delete;

  private:
    void end() {
        // end runs from the refusal path and from the destructor; ended_ makes a second call do
        // nothing, and rollback errors are printed, not thrown, because a destructor must not
        // throw.
        if (ended_) return;
        ended_ = true;
        try {
            source_.rollback();
        } catch (const std::exception& e) {
            // The read-only snapshot ends with the connection anyway.
            std::fprintf(stderr, "veyra: ending the read of %s: %s\n", qPrintable(source_.path()), e.what());
        }
    }
    Connection& source_;
    bool ended_ = false;
};

// Every row of every register and code table of the source into the
// server's empty tables, in the open server transaction, with the serial
// counters after them.
MigrationCounts copyRows(Connection& source, ServerConnection& server, const MigrationProgress& progress) {
    MigrationCounts counts;
    for (const ServerTable& table : serverTables()) {
        const QStringList cols = table.columnNames();
        // This count, taken before copying, is compared with the rows copyIn reports afterwards.
        const qint64 total = source.scalar("SELECT count(*) FROM " + quoted(table.name)).toLongLong();
        if (progress) progress(table.name, 0, total);
        // Tables without a serial carry their rowid into row_id.
        QStringList targetCols = cols;
        // For a table without a serial, rowid is appended to the SELECT and row_id to the target
        // columns, both last, so their positions line up.
        QString sql = "SELECT " + quotedList(cols);
        if (!table.hasSerial()) {
            targetCols.append("row_id");
            sql += ", rowid";
        }
        // ORDER BY rowid hands the server the rows in the file's order.
        Statement st(source.handle(), sql + " FROM " + quoted(table.name) + " ORDER BY rowid");
        qint64 row = 0;
        // copyIn keeps calling this until it returns false; progress comes every 10000 rows, e.g.
        // 25000 rows report 10000 and 20000 between the 0 and the final call.
        const qint64 copied = server.copyIn(table.name, targetCols, [&](QVariantList& values) {
            if (!st.step()) return false;
            values = st.row();
            ++row;
            if (progress && row % 10000 == 0) progress(table.name, row, total);
            return true;
        });
        st.reset();
        // Thrown inside the open server transaction, before the callers reach their commit.
        if (copied != total)
            throw Error(QString("迁移数据表 %1 时行数不符（%2 行中复制了 %3 行）")
                            .arg(table.name)
                            .arg(total)
                            .arg(copied));
        // New rows go on after the copied ones; the serial counter never goes back.
        const QString rowid = serverIdentifier(table.rowidColumn);
        // next is the higher of the file's counter and the highest copied id, e.g. a counter of
        // 120 after rows 101 to 120 were deleted, with 100 as the highest row, gives setval 120,
        // so the next new row is 121.
        const qint64 next = qMax(
            table.hasSerial() ? sqliteSequence(source, table.name) : 0,
            server.scalar("SELECT max(" + rowid + ") FROM " + serverIdentifier(table.name)).toLongLong());
        // When both are 0 (an empty table with no counter) setval is not called and the sequence
        // stays as created.
        if (next > 0)
            server.scalar("SELECT setval(pg_get_serial_sequence(?, ?), ?)",
                          {serverIdentifier(table.name), rowid, next});
        if (progress) progress(table.name, total, total);
        counts.rows.append({table.name, copied});
    }
    return counts;
}

}  // namespace

MigrationCounts migrateToServer(Connection& source, const QString& address,
                                const MigrationProgress& progress) {
    // The snapshot comes first, so a refused file stops the work before any server connection is
    // made.
    SourceSnapshot snapshot(source, "迁移", "服务器上没有建立任何内容。");
    ServerConnection server;
    server.connect(address);
    ServerTransaction t(server);
    // Schema creation and the row copy share the one transaction, committed only once every table
    // has been copied.
    createServerSchema(server);
    const MigrationCounts counts = copyRows(source, server, progress);
    t.commit();
    return counts;
}

MigrationCounts restoreServerRegister(Connection& source, const QString& address,
                                      const MigrationProgress& progress) {
    SourceSnapshot snapshot(source, "恢复", "服务器登记库未作任何改动。");
    ServerConnection server;
    server.open(address);
    ServerTransaction t(server);
    // No desk reads or writes a half-restored register: every table is held
    // until the commit (a desk's save waits, or ends in the lock timeout in words).
    QStringList tables;
    for (const ServerTable& table : serverTables()) tables.append(serverIdentifier(table.name));
    server.execute("LOCK TABLE " + tables.join(", ") + " IN ACCESS EXCLUSIVE MODE");
    // RESTART IDENTITY also resets each table's serial sequence, which copyRows then sets from the
    // file's counters.
    server.execute("TRUNCATE " + tables.join(", ") + " RESTART IDENTITY");
    const MigrationCounts counts = copyRows(source, server, progress);
    t.commit();
    return counts;
}

MigrationCounts migrateFromServer(const QString& address, const QString& path,
                                  const MigrationProgress& progress) {
    ServerConnection server;
    server.open(address);
    // One state of the register for every table, however long the copy takes.
    ServerTransaction read(server);
    // PostgreSQL accepts SET TRANSACTION only before the transaction's first query, so it precedes
    // every count and read here.
    server.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    MigrationCounts counts;
    createWorkingDatabase(path, [&](Connection& target) {
        for (const ServerTable& table : serverTables()) {
            const QStringList cols = table.columnNames();
            const QString from = serverIdentifier(table.name);
            // Counted in the same snapshot as the rows read below, so both see one state of the
            // register.
            const qint64 total = server.scalar("SELECT count(*) FROM " + from).toLongLong();
            if (progress) progress(table.name, 0, total);
            QStringList select = serverIdentifiers(cols);
            QString insert = "INSERT INTO " + quoted(table.name) + " (" + quotedList(cols);
            // E.g. three columns in a table without a serial: "?, ?, ?, " plus "?, ", with the
            // last ", " chopped, gives four marks for the three columns and rowid.
            QString marks = QString("?, ").repeated(int(cols.size()));
            if (!table.hasSerial()) {
                select.append("row_id");
                // Naming rowid as a target makes the file's rowid equal the server's row_id for
                // tables without a serial.
                insert += ", rowid";
                marks += "?, ";
            }
            marks.chop(2);
            Statement st(target.handle(), insert + ") VALUES (" + marks + ")");
            qint64 row = 0;
            // Rows come in the server's id order, so the file's insert order follows it.
            server.forEachRow("SELECT " + select.join(", ") + " FROM " + from + " ORDER BY " +
                                  serverIdentifier(table.rowidColumn),
                              {}, [&](const QVariantList& values) {
                                  st.exec(values);
                                  ++row;
                                  if (progress && row % 10000 == 0) progress(table.name, row, total);
                              });
            if (row != total)
                throw Error(QString("迁移数据表 %1 时行数不符（%2 行中复制了 %3 行）")
                                .arg(table.name)
                                .arg(total)
                                .arg(row));
            if (table.hasSerial()) {
                // The counter as the server has it: serials of deleted rows stay unused.
                const QVariant last =
                    server.scalar("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)",
                                  {from, serverIdentifier(table.rowidColumn)});
                // A null last value leaves the counter as the inserts left it; the UPDATE changes
                // nothing when the table has no sqlite_sequence row yet, and only then is one
                // inserted, while max keeps a higher counter already there.
                if (!last.isNull() &&
                    target.execute("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?",
                                   {last, table.name}) == 0)
                    target.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)",
                                   {table.name, last});
            }
            if (progress) progress(table.name, total, total);
            counts.rows.append({table.name, row});
        }
    });
    // The read transaction holds no changes; it is ended once the file has been filled.
    read.rollback();
    return counts;
}

QString backupServerRegister(const QString& address, const QString& dir, const MigrationProgress& progress) {
    // makeBackupBy supplies the path, and the per-table counts are dropped; its returned path is
    // the result.
    return makeBackupBy(dir, BackupReason::Manual,
                        [&](const QString& path) { migrateFromServer(address, path, progress); });
}

}  // namespace store
