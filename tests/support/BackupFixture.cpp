/*
 * Helpers the backup and restore tests use to inspect and prepare databases outside the program.
 * They read a file's raw bytes, dump four register tables as text lines for before-and-after
 * comparison, insert one employer, run a raw SQLite script without the store layer, and reduce a
 * list of backups to bare file names.
 */
#include "support/BackupFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>

#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"

namespace testing_support {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // The open result is not checked: a file that cannot be opened reads as an empty array.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QStringList registerRows(const QString& path) {
    store::Connection c;
    c.open(path, store::databasePassword(), store::Connection::Mode::ReadOnly);
    QStringList rows;
    for (const char* t : {"M_CORPORATION", "M_PERSON", "M_PSNAPPOINTEDHOSPITAL", "M_UserManager"})
        for (const QVariantList& r : c.select(QString("SELECT * FROM %1 ORDER BY rowid").arg(t))) {
            QStringList cells;
            // A NULL cell becomes the word NULL so it differs from empty text in the joined line,
            // e.g. M_PERSON:1|张三|NULL.
            for (const QVariant& v : r) cells.append(v.isNull() ? "NULL" : v.toString());
            rows.append(QString(t) + ":" + cells.join('|'));
        }
    return rows;
}

void addEmployer(const QString& db, const QString& ssn, const QString& name) {
    store::Connection c;
    c.open(db);
    c.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES (?, ?)", {ssn, name});
}

void runScript(const QString& path, const char* script) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char* error = nullptr;
    // A failing script becomes a non-fatal test failure carrying SQLite's message, and the test
    // goes on.
    if (sqlite3_exec(db, script, nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

QStringList backupFileNames(const QList<store::BackupInfo>& list) {
    QStringList n;
    for (const auto& b : list) n.append(QFileInfo(b.path).fileName());
    return n;
}

}  // namespace testing_support
