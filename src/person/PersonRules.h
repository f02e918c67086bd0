#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "person/PersonRecord.h"

// The person's rules, free of any window: the checks before a save, in their
// order; the fee rules that tie the person's lists to the employer; the
// institution slots' duplicate test.
namespace person {

class Repository;

struct CheckResult {
    // The first test the person fails; none: accepted.
    std::optional<Finding> finding;
    // The person as the checks left it: birth date and sex from the ID number
    // (as far as the number was read, also when it was refused), and an
    // administrative duty emptied where the employer allows none.
    Record record;
    // What the ID number gave, for the screen: the birth date and the name of
    // the sex (also one its code table lacks); invalid and empty when not read.
    QDate birth;
    QString sexName;
};
CheckResult checkInput(const Record& r, Mode mode, Repository& stored, QDate today);

// Leaving the ID field: the check's findings (and birth date and sex), then,
// for a new person, the duplicate message.
struct IdCardLeft {
    std::optional<Finding> check;
    std::optional<QString> duplicate;
    QDate birth;
    QString sexName;
};
IdCardLeft idCardLeft(const Record& r, Mode mode, Repository& stored);

// The columns a save writes into the person row, in order: the employer's
// serial, each lookup's code (empty when nothing is chosen), the number.
QList<std::pair<QString, QVariant>> rowValues(const Record& r);

// The lists the fee rules restrict, and how: the list's new statement, then
// the name to choose in it (empty: none).
enum class List { FeePsnType, MedPsnType, RetireFeeType };
struct ListStep {
    List list;
    QString sql;
    QString preset;
};
// After an employer was found, by its CorpSRetFeeType.
QList<ListStep> employerFeeSteps(const QString& corpRetireFeeType);
// When the contributor category's current row changes, by its code.
QList<ListStep> feePsnTypeSteps(const QString& feePsnTypeCode);
// Leaving the contributor category: the retirement category it presets (empty: none).
QString retireTypeFor(const QString& feePsnTypeName);
// What the window says when a rule outside the check speaks: a registration
// number no employer has, a stored person without an institution row, a
// stored person changed to another person's ID number.
inline const QString kNoSuchEmployer = QStringLiteral("系统内无此单位名称");
inline const QString kNoInstitutionRow = QStringLiteral("未找到该参保人的定点医疗机构信息");
inline const QString kIdCardTaken = QStringLiteral("已经存在该身份证号码");

// Only an employer of type 30 gives its persons an administrative duty.
bool adminDutyAllowed(const QString& corpType);
// Two non-empty slots holding the same code, compared as typed.
bool repeatedInstitution(const QString (&hospitals)[5]);

}  // namespace person
