#include "person/PersonRepository.h"

#include <sqlite3.h>

#include "person/PersonRules.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/ErrorText.h"
#include "store/Query.h"

namespace person {
namespace {

// Every search starts with this text; a person whose employer is not stored is never listed.
const QString kBase = QStringLiteral(
    "SELECT M_PERSON.psnsn as ID, M_PERSON.IDCARD AS 公民身份号码,M_PERSON.NAME AS 姓名 ,M_CORPORATION.SSN "
    "AS "
    "社保登记证编码,M_CORPORATION.NAME AS 单位名称 FROM M_PERSON  INNER JOIN M_CORPORATION  ON M_PERSON.SSN "
    "= "
    "M_CORPORATION.SSN ");
// The same join, yielding the keys of the listed rows.
const QString kKeys = QStringLiteral(
    "SELECT M_PERSON.rowid, M_CORPORATION.rowid FROM M_PERSON  INNER JOIN M_CORPORATION  ON M_PERSON.SSN = "
    "M_CORPORATION.SSN ");
// One listed row by its keys.
const QString kOneRow = QStringLiteral("WHERE M_PERSON.rowid = ? AND M_CORPORATION.rowid = ?");

// The list keeps each row's person and employer; the grid reads the rows it shows.
store::KeyedList personList(const QString& where, const QVariantList& params) {
    return {kKeys + where, kBase + kOneRow, 2, params};
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

// The pending row of a table, to put back when a store is rolled back.
struct PendingRow {
    store::Dataset::State state;
    qint64 rowId;
    QVariantList values;

    static PendingRow take(store::Table& t) {
        PendingRow r{t.state(), t.currentRowId(), {}};
        for (int i = 0; i < t.fieldCount(); ++i) r.values.append(t.value(i));
        return r;
    }

    void restore(store::Table& t) const {
        if (t.state() == state) {
            // Never posted (or its post failed): the buffer is there; undo what the store set.
            for (int i = 0; i < values.size(); ++i)
                if (!sameValue(t.value(i), values[i])) t.setValue(i, values[i]);
            return;
        }
        // Posted, then rolled back: the table's own picture of its rows is stale.
        t.cancel();
        t.requery();
        // A row no longer stored (removed elsewhere meanwhile) comes back as a new one rather
        // than standing on another person.
        if (state == store::Dataset::State::Insert || !t.locateRowId(rowId)) {
            t.insert();
            for (int i = 0; i < values.size(); ++i)
                if (!values[i].isNull() && t.columns()[i].kind != store::Column::Kind::Serial)
                    t.setValue(i, values[i]);
            return;
        }
        t.edit();
        for (int i = 0; i < values.size(); ++i)
            if (!sameValue(t.value(i), values[i])) t.setValue(i, values[i]);
    }
};

}  // namespace

Repository::Repository(store::Connection& connection)
    : connection_(connection),
      persons_(&connection, QStringLiteral("M_PERSON")),
      institutions_(&connection, QStringLiteral("M_PSNAPPOINTEDHOSPITAL")) {
    persons_.setObjectName(QStringLiteral("ADOTable_PERSON"));
    institutions_.setObjectName(QStringLiteral("ADOTable_DDYLJG"));
}

void Repository::requery() {
    persons_.requery();
    institutions_.requery();
}

void Repository::locatePerson(const QVariant& psnsn) {
    // Never stand on another person: a serial that is gone is an error.
    if (!persons_.locate("PSNSN", psnsn))
        throw store::Error(QString("找不到序号为 %1 的参保人").arg(psnsn.toString()));
}

bool Repository::locateInstitutions(const QVariant& psnsn) {
    return institutions_.locate("PSNSN", psnsn);
}

void Repository::findEmployer(store::Query& into, const QString& ssn) {
    into.runQuery("select corpsn,ssn,name,CorpSRetFeeType,corptype,Belong from M_corporation where ssn = ?",
                  {ssn});
}

int Repository::countWithIdCard(const QString& idCard) {
    return connection_.scalar("select count(*) from M_person where idcard=?", {idCard}).toInt();
}

std::optional<QString> Repository::sexCode(const QString& name) {
    const auto rows = connection_.select("select CODE from D_SEX where NAME = ?", {name});
    if (rows.isEmpty()) return std::nullopt;
    return rows[0].value(0).toString();
}

void Repository::searchInstitutions(store::Query& into, const QString& text) {
    into.close();
    if (text.isEmpty()) return;
    // Bound, but a "like" search: "%" and "_" typed by the operator are wildcards.
    into.setSql(
        "select code,short_name,hos_level from d_hos where code like ? or short_name like ? or name like ?",
        {text + "%", "%" + text + "%", "%" + text + "%"});
    into.open();
}

QString Repository::institutionName(const QString& code) {
    if (code.isEmpty()) return {};
    const auto rows = connection_.select("select short_name from d_hos where code = ?", {code});
    return rows.isEmpty() ? QString() : rows[0].value(0).toString();
}

void Repository::setFieldValues(const Record& r) {
    if (!persons_.isEditing()) persons_.edit();
    for (const auto& [column, value] : rowValues(r)) persons_.setValue(column, value);
}

Repository::Stored Repository::store(const Record& r) {
    if (!persons_.isEditing()) persons_.edit();
    if (!institutions_.isEditing()) institutions_.edit();
    const PendingRow person = PendingRow::take(persons_);
    const PendingRow hospitals = PendingRow::take(institutions_);
    try {
        // Both rows or neither: a person without institutions must not be left behind.
        store::Transaction tx(connection_);
        setFieldValues(r);
        persons_.post();
        if (!institutions_.isEditing()) institutions_.edit();
        // The institution row carries the person's serial and number as the person row holds them.
        institutions_.setValue("PSNSN", persons_.value("PSNSN"));
        institutions_.setValue("IDCARD", persons_.value("IDCARD"));
        institutions_.post();
        tx.commit();
    } catch (const std::exception& e) {
        try {
            person.restore(persons_);
            hospitals.restore(institutions_);
        } catch (const std::exception& second) {
            // The first error is the one to report; this one goes to the log.
            store::logFailure("putting a person back after a failed store", second);
        }
        // A stored person changed to another person's number: refused like a new one.
        const auto* se = dynamic_cast<const store::Error*>(&e);
        if (se && se->code() == SQLITE_CONSTRAINT_UNIQUE &&
            idCardTakenByOther(r.idCard, person.values.value(0)))
            return Stored::IdCardTaken;
        throw;
    }
    return Stored::Saved;
}

bool Repository::idCardTakenByOther(const QString& idCard, const QVariant& psnsn) {
    return connection_
               .scalar("select count(*) from M_PERSON where IDCARD = ? and PSNSN IS NOT ?", {idCard, psnsn})
               .toInt() > 0;
}

void Repository::remove(const QVariant& psnsn) {
    store::Transaction transaction(connection_);
    connection_.execute("delete from m_person where psnsn = ?", {psnsn});
    connection_.execute("delete from M_PSNAPPOINTEDHOSPITAL where psnsn = ?", {psnsn});
    transaction.commit();
}

store::KeyedList Repository::listAll() {
    return personList("order by M_PERSON.psnsn", {});
}

store::KeyedList Repository::listByIdCard(const QString& idCard) {
    return personList("\n WHERE M_PERSON.IDCARD=? order by M_PERSON.psnsn", {idCard});
}

store::KeyedList Repository::listBySsn(const QString& ssn) {
    return personList("\n WHERE M_CORPORATION.SSN=? order by M_PERSON.psnsn", {ssn});
}

store::KeyedList Repository::listByName(const QString& name) {
    return personList("\n WHERE M_PERSON.NAME like ? order by M_PERSON.psnsn", {"%" + name + "%"});
}

}  // namespace person
