#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "person/PersonRecord.h"
#include "store/KeyedQuery.h"
#include "store/Table.h"

namespace store {
class Connection;
class Query;
}  // namespace store

namespace person {

// The stored persons and their institution rows, on the connection of the
// window that uses them. The two tables hold the person being edited; every
// statement binds its values.
class Repository {
  public:
    explicit Repository(store::Connection& connection);

    // M_PERSON and M_PSNAPPOINTEDHOSPITAL: the person being entered or
    // corrected is the current row of each.
    store::Table& persons() { return persons_; }
    store::Table& institutions() { return institutions_; }

    // Both tables read again, so rows stored elsewhere are seen.
    void requery();
    // The person with this serial becomes the current row; throws store::Error
    // when it is gone, so no other person is opened by mistake.
    void locatePerson(const QVariant& psnsn);
    // The person's institution row becomes the current one; false when there is none.
    bool locateInstitutions(const QVariant& psnsn);

    // The employer of a registration number into `into` (at most one row:
    // corpsn, ssn, name, CorpSRetFeeType, corptype, Belong).
    static void findEmployer(store::Query& into, const QString& ssn);
    // Stored persons with this ID number (letter case ignored).
    int countWithIdCard(const QString& idCard);
    // The code of a sex by its name; none when the code table lacks it.
    std::optional<QString> sexCode(const QString& name);

    // The institutions whose code begins with the text or whose names hold it, into `into`.
    static void searchInstitutions(store::Query& into, const QString& text);
    // The short name of an institution; empty when there is none.
    QString institutionName(const QString& code);

    // The record's columns into the person row (the screen-to-row copy).
    void setFieldValues(const Record& r);
    // The save: the person row, then the institution row with the person's
    // serial and ID number as stored, in one transaction. On a failure both
    // rows are put back as they were and the error is thrown on, except that
    // another person's ID number is told apart as such.
    enum class Stored { Saved, IdCardTaken };
    Stored store(const Record& r);

    // A person and its institution row, both or neither. Throws store::Error on a failure.
    void remove(const QVariant& psnsn);

    // The query window's lists: persons with their employers.
    static store::KeyedList listAll();
    static store::KeyedList listByIdCard(const QString& idCard);
    static store::KeyedList listBySsn(const QString& ssn);
    static store::KeyedList listByName(const QString& name);

  private:
    bool idCardTakenByOther(const QString& idCard, const QVariant& psnsn);

    store::Connection& connection_;
    store::Table persons_;
    store::Table institutions_;
};

}  // namespace person
