// veyra-transfer: the data exchange window's import, export and file checks
// from the command line, for offices that merge many submission files.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "exchange/ExchangeCommands.h"
#include "exchange/Paths.h"
#include "exchange/TransferLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RegisterLock.h"
#include "platform/Settings.h"
#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/ErrorText.h"
#include "store/Format.h"
#include "store/ServerConnection.h"
#include "store/ServerMigration.h"
#include "store/ServerRegister.h"

namespace {

// Exit codes of the process. main merges per-file results with qMax, so a higher value wins: one
// refused file (1) and one rolled-back file (2) end the run with 2. Usage (64) is only ever
// returned directly and is never merged.
enum Exit { Ok = 0, Refused = 1, RolledBack = 2, LogUnwritten = 3, Usage = 64 };

// Writes the text in the local 8-bit encoding with a newline and no flush. Code that mixes both
// streams flushes stdout itself where the order on a shared terminal matters.
void out(FILE* f, const QString& text) {
    const QByteArray b = text.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
    std::fputc('\n', f);
}

const char* const kUsage =
    "用法：\n"
    "  veyra-transfer import FILE... [--into DB|postgresql:连接参数]\n"
    "                                              把报盘文件逐个导入工作库或服务器登记库\n"
    "  veyra-transfer export [--from DB|postgresql:连接参数] [--to FILE]\n"
    "                                              把工作库或服务器登记库导出到报盘文件\n"
    "  veyra-transfer check FILE... [--into DB|postgresql:连接参数]\n"
    "                                              只检查报盘文件能否导入\n"
    "  veyra-transfer migrate --from DB --into postgresql:连接参数\n"
    "                                              把整个工作库迁移到服务器上的空数据库\n"
    "  veyra-transfer migrate --from postgresql:连接参数 --into NEW.mdb\n"
    "                                              把服务器登记库复制成新的工作库\n"
    "  veyra-transfer backup --from postgresql:连接参数 [--into DIR]\n"
    "                                              把服务器登记库备份到备份目录（工作库格式）\n"
    "  veyra-transfer restore --from BACKUP.mdb --into postgresql:连接参数 --yes\n"
    "                                              用备份替换服务器登记库的全部内容\n"
    "  veyra-transfer --help | --version\n"
    "DB 缺省为当前目录下的 Enterprise.mdb。详见 man veyra-transfer。";

// Prints the synopsis on standard error and returns the Usage code, so callers can write `return
// usage()`. A lone --help prints the same text on standard output with exit 0 instead.
int usage() {
    out(stderr, kUsage);
    return Usage;
}

// Log lines on standard output (read back from the log as they arrive),
// messages where they belong, progress on a terminal's standard error.
class Console : public exchange::CommandObserver {
  public:
    // tty_ is fixed at construction. Progress is drawn only when standard error is a terminal, so
    // a redirected run gets no carriage-return lines. The clock starts here, so the first progress
    // line waits at least 200 ms.
    explicit Console(const exchange::TransferLog& log) : log_(log), tty_(isatty(STDERR_FILENO) != 0) {
        clock_.start();
    }

    // Stores the register and its row count for the progress text of later rowReached calls, which
    // ignore their own register argument.
    void tableStarted(exchange::Register t, int total) override {
        table_ = t;
        total_ = total;
    }
    void rowReached(exchange::Register, int row) override {
        // Redraws at most once per 200 ms because show restarts the clock. For example, rows
        // reached 50 ms and then 210 ms after a redraw draw only the second.
        if (tty_ && clock_.elapsed() >= 200)
            show(QString("%1 %2/%3").arg(name(), QString::number(row), QString::number(total_)));
    }
    // Nothing is drawn at a table's end. The next log output or clearLine erases the progress
    // line.
    void tableFinished(exchange::Register, int) override {}
    // The count argument is ignored. Instead the log's current size is compared with printed_, and
    // only the bytes appended since the last call go to stdout, so each log byte is printed once
    // even if calls are merged or repeated.
    void logLines(qsizetype) override {
        clearLine();
        const qsizetype size = log_.size();
        // With no new bytes nothing is written and printed_ stays as it was.
        if (size <= printed_) return;
        const QByteArray b = log_.utf8(printed_, size - printed_);
        std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
        printed_ = size;
    }
    void message(const QString& text) override {
        // The log's own closing line says it on standard output.
        if (text == "操作完毕！") return;
        clearLine();
        // Flushing stdout before writing to stderr keeps earlier log lines ahead of the message
        // when both streams share one terminal.
        std::fflush(stdout);
        // A message box breaks lines at "\r"; a terminal would write over them.
        out(stderr, QString(text).replace('\r', '\n'));
    }
    void detail(const QString& text) override {
        clearLine();
        out(stderr, "veyra-transfer: " + text);
    }
    // The percentage uses integer division: done 3 of total 8 gives 37%. A total of 0 or less
    // shows the stage name with an ellipsis instead, so no division by zero happens. It follows
    // the same terminal-only rule and 200 ms throttle as rowReached.
    void checking(const QString& stage, qint64 done, qint64 total) override {
        if (!tty_ || clock_.elapsed() < 200) return;
        show(total > 0 ? QString("%1 %2%").arg(stage).arg(done * 100 / total) : stage + "……");
    }
    // Erases the progress line with a carriage return and an erase-to-end-of-line escape, but only
    // if one is on screen. Output written afterwards then starts on a clean line. main calls it
    // before each check report and at exit.
    void clearLine() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

  private:
    // Any register other than employers and persons gets the designated-institution title.
    QString name() const {
        switch (table_) {
            case exchange::Register::Employers:
                return "单位信息";
            case exchange::Register::Persons:
                return "个人信息";
            default:
                return "定点医疗机构信息";
        }
    }
    // Overwrites the previous progress line in place without a newline, marks it shown so
    // clearLine erases it, and restarts the throttle clock.
    void show(const QString& text) {
        std::fflush(stdout);
        std::fputs("\r\033[K", stderr);
        const QByteArray b = text.toLocal8Bit();
        std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
        std::fflush(stderr);
        shown_ = true;
        clock_.restart();
    }

    const exchange::TransferLog& log_;
    // Byte offset into the log up to which text has already been copied to standard output.
    qsizetype printed_ = 0;
    bool tty_;
    bool shown_ = false;
    QElapsedTimer clock_;
    exchange::Register table_ = exchange::Register::Employers;
    int total_ = 0;
};

// Maps a table name, ignoring case, to a display title. Any table not listed is treated as a code
// table and shown with its own name.
QString tableTitle(const QString& table) {
    if (table.compare("M_CORPORATION", Qt::CaseInsensitive) == 0) return "单位信息";
    if (table.compare("M_PERSON", Qt::CaseInsensitive) == 0) return "个人信息";
    if (table.compare("M_PSNAPPOINTEDHOSPITAL", Qt::CaseInsensitive) == 0) return "定点医疗机构信息";
    if (table.compare("M_UserManager", Qt::CaseInsensitive) == 0) return "操作员";
    return "代码表 " + table;
}

// Each table's rows on a terminal's standard error as they go.
store::MigrationProgress tableProgress(bool tty) {
    // The clock sits in a shared pointer, so every copy of the returned callback shares one
    // throttle.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [tty, clock](const QString& table, qint64 row, qint64 total) {
        // A table's first and last rows always draw, and rows in between draw only 200 ms after
        // the last draw. Out of 500 rows, 0/500 draws, 10/500 at 30 ms does not, and 500/500
        // always does.
        if (!tty || (row != 0 && row != total && clock->elapsed() < 200)) return;
        clock->restart();
        const QByteArray b = QString("%1 %2/%3").arg(tableTitle(table)).arg(row).arg(total).toLocal8Bit();
        std::fputs("\r\033[K", stderr);
        std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
        std::fflush(stderr);
    };
}

// Tables whose names start with M_ get a line each. All others are summed into one code-table
// line, so two code tables of 12 and 30 rows print as 2 tables with 42 rows.
void printCounts(const store::MigrationCounts& counts) {
    int codeTables = 0;
    qint64 codeRows = 0;
    for (const auto& [table, n] : counts.rows) {
        if (table.startsWith("M_", Qt::CaseInsensitive)) {
            out(stdout, QString("%1：%2 条").arg(tableTitle(table)).arg(n));
        } else {
            ++codeTables;
            codeRows += n;
        }
    }
    out(stdout, QString("代码表：%1 个，共 %2 条").arg(codeTables).arg(codeRows));
}

// A server register's backup: the whole register as a working database in
// the backup directory, which a desk can open or `restore` loads back.
int backupServer(const QString& address, const QString& dir) {
    const bool tty = isatty(STDERR_FILENO) != 0;
    QString path;
    try {
        // dir is never empty here, because main passes the default backup directory when --into is
        // absent.
        path = store::backupServerRegister(address, dir, tableProgress(tty));
    } catch (const store::Error& e) {
        if (tty) std::fputs("\r\033[K", stderr);
        out(stderr, QString("备份没有完成，备份目录中没有留下文件：\n%1")
                        .arg(store::errorText(e).replace('\r', '\n')));
        // Errors whose fromEngine() is true end as RolledBack, and all others as Refused.
        return e.fromEngine() ? RolledBack : Refused;
    }
    if (tty) std::fputs("\r\033[K", stderr);
    out(stdout, QString("备份完毕：%1 → %2").arg(address, path));
    return Ok;
}

// Replaces every row of a server register by a backup's, after the
// operator said so: all of the backup or nothing of it.
int restoreServer(const QString& file, const QString& address, bool confirmed) {
    // An absolute path, so the warning and the final report name the backup unambiguously whatever
    // the current directory is.
    const QString path = QFileInfo(file).absoluteFilePath();
    // Without --yes nothing is opened or changed. The warning names both the backup and the
    // server, and the run ends Refused.
    if (!confirmed) {
        out(stderr, QString("恢复将用“%1”替换服务器登记库（%2）中的全部单位、人员、操作员和代码表，"
                            "之后在其他工作站录入的内容都会丢失。确认要恢复，请在命令末尾加上 --yes")
                        .arg(path, address));
        return Refused;
    }
    const bool tty = isatty(STDERR_FILENO) != 0;
    store::MigrationCounts counts;
    try {
        QString why;
        // The file is vetted as a plain file, then verified in full, before any connection opens
        // it. Any failure throws into the catch below, which reports that the server was left
        // unchanged.
        if (!platform::isPlainFile(path, &why))
            throw store::Error(QString("无法读取“%1”：%2").arg(path, why));
        // The backup is read as it is: checked in full, never upgraded in place.
        store::verifyBackup(path);
        store::Connection source;
        // Opened read-only, in keeping with the rule above that the backup is never upgraded in
        // place.
        source.open(path, store::databasePassword(), store::Connection::Mode::ReadOnly);
        counts = store::restoreServerRegister(source, address, tableProgress(tty));
    } catch (const store::Error& e) {
        if (tty) std::fputs("\r\033[K", stderr);
        out(stderr, QString("恢复没有完成，服务器登记库未作任何改动：\n%1")
                        .arg(store::errorText(e).replace('\r', '\n')));
        return e.fromEngine() ? RolledBack : Refused;
    }
    if (tty) std::fputs("\r\033[K", stderr);
    printCounts(counts);
    out(stdout, QString("恢复完毕：%1 → %2").arg(path, address));
    return Ok;
}

// A whole register between a working database and a server, either way:
// all of it in one transaction, or nothing.
int migrate(const QString& from, const QString& into) {
    const bool toServer = store::isServerAddress(into);
    // Exactly one side must be a server address. Two servers, two files or an empty side are all
    // usage errors.
    if (from.isEmpty() || into.isEmpty() || toServer == store::isServerAddress(from)) return usage();
    const bool tty = isatty(STDERR_FILENO) != 0;
    const store::MigrationProgress progress = tableProgress(tty);
    store::MigrationCounts counts;
    try {
        if (toServer) {
            const QString path = QFileInfo(from).absoluteFilePath();
            // No window may register into the file meanwhile: what it stored
            // after the copy would stay behind on this desk.
            platform::RegisterLock window, lock;
            platform::LockHolder other;
            // A zero wait: if a window has the file open, the migration is refused at once, naming
            // the holder found in other. Both locks are held until this block ends, which covers
            // the whole copy.
            if (!window.acquire(path, platform::RegisterLock::Kind::Window, 0, &other)) {
                out(stderr, QString("数据库“%1”正由 %2 打开。请先关闭它再迁移，以免迁移后还有登记留在本机")
                                .arg(path, platform::holderText(other)));
                return Refused;
            }
            // A restore elsewhere holds the register alone for a while.
            if (!lock.acquire(path, platform::RegisterLock::Kind::Use, 10000, &other)) {
                out(stderr, QString("%1 正在恢复数据库“%2”，现在不能迁移。请等它结束后再试")
                                .arg(platform::holderText(other), path));
                return Refused;
            }
            store::Connection source;
            source.open(path);
            // An older register is brought up to date first, after a backup of it as it was.
            const store::FormatReport r = store::upgradeWithBackup(source, path, store::backupDirectory());
            if (r.upgraded)
                for (const QString& line : store::collisionReportLines(r)) out(stderr, line);
            counts = store::migrateToServer(source, into, progress);
        } else {
            // No locks are taken in this direction. The destination is a new working database
            // named by absolute path.
            counts = store::migrateFromServer(from, QFileInfo(into).absoluteFilePath(), progress);
        }
    } catch (const store::Error& e) {
        if (tty) std::fputs("\r\033[K", stderr);
        out(stderr, QString("迁移没有完成，%1：\n%2")
                        .arg(toServer ? "服务器上没有建立任何内容" : "没有建立新的工作库",
                             store::errorText(e).replace('\r', '\n')));
        return e.fromEngine() ? RolledBack : Refused;
    }
    if (tty) std::fputs("\r\033[K", stderr);
    printCounts(counts);
    out(stdout, QString("迁移完毕：%1 → %2").arg(from, into));
    // Only after a migration to a server are the grant statements for the desk role printed, on
    // stdout, for the database owner to run.
    if (toServer) {
        out(stdout, "\n-- 工作站的数据库角色（veyra_desk）需要的权限，请由数据库的所有者执行：");
        for (const QString& line : store::deskGrants("veyra_desk")) out(stdout, line);
    }
    return Ok;
}

// A submission file that can be read without waiting; otherwise says why.
bool submissionReadable(const QString& f) {
    QString notPlain;
    // An existing path that is not a plain file is reported with the reason isPlainFile gives. A
    // path that does not exist, or is not a regular file, gets the choose-a-source-file message.
    if (QFileInfo::exists(f) && !platform::isPlainFile(f, &notPlain, true)) {
        out(stderr, QString("%1：无法读取报盘文件（%2）").arg(f, notPlain));
        return false;
    }
    if (!QFileInfo(f).isFile()) {
        out(stderr, "请选择数据源文件：" + f);
        return false;
    }
    return true;
}

// What a check found: whether the file can be imported, and its rows.
void reportCheck(const QString& file, exchange::CommandResult r, const exchange::ExchangeCommands& commands) {
    // Only Committed means the file can be imported. The counts are read from commands after that
    // checked run.
    if (r == exchange::CommandResult::Committed) {
        const exchange::TransferCounts& n = commands.counts();
        out(stdout, QString("%1：可以导入；单位信息 %2 条，个人信息 %3 条，定点医疗机构信息 %4 条")
                        .arg(file)
                        .arg(n.employers)
                        .arg(n.persons)
                        .arg(commands.institutionRows()));
    } else {
        out(stderr, QString("%1：不能导入：%2").arg(file, commands.errorText()).replace('\r', '\n'));
    }
}

// Any result not listed here maps to LogUnwritten, the highest mergeable code.
int exitFor(exchange::CommandResult r) {
    switch (r) {
        case exchange::CommandResult::Committed:
            return Ok;
        case exchange::CommandResult::Refused:
            return Refused;
        case exchange::CommandResult::RolledBack:
            return RolledBack;
        default:
            return LogUnwritten;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Called before the application object exists and before this run creates any file.
    platform::keepNewFilesPrivate();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    // Only a lone --help, -h or --version is recognised here. Combined with other arguments they
    // are treated as an unknown command and end in usage after option parsing.
    if (args == QStringList{"--help"} || args == QStringList{"-h"}) {
        out(stdout, kUsage);
        return Ok;
    }
    if (args == QStringList{"--version"}) {
        out(stdout, QStringLiteral("veyra-transfer " VEYRA_VERSION));
        return Ok;
    }
    // The same first start as the window's: dated file names need it.
    const platform::ShortDateSetup date = platform::setUpShortDateFormat(platform::today());
    // Only the Replaced and Unwritable outcomes print a notice, and the run continues in both
    // cases.
    if (date.outcome == platform::ShortDateSetup::Replaced ||
        date.outcome == platform::ShortDateSetup::Unwritable)
        out(stderr, platform::shortDateNotice(date).replace('\r', '\n'));
    const QString command = args.takeFirst();
    if (command == "backup" || command == "restore") {
        QString from, into;
        bool yes = false;
        // Flags may come in any order and a repeated flag keeps its last value. An unknown
        // argument, or --from or --into with no value after it, is a usage error.
        for (int i = 0; i < args.size(); ++i) {
            if (args[i] == "--yes")
                yes = true;
            else if (args[i] == "--from" && i + 1 < args.size())
                from = args[++i];
            else if (args[i] == "--into" && i + 1 < args.size())
                into = args[++i];
            else
                return usage();
        }
        if (command == "backup") {
            // backup needs a server address in --from and rejects --yes.
            if (!store::isServerAddress(from) || yes) return usage();
            return backupServer(
                from, into.isEmpty() ? store::backupDirectory() : QFileInfo(into).absoluteFilePath());
        }
        // restore needs a backup file in --from and a server in --into. A missing --yes is handled
        // in restoreServer, so its warning can name both.
        if (from.isEmpty() || !store::isServerAddress(into)) return usage();
        return restoreServer(from, into, yes);
    }
    if (command == "migrate") {
        // Exactly two flag-value pairs, in either order. A repeated flag such as --from A --from B
        // leaves into empty, which migrate rejects.
        if (args.size() != 4) return usage();
        QString from, into;
        for (int i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == "--from")
                from = args[i + 1];
            else if (args[i] == "--into")
                into = args[i + 1];
            else
                return usage();
        }
        return migrate(from, into);
    }
    // The default working database in the current directory, replaced by any --into or --from
    // value that is not a server address.
    QString db = QDir::current().absoluteFilePath(store::workingDatabaseFileName());
    QString to, server;
    QStringList files;
    bool named = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // --into and --from are interchangeable here. A server address selects the server, and any
        // other value a working-database path. Either sets named.
        if ((a == "--into" || a == "--from") && hasValue && store::isServerAddress(args[i + 1])) {
            server = args[++i];
            named = true;
        } else if ((a == "--into" || a == "--from") && hasValue) {
            db = QFileInfo(args[++i]).absoluteFilePath();
            named = true;
        } else if (a == "--to" && hasValue)
            to = QFileInfo(args[++i]).absoluteFilePath();
        else if (a.startsWith("--"))
            return usage();
        else
            files.append(a);
    }

    // The Register setting names a server register: the working database in
    // this directory is not the office's register, so it is not used unasked.
    if (!named) {
        // An unreadable setting refuses the run before anything is touched. An empty result keeps
        // the working database, since every branch below tests server.isEmpty().
        try {
            // The office's register: the working database here is not used unasked.
            server = store::serverRegisterSetting();
        } catch (const store::Error& e) {
            out(stderr, e.text());
            return Refused;
        }
    }

    // What a killed run left: private copies of submission files, unfinished
    // backups and exports.
    exchange::removeStalePrivateCopies();
    // Leftovers are cleared in the backup directory, the data directory and the working database's
    // directory.
    for (const QString& dir : {store::backupDirectory(), platform::dataDir(), QFileInfo(db).absolutePath()})
        store::removeStaleLeftovers(dir);

    exchange::TransferLog log;
    Console console(log);
    // Console keeps a reference to log and commands uses both. Declaration order destroys commands
    // first, then console, then log.
    exchange::ExchangeCommands commands(log, console);
    // No window may be running to make the day's backup: this program makes it.
    commands.setDailyBackup(true);
    int status = Ok;
    // A server from the setting or the arguments takes these commands to the server, and db is not
    // used.
    if ((command == "import" || command == "check") && !server.isEmpty()) {
        if (files.isEmpty() || !to.isEmpty()) return usage();
        const bool checkOnly = command == "check";
        for (const QString& f : files) {
            if (!submissionReadable(f)) {
                // An unreadable file does not stop the other files. It only raises the final
                // status to Refused.
                status = qMax(status, int(Refused));
                continue;
            }
            const exchange::CommandResult r =
                commands.importIntoServer(QFileInfo(f).absoluteFilePath(), server, checkOnly);
            // For a check against the server, the progress line is cleared before the report. Any
            // result other than Committed counts as Refused.
            if (checkOnly) {
                console.clearLine();
                reportCheck(f, r, commands);
                status = qMax(status, r == exchange::CommandResult::Committed ? int(Ok) : int(Refused));
                continue;
            }
            // Only a rolled-back import adds the error text on standard error here.
            if (r == exchange::CommandResult::RolledBack) out(stderr, commands.errorText());
            status = qMax(status, exitFor(r));
        }
    } else if (command == "import") {
        if (files.isEmpty() || !to.isEmpty()) return usage();
        // One command, one backup: the register as it was before the first file.
        commands.beginImport();
        struct End {
            exchange::ExchangeCommands& c;
            ~End() { c.endImport(); }
        } end{commands};
        for (const QString& f : files) {
            if (!submissionReadable(f)) {
                status = qMax(status, int(Refused));
                continue;
            }
            const exchange::CommandResult r = commands.importFile(QFileInfo(f).absoluteFilePath(), db);
            if (r == exchange::CommandResult::RolledBack) out(stderr, commands.errorText());
            status = qMax(status, exitFor(r));
        }
    } else if (command == "export" && !server.isEmpty()) {
        if (!files.isEmpty()) return usage();
        // The template is the one of this directory, as for a working database here.
        const exchange::CommandResult r = commands.exportFromServer(
            server, to.isEmpty() ? exchange::exportPathForToday() : to, QDir::currentPath());
        if (r == exchange::CommandResult::RolledBack) out(stderr, commands.errorText());
        status = exitFor(r);
    } else if (command == "export") {
        if (!files.isEmpty()) return usage();
        // The daily backup runs only for an existing working database. Its failure is reported but
        // does not stop the export.
        if (QFileInfo(db).isFile()) {
            try {
                store::makeDailyBackupIfDue(db, store::backupDirectory());
            } catch (const store::Error& e) {
                out(stderr, QString("每日自动备份未能完成：" + e.text()).replace('\r', '\n'));
            }
        }
        const exchange::CommandResult r =
            commands.exportTo(db, to.isEmpty() ? exchange::exportPathForToday() : to);
        if (r == exchange::CommandResult::RolledBack) out(stderr, commands.errorText());
        status = exitFor(r);
    } else if (command == "check") {
        if (files.isEmpty() || !to.isEmpty()) return usage();
        for (const QString& f : files) {
            // Only existence is tested here, not submissionReadable as for import. checkFile takes
            // the file from there.
            if (!QFileInfo::exists(f)) {
                out(stderr, "请选择数据源文件：" + f);
                status = qMax(status, int(Refused));
                continue;
            }
            // The file checks, then every row through the import's own rules
            // (rolled back): what the import would say, without importing.
            const exchange::CommandResult r = commands.checkFile(QFileInfo(f).absoluteFilePath(), db);
            console.clearLine();
            reportCheck(f, r, commands);
            // Any result other than Committed, a rollback included, counts as Refused for a check.
            if (r != exchange::CommandResult::Committed) status = qMax(status, int(Refused));
        }
    } else {
        return usage();
    }
    // A final clear and flush leave the terminal on a clean line, with all buffered log output
    // written before the status is returned.
    console.clearLine();
    std::fflush(stdout);
    return status;
}
