/*
 * Owns the program's single set of windows and runs the program from start to event loop. run
 * checks the Register setting and the working file, claims the register's window and use locks,
 * clears what earlier runs left, upgrades the file, creates the windows and enters the event loop.
 * The locks are released on every way out after a successful claim. The restarting flag, set
 * during a restore, keeps the last-window-closed handler from quitting. A local socket named from
 * the lock path lets a second start bring the first window forward.
 */
#include "app/Startup.h"
#include "app/Backups.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdio>
#include <memory>

#include "app/Desktop.h"
#include "app/TForm1.h"
#include "app/Windows.h"
#include "exchange/Paths.h"
#include "exchange/SubmissionFile.h"
#include "platform/Settings.h"
#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "store/ErrorText.h"
#include "store/Format.h"
#include "store/ServerConnection.h"
#include "ui/Dialogs.h"

namespace app {

namespace {
bool restarting = false;
std::unique_ptr<Windows> program;
}  // namespace

Windows* windows() {
    return program.get();
}

void destroyWindows() {
    // The day's backup holds a connection of its own.
    dailyBackup().stop();
    // Stops the daily backup before the windows, and their connections, go away.
    program.reset();
}

void setRestarting(bool on) {
    restarting = on;
}

void createWindows() {
    // Frees the old windows before the new ones are made, so the two sets never exist at once.
    program.reset();
    program = std::make_unique<Windows>();
}

QString missingDatabaseText(const QString& path, const QString& launcherDir) {
    const QString name = store::workingDatabaseFileName();
    const QString dir = QFileInfo(path).absolutePath();
    QStringList lines;
    // An empty entry makes a blank line. The lines are joined with "\r", the line break used in
    // the program's other dialog texts.
    lines << QString("文件夹“%1”中没有工作数据库 %2，本程序在启动时的当前文件夹中使用它。").arg(dir, name)
          << QString();
    if (QFileInfo::exists(QDir(launcherDir).filePath(name)))
        lines << QString(
                     "您的工作数据库在“%1”中：请从应用程序菜单（办公 › Veyra）启动，或在终端中运行 "
                     "veyra-launch。")
                     .arg(launcherDir);
    else
        lines << QString(
                     "请从应用程序菜单（办公 › Veyra）启动，或在终端中运行 veyra-launch："
                     "第一次启动时会在“%1”中建立新的工作数据库，并在那里启动。")
                     .arg(launcherDir);
    lines << QString(
        "要使用别处的工作数据库，请在它所在的文件夹中运行 veyra；"
        "要在某个文件夹中建立新的工作数据库，请运行 veyra-newdb 文件夹。");
    return lines.join("\r");
}

QString launcherWorkingDirectory() {
    const QString dir = qEnvironmentVariable("VEYRA_WORKDIR");
    // A relative VEYRA_WORKDIR is made absolute against the current directory. When the variable
    // is empty, ~/Veyra is used.
    return dir.isEmpty() ? QDir::homePath() + "/Veyra" : QDir(dir).absolutePath();
}

bool prepareWorkingDatabase() {
    const QString path = store::workingDatabasePath();
    // A missing file is left alone here. run checks for it and reports it before it calls this.
    if (!QFileInfo::exists(path)) return true;
    try {
        store::Connection c;
        c.open(path);
        const store::FormatReport r = store::upgradeWithBackup(c, path, store::backupDirectory());
        const QStringList report = store::collisionReportLines(r);
        // The report lines go to the day's log only when the format was upgraded.
        if (r.upgraded) exchange::appendToDayLog(report);
        // Case collisions among stored numbers are told until they are marked as told;
        // otherCollisions are told every time they are present.
        const bool tell = (!r.collisions.isEmpty() && !r.collisionsTold) || !r.otherCollisions.isEmpty();
        if (tell) {
            ui::dialogs().message(nullptr, report.join("\r"));
            if (!r.collisions.isEmpty()) store::markCollisionsTold(c);
        }
    } catch (const store::Error& e) {
        std::fprintf(stderr, "veyra: %s\n", qPrintable(store::errorLine(e)));
        ui::dialogs().error(nullptr, store::errorText(e));
        return false;
    }
    return true;
}

namespace {
platform::RegisterLock& windowLock() {
    static platform::RegisterLock lock;
    return lock;
}

void bringForward() {
    // An open modal dialog is preferred, so it comes forward instead of a main window that cannot
    // take input under it.
    QWidget* w = QApplication::activeModalWidget();
    if (!w && program) w = program->Form1;
    if (!w) return;
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

void listenForRaise(const QString& database) {
    auto* server = new QLocalServer(qApp);
    const QString name = raiseChannel(database);
    // Removes a stale socket name first; otherwise listen could fail on it. If listen still fails,
    // a second start simply cannot bring this window forward.
    QLocalServer::removeServer(name);  // a socket left by a window that was killed
    // UserAccessOption limits the socket to the same user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) return;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // Any connection counts as the call. The bytes sent are not read, and the socket is
            // closed, which the caller waits for.
            bringForward();
            s->disconnectFromServer();
        }
    });
}
}  // namespace

QString raiseChannel(const QString& database) {
    const QByteArray key = platform::registerLockPath(database).toUtf8();
    // Hashing the lock path gives both starts on the same database the same short name: "veyra-"
    // followed by 16 hex digits.
    return "veyra-" + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
}

void releaseRegister() {
    registerUseLock().release();
    windowLock().release();
}

platform::RegisterLock& registerUseLock() {
    static platform::RegisterLock lock;
    return lock;
}

bool claimRegister(const QString& database) {
    platform::LockHolder other;
    // A timeout of 0 fails at once when another window holds the register, without waiting.
    if (windowLock().acquire(database, platform::RegisterLock::Kind::Window, 0, &other)) {
        // A restore elsewhere cannot be running: only a window restores.
        registerUseLock().acquire(database, platform::RegisterLock::Kind::Use, 10000);
        listenForRaise(database);
        return true;
    }
    const bool forward = ui::dialogs().confirm(
        nullptr, QString("数据库“%1”已经由 %2 打开，同一个数据库只能由一个程序窗口使用。\r"
                         "切换到已经打开的窗口选 Yes，结束本程序选 No")
                     .arg(QDir::toNativeSeparators(database), platform::holderText(other)));
    if (forward) {
        QLocalSocket s;
        s.connectToServer(raiseChannel(database));
        // Waits at most 2000 ms to connect. The first window disconnects after coming forward,
        // which ends the final wait.
        if (s.waitForConnected(2000)) {
            s.write("raise\n");
            s.waitForBytesWritten(1000);
            s.waitForDisconnected(1000);
        }
    }
    // False in both cases: this start ends, whether or not the other window came forward.
    return false;
}

namespace {
// The windows work on the working database in this directory only as yet.
// A Register setting that names the office's shared register is told, never
// passed over for this file: the desk would register somewhere else than the
// others.
bool workingDatabaseChosen() {
    QString text;
    try {
        const QString server = store::serverRegisterSetting();
        // An empty Register setting means the local working database is used.
        if (server.isEmpty()) return true;
        text = QString(
                   "设置文件“%1”中的 Register 指向多个工作站共用的服务器登记库（%2）。"
                   "本版本的窗口还只能使用本机的工作数据库，为免登记到两个地方，不会改用当前目录下的 "
                   "Enterprise.mdb。\r"
                   "请使用能连接服务器登记库的新版本；只在本机登记时，请删除设置文件中的 Register 这一项。")
                   .arg(platform::settingsFilePath(), server);
    } catch (const store::Error& e) {
        // A setting that cannot be read is reported with the error's own text, and the program
        // ends all the same.
        text = e.text();
    }
    std::fprintf(stderr, "veyra: %s\n", qPrintable(QString(text).replace('\r', '\n')));
    ui::dialogs().error(nullptr, text);
    return false;
}
}  // namespace

int run() {
    setDesktopIdentity();
    installQtTranslations();
    if (!workingDatabaseChosen()) return 1;
    // Started outside the launcher in a folder without a register: say where
    // it is or how to make one, rather than the engine's "cannot open".
    const QString path = store::workingDatabasePath();
    // The file is checked before the lock is claimed, so the operator gets this guidance instead
    // of a lock or engine error.
    if (!QFileInfo::exists(path)) {
        const QString text = missingDatabaseText(path, launcherWorkingDirectory());
        std::fprintf(stderr, "veyra: %s\n", qPrintable(QString(text).replace('\r', '\n')));
        ui::dialogs().error(nullptr, text);
        return 1;
    }
    // Another window has the register: ending with 0, because declining to open is not a failure.
    if (!claimRegister(path)) return 0;
    // Its destructor releases both locks on every return from here on, including the error
    // returns.
    struct Release {
        ~Release() { releaseRegister(); }
    } release;
    // What a crashed or killed run left behind: private copies of submission
    // files, unfinished backups, exports and restores.
    exchange::removeStalePrivateCopies();
    // Leftovers are cleared in the backup directory, the data directory and the working database's
    // folder.
    for (const QString& dir : {store::backupDirectory(), platform::dataDir(),
                               QFileInfo(store::workingDatabasePath()).absolutePath()})
        store::removeStaleLeftovers(dir);
    if (!prepareWorkingDatabase()) return 1;
    try {
        createWindows();
    } catch (const store::Error& e) {
        std::fprintf(stderr, "veyra: %s\n", qPrintable(store::errorLine(e)));
        ui::dialogs().error(nullptr, store::errorText(e));
        return 1;
    }
    // Ended at creation: the date format could not be set, and it said why.
    int rc = 1;
    if (!program->Form1->endRequested()) {
        // Quits on the last closed window only while no restore is making the windows again.
        QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, [] {
            if (!restarting) QApplication::quit();
        });
        program->Form1->showMaximized();
        rc = QApplication::exec();
    }
    destroyWindows();
    return rc;
}

}  // namespace app
