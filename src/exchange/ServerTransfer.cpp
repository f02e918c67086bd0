#include "exchange/ServerTransfer.h"

#include <sqlite3.h>
#include <QHash>
#include <QSet>
#include <cstdio>

#include "exchange/RowsChecksum.h"
#include "store/Column.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ServerRegister.h"
#include "store/Statement.h"

namespace exchange {

namespace {

// A key as the register compares it: ASCII letters in one case, every other
// byte as it is (the working database's NOCASE, the server's
// upper(... COLLATE "C")).
QByteArray folded(QByteArrayView key) {
    QByteArray k(key.data(), key.size());
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
}

// Column i of the source's current row as COPY writes it into a column of
// the given kind. Into text the engine's own text of a number, as a text
// column of the working database would store it.
QVariant valueOf(sqlite3_stmt* s, int i, store::Column::Kind kind) {
    const auto text = [&] {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return QString::fromUtf8(p ? p : "", sqlite3_column_bytes(s, i));
    };
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return kind == store::Column::Kind::Text ? QVariant(text())
                                                     : QVariant(qlonglong(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return kind == store::Column::Kind::Text ? QVariant(text())
                                                     : QVariant(sqlite3_column_double(s, i));
        case SQLITE_TEXT:
            return text();
        default: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
            return QByteArray(p ? p : "", sqlite3_column_bytes(s, i));
        }
    }
}

const store::ServerTable& serverTable(const QString& name) {
    for (const store::ServerTable& t : store::serverTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    throw store::Error(QString("no such table: %1").arg(name));
}

}  // namespace

struct ServerTransfer::Plan {
    Register reg;
    QString table;
    int keyPos;     // duplicate key, read as text
    int serialPos;  // column that receives a serial of the register; -1 for none
    int lookupPos;  // source column whose text finds that serial
    QString notFound;
    QString duplicateLine;
    QString cancelLine;
    int* total;
    int* skipped;
};

// The register's keys, folded, and this run's as it writes them: employers
// and persons with their serials (-1 until their rows are read back after
// the load), institution rows by ID number.
struct ServerTransfer::Keys {
    QHash<QByteArray, qint64> employers;
    QHash<QByteArray, qint64> persons;
    QSet<QByteArray> institutions;
    qint64 lastEmployer = 0;
    qint64 lastPerson = 0;
};

ServerTransfer::ServerTransfer(sqlite3* source, store::ServerConnection& target, TransferObserver& observer,
                               TransferLog* log)
    : source_(source), target_(target), observer_(observer), log_(log) {}

ServerTransfer::~ServerTransfer() = default;

void ServerTransfer::log(const QString& line) {
    pending_.add(line);
    if (pending_.size() >= 1000) flush();
}

void ServerTransfer::flush() {
    if (pending_.isEmpty()) return;
    if (log_) log_->append(pending_);
    const qsizetype n = pending_.size();
    pending_.clear();
    observer_.logLines(n);
}

QString ServerTransfer::failedAt() const {
    return rowPlace(atTable_, atRow_);
}

void ServerTransfer::transferTable(const Plan& plan, Keys& keys) {
    const store::ServerTable& table = serverTable(plan.table);
    const QList<store::Column>& targetCols = table.columns;
    const int n = int(targetCols.size());
    const QStringList sourceCols = store::visibleColumns(source_, plan.table);
    if (sourceCols.isEmpty()) throw store::Error(QString("no such table: %1").arg(plan.table));
    if (sourceCols.size() < n)
        throw store::Error(QString("来源数据表 %1 只有 %2 列，本地库需要 %3 列")
                               .arg(plan.table)
                               .arg(sourceCols.size())
                               .arg(n));
    QStringList selectList, insertCols;
    for (int i = 0; i < n; ++i) selectList.append(store::quoteIdentifier(sourceCols[i]));
    const int firstInsert = plan.serialPos == 0 ? 0 : 1;
    for (int i = firstInsert; i < n; ++i) insertCols.append(targetCols[i].name);
    store::Statement read(source_, "SELECT " + selectList.join(", ") + " FROM main." +
                                       store::quoteIdentifier(plan.table) + " ORDER BY rowid");
    const qint64 total = store::countRows(source_, plan.table);
    if (plan.total) *plan.total = int(total);
    if (plan.skipped) *plan.skipped = 0;
    observer_.tableStarted(plan.reg, int(total));

    const bool utf8 = storesUtf8(source_);
    sqlite3_stmt* src = read.handle();
    const auto textAt = [&](int i) { return textBytes(sqlite3_column_value(src, i), utf8); };
    int row = 0;
    atTable_ = plan.reg;
    target_.copyIn(table.name, insertCols, [&](QVariantList& values) {
        for (;;) {
            // A row the source cannot give is the next one.
            atRow_ = row + 1;
            if (!read.step()) return false;
            ++row;
            observer_.rowReached(plan.reg, row);
            const int keyType = sqlite3_column_type(src, plan.keyPos);
            const QByteArrayView key = textAt(plan.keyPos);
            const QByteArray k = folded(key);
            // The duplicate test comes first: a duplicate is skipped before
            // its serial is needed (and before a missing one is an error).
            const bool duplicate = plan.reg == Register::Employers ? keys.employers.contains(k)
                                   : plan.reg == Register::Persons ? keys.persons.contains(k)
                                                                   : keys.institutions.contains(k);
            if (duplicate) {
                log(plan.duplicateLine + QString::fromUtf8(key.data(), key.size()));
                log(plan.cancelLine);
                if (plan.skipped) ++*plan.skipped;
                continue;
            }
            qint64 serial = 0;
            if (plan.lookupPos >= 0) {
                const QByteArrayView lookupKey = textAt(plan.lookupPos);
                const QHash<QByteArray, qint64>& serials =
                    plan.reg == Register::Persons ? keys.employers : keys.persons;
                const auto found = serials.constFind(folded(lookupKey));
                if (found == serials.constEnd())
                    throw store::Error(
                        plan.notFound.arg(QString::fromUtf8(lookupKey.data(), lookupKey.size())));
                serial = *found;
            }
            for (int i = firstInsert; i < n; ++i)
                values.append(i == plan.serialPos ? QVariant(serial) : valueOf(src, i, targetCols[i].kind));
            // A key stored as null (or a blob) is found by no test of text.
            if (keyType != SQLITE_NULL && keyType != SQLITE_BLOB) {
                if (plan.reg == Register::Employers)
                    keys.employers.insert(k, -1);
                else if (plan.reg == Register::Persons)
                    keys.persons.insert(k, -1);
                else
                    keys.institutions.insert(k);
            }
            return true;
        }
    });
    read.reset();
    atRow_ = 0;  // a later failure is not this row's
    // The serials the register gave this run's rows, for the rows that follow.
    if (plan.reg == Register::Employers)
        target_.forEachRow("SELECT ssn, corpsn FROM m_corporation WHERE corpsn > ? AND ssn IS NOT NULL",
                           {keys.lastEmployer}, [&](const QVariantList& r) {
                               keys.employers.insert(folded(r[0].toString().toUtf8()), r[1].toLongLong());
                           });
    else if (plan.reg == Register::Persons)
        target_.forEachRow("SELECT idcard, psnsn FROM m_person WHERE psnsn > ? AND idcard IS NOT NULL",
                           {keys.lastPerson}, [&](const QVariantList& r) {
                               keys.persons.insert(folded(r[0].toString().toUtf8()), r[1].toLongLong());
                           });
    observer_.tableFinished(plan.reg, row);
    flush();
}

bool ServerTransfer::run() {
    atRow_ = 0;
    counts_ = {};
    error_.clear();
    failure_.reset();
    pending_.clear();
    const auto plan = [](Register reg, const char* table, int keyPos, int serialPos, int lookupPos,
                         int* total, int* skipped) {
        const RegisterTexts& texts = registerTexts(reg);
        return Plan{reg,          table, keyPos, serialPos, lookupPos, texts.notFound, texts.duplicate,
                    texts.cancel, total, skipped};
    };
    const Plan employers =
        plan(Register::Employers, "M_CORPORATION", 1, -1, -1, &counts_.employers, &counts_.employersSkipped);
    const Plan persons =
        plan(Register::Persons, "M_PERSON", 2, 1, 41, &counts_.persons, &counts_.personsSkipped);
    const Plan institutions =
        plan(Register::Institutions, "M_PSNAPPOINTEDHOSPITAL", 8, 0, 8, nullptr, nullptr);
    try {
        store::ServerTransaction tx(target_);
        // Other desks may read meanwhile, but store nothing the keys below
        // would miss; a desk's save waits (or ends in the lock timeout, in words).
        target_.execute(
            "LOCK TABLE m_corporation, m_person, m_psnappointedhospital IN SHARE ROW EXCLUSIVE MODE");
        Keys keys;
        target_.forEachRow("SELECT ssn, corpsn FROM m_corporation", {}, [&](const QVariantList& r) {
            keys.lastEmployer = qMax(keys.lastEmployer, r[1].toLongLong());
            if (!r[0].isNull()) keys.employers.insert(folded(r[0].toString().toUtf8()), r[1].toLongLong());
        });
        target_.forEachRow("SELECT idcard, psnsn FROM m_person", {}, [&](const QVariantList& r) {
            keys.lastPerson = qMax(keys.lastPerson, r[1].toLongLong());
            if (!r[0].isNull()) keys.persons.insert(folded(r[0].toString().toUtf8()), r[1].toLongLong());
        });
        target_.forEachRow(
            "SELECT idcard FROM m_psnappointedhospital WHERE idcard IS NOT NULL", {},
            [&](const QVariantList& r) { keys.institutions.insert(folded(r[0].toString().toUtf8())); });
        transferTable(employers, keys);
        transferTable(persons, keys);
        transferTable(institutions, keys);
        if (dryRun_)
            tx.rollback();
        else
            tx.commit();
    } catch (const std::exception& e) {
        const auto* se = dynamic_cast<const store::Error*>(&e);
        error_ = se ? se->text() : QString::fromLocal8Bit(e.what());
        failure_ = se ? *se : store::Error(error_);
        if (target_.inTransaction()) {
            try {
                target_.rollback();
            } catch (const store::Error& again) {
                // The connection is gone: the server has dropped the transaction.
                std::fprintf(stderr, "veyra: rolling back an import: %s\n", qPrintable(again.text()));
            }
        }
        flush();
        return false;
    }
    for (const QString& line : statisticsLines(counts_)) log(line);
    flush();
    return true;
}

}  // namespace exchange
