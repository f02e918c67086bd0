#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "store/Choice.h"

// One person as the operator entered it, free of any window: what the checks
// read and what a save writes into the person's row of M_PERSON and its row
// of M_PSNAPPOINTEDHOSPITAL.
namespace person {

using store::Choice;

// 1 while the person is new (not stored yet), 2 once it is stored.
enum class Mode { New = 1, Stored = 2 };

// The employer the registration number found.
struct Employer {
    QVariant corpsn;
    QString corpType;
    QVariant belong;
};

struct Record {
    QString ssn;       // the registration number as typed
    QString corpName;  // the employer's name shown beside it
    std::optional<Employer> employer;

    // Text columns as typed; dates as 'yyyy-MM-dd', empty when none.
    QString name;
    QString idCard;
    QString birth;
    QString workDate;
    QString retireDate;
    QString address;
    QString zip;
    QString tel;
    QString hospitals[5];  // the institution codes, slot 1 first

    Choice sex;            // SEX
    Choice nation;         // NATION
    Choice feePsnType;     // FEEPSNTYPE
    Choice medPsnType;     // MEDPSNTYPE
    Choice marriage;       // MARRIAGE
    Choice residentType;   // RESIDENTTYPE
    Choice education;      // EDUCATION
    Choice psnStatus;      // PSNSTATUS
    Choice adminDuty;      // ADMINDUTY
    Choice specDuty;       // SPECDUTY
    Choice techLevel;      // TECHLEVEL
    Choice retireType;     // RETIRETYPE
    Choice retireFeeType;  // PSNSRETFEETYPE
};

// The field a finding sends the operator to; None: the focus stays.
enum class Field {
    None,
    Ssn,
    Name,
    IdCard,
    Nation,
    FeePsnType,
    MedPsnType,
    Education,
    AdminDuty,
    WorkDate,
    RetireDate,
    RetireType,
    Address,
    Zip,
    Tel,
    Slot1,
    RetireFeeType,
};

// A refusal: the text for the operator and the field to correct.
struct Finding {
    // A message box, or the standard error box (a number the ID check could
    // not read, an employer whose affiliation is no whole number).
    enum class Box { Message, Error } box = Box::Message;
    QString text;
    Field field = Field::None;
};

}  // namespace person
