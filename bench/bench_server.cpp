// Imports of a submission file into an empty shared register on PostgreSQL:
// veyra's import (the file checks, the rules row by row, the log) beside
// PostgreSQL doing the same work set-based (the file's integrity check, its
// rows loaded by COPY, then three INSERT ... SELECT that skip the keys held
// or repeated and find the serials by join), in one transaction each, in
// interleaved pairs. Needs a server: VEYRA_TEST_PG as tests/support/pg_cluster.sh sets it.
//   bench_server [--pairs N] [employers persons]   (default 3 pairs, 10000 100000)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "Pairs.h"
#include "RegisterGenerator.h"
#include "SetBased.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/TransferLog.h"
#include "platform/Clock.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ServerRegister.h"
#include "store/Statement.h"
#include "support/ServerTestSupport.h"

namespace {

class Quiet : public exchange::CommandObserver {
  public:
    void tableStarted(exchange::Register, int) override {}
    void rowReached(exchange::Register, int) override {}
    void tableFinished(exchange::Register, int) override {}
    void logLines(qsizetype) override {}
    void message(const QString& text) override { last = text; }
    void checking(const QString&, qint64, qint64) override {}
    QString last;
};

// The floor: the file checked as the import checks it, its rows into
// temporary tables by COPY, then one statement per register.
void setBasedImport(const QString& file, const QString& address) {
    // Checks the file as the import does before anything is read, so a damaged file stops here as
    // it would stop the import, with nothing sent to the server.
    bench::integrityCheck(file);
    store::Connection source;
    source.open(file, store::databasePassword(), store::Connection::Mode::ReadOnly);
    store::ServerConnection server;
    server.open(address);
    // One transaction for the whole load; the ON COMMIT DROP temporary tables vanish when it
    // commits.
    store::ServerTransaction t(server);
    for (const store::ServerTable& table : store::serverTables()) {
        if (!table.isRegister) continue;
        const QString name = store::serverIdentifier(table.name);
        // Each register gets a temporary table s_<name> with the register's columns and no rows.
        server.execute("CREATE TEMP TABLE s_" + name + " ON COMMIT DROP AS SELECT " +
                       store::serverIdentifiers(table.columnNames()).join(", ") + " FROM " + name +
                       " WITH NO DATA");
        // ord takes the source row's rowid, so that file order can still be used after COPY: to
        // pick the first of repeated keys and to insert in that order.
        server.execute("ALTER TABLE s_" + name + " ADD COLUMN ord bigint");
        QStringList cols = table.columnNames(), quoted;
        for (const QString& c : cols) quoted.append(store::quoteIdentifier(c));
        // The rowid is read last, so it fills the ord column that is appended to cols below.
        store::Statement read(source.handle(), "SELECT " + quoted.join(", ") + ", rowid FROM " +
                                                   store::quoteIdentifier(table.name) + " ORDER BY rowid");
        cols.append("ord");
        // COPY pulls rows through the callback until it returns false; each row arrives as the
        // register's columns followed by the rowid.
        server.copyIn("s_" + name, cols, [&](QVariantList& values) {
            if (!read.step()) return false;
            values = read.row();
            return true;
        });
        // Resets the statement once the rows are done, before the next table's statement is made.
        read.reset();
    }
    // Keys are compared as upper(col COLLATE "C"), so keys that differ only in letter case count
    // as one key under byte order. For example, "ab1" and "AB1" both become "AB1".
    const QString key = "upper(%1 COLLATE \"C\")";
    const auto k = [&](const QString& col) { return key.arg(col); };
    // Inserts employers, leaving out the first column of the register's list. DISTINCT ON ordered
    // by key and then ord keeps the earliest row of each key: if "x9" is at ord 3 and "X9" at ord
    // 7, only ord 3 is kept. NOT EXISTS skips keys the register already holds, and the final ORDER
    // BY ord inserts rows in file order.
    server.execute("INSERT INTO m_corporation (" +
                   store::serverIdentifiers(store::serverTables()[0].columnNames().mid(1)).join(", ") +
                   ") SELECT " +
                   store::serverIdentifiers(store::serverTables()[0].columnNames().mid(1)).join(", ") +
                   " FROM (SELECT DISTINCT ON (" + k("ssn") + ") * FROM s_m_corporation ORDER BY " +
                   k("ssn") + ", ord) d WHERE NOT EXISTS (SELECT 1 FROM m_corporation m WHERE " + k("m.ssn") +
                   " = " + k("d.ssn") + ") ORDER BY ord");
    // Leaves out the first two columns of the person list; corpsn is supplied separately, below.
    QStringList personCols = store::serverIdentifiers(store::serverTables()[1].columnNames().mid(2));
    // Each person's corpsn comes from the employer row whose ssn matches under the same key. The
    // employers are inserted first, in this same transaction, so they can be found here. Repeated
    // or already held idcards are skipped as for employers.
    server.execute("INSERT INTO m_person (corpsn, " + personCols.join(", ") +
                   ") SELECT (SELECT corpsn FROM m_corporation c WHERE " + k("c.ssn") + " = " + k("d.ssn") +
                   "), " + personCols.join(", ") + " FROM (SELECT DISTINCT ON (" + k("idcard") +
                   ") * FROM s_m_person ORDER BY " + k("idcard") +
                   ", ord) d WHERE NOT EXISTS (SELECT 1 FROM m_person m WHERE " + k("m.idcard") + " = " +
                   k("d.idcard") + ") ORDER BY ord");
    QStringList hospCols = store::serverIdentifiers(store::serverTables()[2].columnNames().mid(1));
    // Finds psnsn by idcard among the persons just inserted. Keeps one row per idcard, the first
    // in file order, and skips idcards already present.
    server.execute("INSERT INTO m_psnappointedhospital (psnsn, " + hospCols.join(", ") +
                   ") SELECT (SELECT psnsn FROM m_person p WHERE " + k("p.idcard") + " = " + k("d.idcard") +
                   "), " + hospCols.join(", ") + " FROM (SELECT DISTINCT ON (" + k("idcard") +
                   ") * FROM s_m_psnappointedhospital ORDER BY " + k("idcard") +
                   ", ord) d WHERE NOT EXISTS (SELECT 1 FROM m_psnappointedhospital m WHERE " +
                   k("m.idcard") + " = " + k("d.idcard") + ") ORDER BY ord");
    t.commit();
}

}  // namespace

int main(int argc, char** argv) {
    bench::enableUriFilenames();
    QCoreApplication app(argc, argv);
    // The numbers are used in the order pairs, employers, persons. Without arguments they are 3,
    // 10000 and 100000, as the usage line says.
    const bench::Sizes sizes = bench::parseSizes(app.arguments().mid(1));
    const int pairs = sizes.pairs, employers = sizes.employers, persons = sizes.persons;
    // With no test cluster configured there is nothing to measure against. The program exits with
    // 2, kept apart from 1, which means an export or import failed.
    if (testing_support::testClusterConninfo().isEmpty()) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(testing_support::noTestClusterText()));
        return 2;
    }
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString db = bench::prepareWorkingDirectory(dir.filePath("a"), employers, persons);
    // Fixes the program's day before the export, so that date-dependent content is the same on
    // every run.
    platform::setToday(QDate(2026, 12, 10));
    const QString file = dir.filePath("a/submission.mdb");
    exchange::TransferLog log;
    Quiet quiet;
    {
        // The commands object lives only in this block, so it is destroyed before any timing
        // starts.
        exchange::ExchangeCommands commands(log, quiet);
        if (commands.exportTo(db, file) != exchange::CommandResult::Committed) {
            std::fprintf(stderr, "bench_server: the export failed: %s\n", qPrintable(commands.errorText()));
            return 1;
        }
    }
    std::printf("submission file: %d employers, %d persons, %d institution rows; made in %.0f ms\n",
                employers, persons, persons, double(t.elapsed()));

    // Each run into a register of its own, made beforehand (not measured).
    std::unique_ptr<testing_support::ServerDatabase> target;
    // Destroys the previous target database object before making a new one, then creates an empty
    // register in it. Every import therefore starts from an empty register.
    const auto fresh = [&] {
        target.reset();
        target = std::make_unique<testing_support::ServerDatabase>();
        store::createServerRegister(target->address());
    };
    bool failed = false;
    // interleave runs the set-based load and the program's import by turns, calling fresh before
    // each run.
    const bench::Pairs imports = bench::interleave(
        pairs, [&] { return bench::inProcess([&] { setBasedImport(file, target->address()); }); },
        [&] {
            bench::Run r;
            // The window's and veyra-transfer's import, without the process.
            r = bench::inProcess([&] {
                exchange::ExchangeCommands commands(log, quiet);
                if (commands.importIntoServer(file, target->address()) !=
                    exchange::CommandResult::Committed) {
                    std::fprintf(stderr, "bench_server: the import failed: %s\n",
                                 qPrintable(commands.errorText()));
                    failed = true;
                }
            });
            // failed is shared by every import run and is never cleared here. Once one import
            // fails, it stays true for that run's ok flag, for every later run, and for the exit
            // code.
            r.ok = !failed;
            // Clears the transfer log so that it does not grow from one import to the next.
            log.clear();
            return r;
        },
        fresh);
    bench::report("import into an empty server register", imports, 2.0);
    target.reset();
    return failed ? 1 : 0;
}
