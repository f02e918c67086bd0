#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace store {
struct BackupInfo;
}

// What the tests of backups and restores read and write beside the program.
namespace testing_support {

QByteArray bytesOf(const QString& path);
// Every row of the registers, as text, in rowid order.
QStringList registerRows(const QString& path);
void addEmployer(const QString& db, const QString& ssn, const QString& name);
// Runs a script on a file directly, as another program would.
void runScript(const QString& path, const char* script);
QStringList backupFileNames(const QList<store::BackupInfo>& list);

}  // namespace testing_support
