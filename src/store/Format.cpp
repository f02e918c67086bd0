/*
 * Keeps a database file's format current and reports key values that the case-insensitive rule
 * makes equal. bringToCurrentFormat() reads the format from veyra_meta and refuses an unknown one.
 * For an older file it rebuilds the register tables in one transaction so that their key columns
 * compare without ASCII letter case, then tries the held-back unique keys. A single-column unique
 * index whose column already has collisions is created as a plain index, and its real text is
 * stored under a pending_unique: key in veyra_meta. applyPendingKeys() swaps that text in once the
 * collisions are gone. collisionReportLines() turns the report into lines for the operator, and
 * markCollisionsTold() records that they were shown.
 */
#include "store/Format.h"

#include <sqlite3.h>
#include <QRegularExpression>

#include "store/Connection.h"
#include "store/Error.h"
#include "store/Schema.h"

namespace store {

namespace {

// Columns of format 2 that compare without regard to ASCII letter case.
struct KeyColumns {
    const char* table;
    QStringList columns;
};
// The tables and key columns that the upgrade makes case-insensitive; a table missing from the
// file is skipped.
const QList<KeyColumns>& keyColumns() {
    static const QList<KeyColumns> k = {
        {"M_CORPORATION", {"SSN", "ORGCODE", "SUPERIORSSN"}},
        {"M_PERSON", {"IDCARD", "SSN"}},
        {"M_PSNAPPOINTEDHOSPITAL", {"IDCARD"}},
    };
    return k;
}

// The prefix is followed by an index name, and the value is that index's CREATE UNIQUE INDEX text.
const char* const kPendingPrefix = "pending_unique:";
// Holds "1" once the collisions have been shown; it is deleted when a run of applyPendingKeys()
// leaves no collisions.
const char* const kToldKey = "key_collisions_told";

QString meta(Connection& c, const QString& key) {
    return c.scalar("SELECT value FROM veyra_meta WHERE key = ?", {key}).toString();
}

void setMeta(Connection& c, const QString& key, const QString& value) {
    // The key is veyra_meta's primary key, so INSERT OR REPLACE overwrites an earlier value for
    // the same key.
    c.execute("INSERT OR REPLACE INTO veyra_meta (key, value) VALUES (?, ?)", {key, value});
}

bool tableExists(Connection& c, const QString& table) {
    // The name is matched without regard to case, as SQLite table names are.
    return c.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                    {table})
               .toInt() > 0;
}

// The table's CREATE text with COLLATE NOCASE after the declared type of each
// key column. Every column must be found once, as the program declared it.
QString withNoCaseKeys(const QString& table, QString sql, const QStringList& columns) {
    // Matches the column after an opening parenthesis or a comma, then a VARCHAR(n) type with no
    // COLLATE after it. The [(,] anchor keeps SSN from matching inside SUPERIORSSN. For example ",
    // SSN VARCHAR(20)" becomes ", SSN VARCHAR(20) COLLATE NOCASE". A column with another type, one
    // that already has a COLLATE, or one found twice gives a count other than 1, and the Error
    // stops the upgrade.
    for (const QString& col : columns) {
        const QRegularExpression re(
            "([(,]\\s*)(" + col + ")(\\s+VARCHAR\\s*\\(\\s*\\d+\\s*\\))(?!\\s+COLLATE)",
            QRegularExpression::CaseInsensitiveOption);
        int found = 0;
        QRegularExpressionMatchIterator it = re.globalMatch(sql);
        QList<QRegularExpressionMatch> matches;
        while (it.hasNext()) matches.append(it.next());
        found = int(matches.size());
        if (found != 1)
            throw Error(QString("数据表 %1 的列 %2 不是本程序建立时的样子，无法升级").arg(table, col));
        const QRegularExpressionMatch& m = matches.first();
        // capturedEnd(3) is the end of the type, so the insertion lands right after its closing
        // parenthesis. Each column works on the text the previous column left.
        sql.insert(m.capturedEnd(3), " COLLATE NOCASE");
    }
    return sql;
}

QString columnCollation(Connection& c, const QString& table, const QString& column) {
    // On failure or with no collation name the result is empty, which the upgrade's check treats
    // as not NOCASE.
    const char* collation = nullptr;
    const int rc = sqlite3_table_column_metadata(c.handle(), "main", table.toUtf8().constData(),
                                                 column.toUtf8().constData(), nullptr, &collation, nullptr,
                                                 nullptr, nullptr);
    return rc == SQLITE_OK && collation ? QString::fromUtf8(collation) : QString();
}

// Spellings of a column that its own rule makes equal to another stored one.
QList<KeyCollision> collisionsOf(Connection& c, const QString& table, const QString& column, bool caseOnly) {
    const QString t = quoteIdentifier(table), col = quoteIdentifier(column);
    // GROUP BY and IN follow the column's rule, so these are the groups the
    // rule merges; caseOnly leaves out values stored twice in the same spelling.
    const QString having = caseOnly ? "count(DISTINCT " + col + " COLLATE BINARY) > 1" : "count(*) > 1";
    const QString sql = "SELECT " + col + " FROM " + t + " WHERE " + col + " IN (SELECT " + col + " FROM " +
                        t + " WHERE " + col + " IS NOT NULL GROUP BY " + col + " HAVING " + having +
                        ") ORDER BY " + col + ", rowid";
    QList<KeyCollision> out;
    for (const QVariantList& row : c.select(sql)) {
        const QString v = row.value(0).toString();
        // Rows come sorted by the column's own rule, so the members of a group are adjacent. A new
        // group starts when sameKey() finds the value differs from the group's first. For example,
        // "a1", "A1", "b2", "B2" give two collisions of two values each.
        if (out.isEmpty() || !sameKey(out.last().values.first(), v)) out.append({table, column, {}});
        out.last().values.append(v);
    }
    return out;
}

struct IndexDef {
    QString name;
    QString sql;
    bool unique = false;
    QStringList columns;
};

// Only indexes that have SQL text are taken, so the automatic ones behind a table's UNIQUE or
// PRIMARY KEY come back with the table's CREATE text. This must run before the rename: the indexes
// go with the old table and are dropped with it.
QList<IndexDef> indexesOf(Connection& c, const QString& table) {
    QList<IndexDef> out;
    const auto rows = c.select(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND sql IS "
        "NOT NULL "
        "ORDER BY rowid",
        {table});
    for (const QVariantList& r : rows) {
        IndexDef d{r[0].toString(), r[1].toString(), false, {}};
        // The index list is read again for each index; an index not found in it stays non-unique.
        for (const QVariantList& l : c.select("SELECT name, \"unique\" FROM pragma_index_list(?)", {table}))
            if (l[0].toString() == d.name) d.unique = l[1].toInt() != 0;
        for (const QVariantList& i :
             c.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {d.name}))
            d.columns.append(i[0].toString());
        out.append(d);
    }
    return out;
}

// Creates an index as it was declared; a unique one that the key rule's
// collisions hold back stands in as a plain index and waits in veyra_meta.
void createIndex(Connection& c, const QString& table, const IndexDef& d) {
    // Only single-column unique indexes are held back. The count(*) test counts any repeat,
    // including the same spelling stored twice. A multi-column unique index is created as
    // declared.
    if (d.unique && d.columns.size() == 1 && !collisionsOf(c, table, d.columns.first(), false).isEmpty()) {
        static const QRegularExpression unique("^\\s*CREATE\\s+UNIQUE\\s+INDEX",
                                               QRegularExpression::CaseInsensitiveOption);
        QString plain = d.sql;
        // Only the leading words change, so the index keeps its name, table and columns, and
        // applyPendingKeys() can find it by name.
        plain.replace(unique, "CREATE INDEX");
        c.executeScript(plain + ";");
        setMeta(c, kPendingPrefix + d.name, d.sql);
        return;
    }
    c.executeScript(d.sql + ";");
}

// Format 1 to 2: SQLite cannot change a column's collation in place, so each
// register table is built again with the same columns in the same order, the
// same rowids (serials and the institution rows' order) and the same
// AUTOINCREMENT counter, then its indexes; views are dropped and made again
// around it because they name the tables.
void upgradeFrom1(Connection& c) {
    struct Named {
        QString type, name, sql;
    };
    QList<Named> dependents;
    // The texts are kept in rowid order, so the views and triggers are made again in the order
    // they were first created.
    for (const QVariantList& r :
         c.select("SELECT type, name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') "
                  "AND sql IS NOT NULL ORDER BY rowid"))
        dependents.append({r[0].toString(), r[1].toString(), r[2].toString()});
    for (const Named& d : dependents)
        c.executeScript("DROP " + d.type.toUpper() + " " + quoteIdentifier(d.name) + ";");
    // sqlite_sequence exists only once some table uses AUTOINCREMENT, so it is checked once before
    // the loop.
    const bool haveSequence = tableExists(c, "sqlite_sequence");

    for (const KeyColumns& k : keyColumns()) {
        const QString table = QString::fromLatin1(k.table);
        if (!tableExists(c, table)) continue;
        const QString created =
            c.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                     {table})
                .toString();
        // Built from the unchanged text, so a table that is not as the program declared it throws
        // before anything is renamed.
        const QString newSql = withNoCaseKeys(table, created, k.columns);
        const QList<IndexDef> indexes = indexesOf(c, table);
        const QVariant sequence =
            haveSequence ? c.scalar("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE", {table})
                         : QVariant();
        const qint64 rows = countRows(c.handle(), table);
        QStringList cols;
        for (const QString& name : visibleColumns(c.handle(), table)) cols.append(quoteIdentifier(name));

        // The old table is renamed aside until its rows are copied; the copy names rowid
        // explicitly, so each row keeps its rowid.
        const QString old = table + "__format1";
        c.executeScript("ALTER TABLE " + quoteIdentifier(table) + " RENAME TO " + quoteIdentifier(old) + ";");
        c.executeScript(newSql + ";");
        c.execute("INSERT INTO " + quoteIdentifier(table) + " (rowid, " + cols.join(", ") +
                  ") SELECT rowid, " + cols.join(", ") + " FROM " + quoteIdentifier(old) + " ORDER BY rowid");
        c.executeScript("DROP TABLE " + quoteIdentifier(old) + ";");
        if (!sequence.isNull()) {
            // The counter never goes back: serials of deleted rows stay unused.
            if (c.execute("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?", {sequence, table}) ==
                0)
                c.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {table, sequence});
        }
        // The row count must match and each key column must now report NOCASE; either failure
        // throws out of the caller's transaction before it is committed.
        if (countRows(c.handle(), table) != rows) throw Error(QString("升级数据表 %1 时行数不符").arg(table));
        for (const QString& col : k.columns)
            if (columnCollation(c, table, col).compare("NOCASE", Qt::CaseInsensitive) != 0)
                throw Error(QString("升级后数据表 %1 的列 %2 仍区分大小写").arg(table, col));
        // Indexes are made after the data is in, so a unique index that the new rule breaks is
        // held back by createIndex() instead of failing the upgrade.
        for (const IndexDef& d : indexes) createIndex(c, table, d);
    }
    for (const Named& d : dependents) c.executeScript(d.sql + ";");
    // Written in the same transaction as the rebuild, so the format number changes only if the
    // tables did.
    setMeta(c, "format", "2");
}

// Applies every waiting unique key whose collisions are gone; returns the
// collisions of the others.
QList<KeyCollision> applyPendingKeys(Connection& c) {
    QList<KeyCollision> left;
    const auto pending =
        c.select("SELECT key, value FROM veyra_meta WHERE substr(key, 1, ?) = ? ORDER BY key",
                 {int(qstrlen(kPendingPrefix)), QString::fromLatin1(kPendingPrefix)});
    // With nothing pending the told flag is left as it is.
    if (pending.isEmpty()) return left;
    for (const QVariantList& p : pending) {
        const QString key = p[0].toString();
        // The index name is what follows the prefix; "pending_unique:IDX_A" names IDX_A.
        const QString name = key.mid(int(qstrlen(kPendingPrefix)));
        const QString table =
            c.scalar("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?", {name})
                .toString();
        const auto cols = c.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {name});
        if (table.isEmpty() || cols.size() != 1) {
            // The stand-in index is gone; the rule is made again from its text.
            c.execute("DELETE FROM veyra_meta WHERE key = ?", {key});
            continue;
        }
        // Any collision, even an exact repeat, keeps the index waiting, and its groups are
        // returned for the report.
        const QList<KeyCollision> found = collisionsOf(c, table, cols.first().value(0).toString(), false);
        if (!found.isEmpty()) {
            left += found;
            continue;
        }
        // The drop and the create share a transaction, so a failure of the unique index leaves the
        // plain index and its pending key in place.
        Transaction t(c);
        c.executeScript("DROP INDEX " + quoteIdentifier(name) + ";");
        c.executeScript(p[1].toString() + ";");
        c.execute("DELETE FROM veyra_meta WHERE key = ?", {key});
        t.commit();
    }
    // The told flag is cleared only when every pending key has been applied, so collisions that
    // come later are reported again.
    if (left.isEmpty()) c.execute("DELETE FROM veyra_meta WHERE key = ?", {QString::fromLatin1(kToldKey)});
    return left;
}

}  // namespace

// Equal when both have the same length and each pair of characters is identical or differs only in
// ASCII letter case, as NOCASE compares. "ab1" equals "AB1", but "é" and "É" differ.
bool sameKey(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x == y) continue;
        if (x.unicode() < 128 && y.unicode() < 128 &&
            QChar::toLower(x.unicode()) == QChar::toLower(y.unicode()))
            continue;
        return false;
    }
    return true;
}

int fileFormat(Connection& c) {
    const QString v = meta(c, "format");
    // A file with no format row is format 1; a value that is not a number gives 0, which
    // bringToCurrentFormat() refuses.
    return v.isEmpty() ? 1 : v.toInt();
}

FormatReport bringToCurrentFormat(Connection& c) {
    FormatReport r;
    r.formatBefore = fileFormat(c);
    // A newer format and a value below 1 get the same refusal, before anything is written.
    if (r.formatBefore > kCurrentFormat || r.formatBefore < 1)
        throw Error(newerFormatText(c.path(), meta(c, "format")));
    if (r.formatBefore < kCurrentFormat) {
        try {
            Transaction t(c);
            upgradeFrom1(c);
            t.commit();
        } catch (const Error& e) {
            // Only an Error is caught and rethrown with the file and the target format; other
            // exceptions pass through as they are.
            throw Error(QString("无法把数据库文件“%1”升级到格式 %2，文件未作改动：%3")
                            .arg(c.path())
                            .arg(kCurrentFormat)
                            .arg(e.text()));
        }
        r.upgraded = true;
        // Computed only right after an upgrade, with caseOnly so that exact repeats are left out,
        // and reported apart from the pending keys' collisions.
        if (tableExists(c, "M_CORPORATION"))
            r.otherCollisions = collisionsOf(c, "M_CORPORATION", "ORGCODE", true);
    }
    r.collisions = applyPendingKeys(c);
    // Set only when collisions remain and the flag was already stored.
    r.collisionsTold = !r.collisions.isEmpty() && meta(c, kToldKey) == "1";
    return r;
}

void markCollisionsTold(Connection& c) {
    setMeta(c, kToldKey, "1");
}

namespace {
QString keyLabel(const KeyCollision& k) {
    if (k.column.compare("IDCARD", Qt::CaseInsensitive) == 0) return "公民身份号码";
    if (k.column.compare("ORGCODE", Qt::CaseInsensitive) == 0) return "组织机构代码";
    // SSN is labelled by table: in M_PERSON it is a person's number, and any other table gets the
    // plain label.
    return k.table.compare("M_PERSON", Qt::CaseInsensitive) == 0 ? "人员的社保登记证号码" : "社保登记证号码";
}
}  // namespace

QStringList collisionReportLines(const FormatReport& r) {
    if (r.collisions.isEmpty() && r.otherCollisions.isEmpty()) return {};
    QStringList lines;
    lines << "社保登记证号码、公民身份号码和组织机构代码现在不区分字母大小写。"
          << "以下号码只有字母大小写不同，系统把它们看作同一个号码；所有记录都已保留：";
    // The pending keys' collisions come first, then the ORGCODE ones, one line per group with its
    // spellings joined.
    for (const QList<KeyCollision>* list : {&r.collisions, &r.otherCollisions})
        for (const KeyCollision& k : *list) lines << keyLabel(k) + "：" + k.values.join("、");
    lines << QString();
    // Each advice line appears only when its kind of collision was found.
    if (!r.collisions.isEmpty())
        lines << "请在“查询编辑”中修改或删除重复的单位或人员。全部改正后，号码不得重复的规则会自动恢复。";
    if (!r.otherCollisions.isEmpty())
        lines << "请在“查询编辑”中改正重复的组织机构代码，否则保存这些单位时会提示“已经存在该组织机构代码”。";
    return lines;
}

}  // namespace store
