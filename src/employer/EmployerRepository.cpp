#include "employer/EmployerRepository.h"

#include <sqlite3.h>

#include "employer/EmployerRules.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/ErrorText.h"

namespace employer {

Repository::Repository(store::Connection& connection)
    : connection_(connection), table_(&connection, QStringLiteral("M_CORPORATION")) {
    table_.setObjectName(QStringLiteral("ADOTable_corporation"));
}

void Repository::locate(const QString& ssn) {
    table_.close();
    table_.open();
    // Any letter case finds the employer; the spelling given first, for a register from before the
    // key rule that may still hold the number twice.
    const QVariant serial = connection_.scalar(
        "select CORPSN from M_CORPORATION where SSN = ?1 "
        "order by SSN = ?1 COLLATE BINARY desc, CORPSN limit 1",
        {ssn});
    if (serial.isNull() || !table_.locate("CORPSN", serial))
        throw store::Error(QStringLiteral("没有找到社会保险登记证编码为“%1”的单位").arg(ssn));
}

int Repository::countWithSsn(const QString& ssn) {
    return connection_.scalar("select count(*) from M_corporation where ssn=?", {ssn}).toInt();
}

int Repository::countWithOrgCode(const QString& orgCode, const std::optional<QString>& exceptSsn) {
    if (!exceptSsn)
        return connection_.scalar("select count(*) from M_corporation where orgcode=?", {orgCode}).toInt();
    return connection_
        .scalar("select count(*) from M_corporation where orgcode=? and ssn <> ?", {orgCode, *exceptSsn})
        .toInt();
}

std::optional<Repository::Employer> Repository::find(const QString& ssn) {
    const auto rows = connection_.select("select ssn,name,orgcode from M_corporation where ssn = ?", {ssn});
    if (rows.isEmpty()) return std::nullopt;
    return Employer{rows[0].value(1).toString(), rows[0].value(2).toString()};
}

QString Repository::registrationAuthority(const QString& feeAreaCode) {
    const auto rows = connection_.select("select * from d_regorg where code = ?", {feeAreaCode});
    return rows.isEmpty() ? QString() : rows[0].value(1).toString();
}

void Repository::setFieldValues(const Record& r) {
    if (!table_.isEditing()) table_.edit();
    for (const auto& [column, value] : rowValues(r)) table_.setValue(column, value);
}

void Repository::store(const Record& r) {
    setFieldValues(r);
    table_.post();
}

int Repository::personsOf(const QString& ssn) {
    return connection_.scalar("select count(*) from m_person where ssn = ?", {ssn}).toInt();
}

void Repository::removeListed(const QVariant& ssn, const QVariant& name) {
    // The list row stands for one employer row: the number is unique, and a row without one
    // (brought in by an import) is told apart by its name. The spelling shown is compared
    // exactly: a register from before the key rule may still hold the number in other case
    // for another employer.
    connection_.execute(
        "delete from M_CORPORATION where rowid in "
        "(select rowid from M_CORPORATION where SSN IS ? COLLATE BINARY and NAME IS ? limit 1)",
        {ssn, name});
}

Repository::RenumberResult Repository::renumber(const QString& oldSsn, const QString& newSsn) {
    RenumberResult result;
    try {
        // Both updates or neither; the guard rolls back on every path but the commit.
        store::Transaction transaction(connection_);
        if (countWithSsn(newSsn) > 0) {
            result.outcome = Renumbered::InUse;
            return result;
        }
        // The employer of the list row, in the spelling shown: a register from before the
        // key rule may still hold the number in other case for another employer.
        const int employers = connection_.execute(
            "update M_corporation set ssn = ? where ssn = ? COLLATE BINARY", {newSsn, oldSsn});
        // The employer may have gone since the list was read: nothing to change is no success.
        if (employers == 0) return result;
        // Its persons, in any letter case; while another employer still holds the old number
        // in other case, only those spelled as this employer's number are its own.
        connection_.execute(
            "update M_person set ssn = ? where ssn = ? and "
            "(ssn = ? COLLATE BINARY or not exists (select 1 from M_corporation where ssn = ?))",
            {newSsn, oldSsn, oldSsn, oldSsn});
        transaction.commit();
        result.outcome = Renumbered::Changed;
    } catch (const store::Error& e) {
        result.outcome = Renumbered::Failed;
        // A locked, read-only or full file: the operator can do something about it.
        if (e.fromEngine() && e.primaryCode() != SQLITE_CONSTRAINT) result.reason = store::errorText(e);
    } catch (const std::exception&) {
        result.outcome = Renumbered::Failed;
    }
    return result;
}

namespace {
// The list keeps each row's key; the grid reads the rows it shows.
store::KeyedList employerList(const QString& where, const QVariantList& params) {
    return {"SELECT rowid FROM M_CORPORATION" + where,
            "SELECT SSN AS 社保登记证编码,NAME AS 单位名称 FROM M_CORPORATION WHERE rowid = ?", 1, params};
}
}  // namespace

store::KeyedList Repository::listAll() {
    return employerList({}, {});
}

store::KeyedList Repository::listBy(const QString& ssn, const QString& trimmedName) {
    // The number compares without regard to letter case by the column's own rule.
    if (!trimmedName.isEmpty())
        return employerList(" WHERE SSN = ? OR name like ?", {ssn, "%" + trimmedName + "%"});
    return employerList(" WHERE SSN = ?", {ssn});
}

QString Repository::industryCodesSql() {
    return QStringLiteral("select  *  from D_tradecode where mid(code,1,2) = ?") + " order by code";
}

}  // namespace employer
