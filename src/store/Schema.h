#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// What the program asks of a file's schema, in one place: how a name becomes
// an identifier in a statement, which columns a table shows and how many rows
// it holds. Every statement built from a table or column name goes through here.
namespace store {

// A table or column name as an SQL identifier: in double quotes, a quote doubled.
QString quoteIdentifier(const QString& name);

// The ordinary (not generated, not hidden) columns of a table, in order; empty
// when there is no such table.
QStringList visibleColumns(sqlite3* db, const QString& table);

// The rows of a table of the main schema. Throws store::Error when it cannot be read.
qint64 countRows(sqlite3* db, const QString& table);

}  // namespace store
