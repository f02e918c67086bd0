#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "employer/EmployerRecord.h"
#include "store/KeyedQuery.h"
#include "store/Table.h"

namespace store {
class Connection;
}

namespace employer {

// The stored employers, on the connection of the window that uses them. The
// table is the row being edited; every statement binds its values.
class Repository {
  public:
    explicit Repository(store::Connection& connection);

    // M_CORPORATION: the employer being entered or corrected is its current row.
    store::Table& table() { return table_; }

    // Reopens the table on the employer with this number (letter case
    // ignored); throws store::Error when there is none, so no other employer
    // is opened by mistake.
    void locate(const QString& ssn);

    // Stored employers with this number.
    int countWithSsn(const QString& ssn);
    // Stored employers with this organisation code; those of exceptSsn left out.
    int countWithOrgCode(const QString& orgCode, const std::optional<QString>& exceptSsn = std::nullopt);

    // The employer with this number, as a second-level company shows it.
    struct Employer {
        QString name;
        QString orgCode;
    };
    std::optional<Employer> find(const QString& ssn);
    // The name of the registration authority of a fee area; empty when none.
    QString registrationAuthority(const QString& feeAreaCode);

    // The record's columns into the current row (the screen-to-row copy).
    void setFieldValues(const Record& r);
    // The save: the record into the current row, posted (one statement).
    void store(const Record& r);

    // The persons registered under a number.
    int personsOf(const QString& ssn);
    // Deletes the one employer a list row stands for.
    void removeListed(const QVariant& ssn, const QVariant& name);

    // A new registration number for an employer and its persons, in one
    // transaction: all of it or nothing.
    enum class Renumbered { Changed, InUse, Failed };
    struct RenumberResult {
        Renumbered outcome = Renumbered::Failed;
        // For a failure the operator can act on (locked, read-only, full file): why.
        QString reason;
    };
    RenumberResult renumber(const QString& oldSsn, const QString& newSsn);

    // The query window's lists: all employers; by number, or by number or part of the name.
    static store::KeyedList listAll();
    static store::KeyedList listBy(const QString& ssn, const QString& trimmedName);

    // The industry codes of one industry nature, for the industry code list.
    static QString industryCodesSql();

  private:
    store::Connection& connection_;
    store::Table table_;
};

}  // namespace employer
