#pragma once

#include <QString>
#include <optional>

#include "exchange/Transfer.h"

struct sqlite3;

namespace store {
class ServerConnection;
}

namespace exchange {

// The import of a submission file into a shared register on a PostgreSQL
// server, by the rules of Transfer: a row whose key the register holds (or
// an earlier row of the same run) is skipped with its two log lines; a
// person takes its employer's serial and an institution row its person's,
// found by number; keys compare with ASCII letters in either case. The
// register's keys are read once, under a lock that keeps the other desks'
// changes out until the commit (they may still read), the decisions are made
// here row by row in the file's order, and the rows go in by COPY. One server
// transaction: all rows or none. The file's rows are checked against their
// checksum before (SubmissionFile::Rows::CheckNow).
class ServerTransfer : public TransferRun {
  public:
    ServerTransfer(sqlite3* source, store::ServerConnection& target, TransferObserver& observer,
                   TransferLog* log = nullptr);
    ~ServerTransfer() override;

    // Every row through the same rules, rolled back at the end.
    void setDryRun(bool on) { dryRun_ = on; }

    bool run() override;
    const TransferCounts& counts() const override { return counts_; }
    const QString& errorText() const override { return error_; }
    const std::optional<store::Error>& failure() const override { return failure_; }
    QString failedAt() const override;
    bool refused() const override { return false; }

  private:
    struct Plan;
    struct Keys;
    void transferTable(const Plan& plan, Keys& keys);
    void log(const QString& line);
    void flush();

    sqlite3* source_;
    store::ServerConnection& target_;
    TransferObserver& observer_;
    TransferLog* log_;
    bool dryRun_ = false;
    Register atTable_ = Register::Employers;
    int atRow_ = 0;
    EncodedLines pending_;
    TransferCounts counts_;
    QString error_;
    std::optional<store::Error> failure_;
};

}  // namespace exchange
