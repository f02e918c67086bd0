#pragma once

#include <QString>
#include <QTemporaryDir>

struct sqlite3;

// What the tests of every layer need, windows or not.
namespace testing_support {

// A temporary working directory with a fresh Enterprise.mdb and
// structure.mdb, its own settings file and a short date of yyyy-MM-dd.
class WorkDir {
  public:
    WorkDir();
    ~WorkDir();
    QString path() const { return dir_.path(); }
    QString database() const;
    QString templateFile() const;
    QString file(const QString& name) const;

  private:
    QTemporaryDir dir_;
};

// The engine's work while it lives: rows handed out and virtual machine steps
// of every statement, on the connections given to watch() and on every
// connection opened meanwhile. Shows whether a command's work grows with the
// register without timing it.
class EngineWork {
  public:
    EngineWork();
    ~EngineWork();
    EngineWork(const EngineWork&) = delete;
    EngineWork& operator=(const EngineWork&) = delete;
    void watch(sqlite3* db);
    void clear() { rows = steps = 0; }
    qint64 rows = 0;
    qint64 steps = 0;
};

// A copy of a file under tests/fixtures in dir (the originals are never opened).
QString copyFixture(const QString& relative, const QString& dir, const QString& name = QString());

// Fills a register file with `count` employers (numbers prefix + a counter,
// long names), in one transaction: a file large enough to take a while.
void addManyEmployers(const QString& database, const QString& prefix, int count, int nameRepeats = 4);

// A file's permission bits (0600 and the like); 0 when it does not exist.
unsigned fileMode(const QString& path);

}  // namespace testing_support
