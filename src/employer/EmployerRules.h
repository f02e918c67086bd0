#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

#include "employer/EmployerRecord.h"

// The employer's rules, free of any window: the checks before a save, in
// their order, the screen-to-row copy, and the rules by which one field fills
// or clears another.
namespace employer {

class Repository;

// The first check the record fails, or none. `today`: dates after it are refused.
std::optional<Finding> checkInput(const Record& r, Mode mode, Repository& stored, QDate today);

// The columns a save writes, in order, with their values: the number, the fee
// area twice, each lookup's code (empty when nothing is chosen), the period as
// months (an irregular one as the months typed; no other word writes it).
QList<std::pair<QString, QVariant>> rowValues(const Record& r);

// The choices a new employer starts with (every other lookup empty).
struct NewEmployerChoices {
    QString feeMethod = QStringLiteral("银行托收");
    QString feeType = QStringLiteral("独立");
    QString retireFlag = QStringLiteral("享受");
    QString zgc = QStringLiteral("否");
    QString feePeriod = QStringLiteral("月");
};

// A bank code as it stands after leaving its field: trimmed, and a code of
// fewer than six characters ends in "&". Empty: blank, nothing to look up.
QString bankCodeAsLeft(const QString& typed);

// Leaving the registration number: the warning for a new employer's number
// that is stored already.
std::optional<QString> numberWarning(const QString& ssn, Mode mode, Repository& stored);

// Leaving the second-level company's number: the employer found, then the
// warnings in turn, each followed by what it empties.
struct SecondLevel {
    bool found = false;
    QString name;
    QString orgCode;
    struct Warning {
        QString message;
        bool clearShown = false;   // the name and organisation code shown
        bool clearNumber = false;  // the number itself
    };
    QList<Warning> warnings;
};
SecondLevel secondLevelRule(const QString& typed, const QString& ownSsn, Repository& stored);

// Row-change rules of the lists, on the name or code of the new current row.
// Only "企业" keeps the economic type.
bool keepsEconomicType(const QString& corpTypeName);
// Payment form code 2 empties the second-level company.
bool clearsSecondLevel(const QString& feeTypeCode);
// The retiree-pooling payment method: enabled for "享受", disabled and
// emptied for "不享受", untouched otherwise.
std::optional<bool> retireFeeTypeEnabled(const QString& retireFlagName);
// The months field is open only for an irregular period.
bool monthsEnabled(const QString& periodName);

// "不享受" and "享受" share code 1: the flag a stored employer shows, from its
// SRETFLAG and CORPSRETFEETYPE. nameForFlag: the list's name for the code;
// notEntitledListed: whether the list holds "不享受".
QString retireFlagName(const QString& sretFlag, const QString& retireFeeType, const QString& nameForFlag,
                       bool notEntitledListed);

}  // namespace employer
