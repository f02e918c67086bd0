#pragma once

#include <QString>

#include "store/Choice.h"

// One employer as the operator entered it, free of any window: what the
// checks read and what a save writes into its row of M_CORPORATION.
namespace employer {

// 1 while the employer is new (not stored yet), 2 once it is stored.
enum class Mode { New = 1, Stored = 2 };

using store::Choice;

struct Record {
    // The registration number as typed (not trimmed).
    QString ssn;

    // Text columns as typed; dates as 'yyyy-MM-dd', empty when none.
    QString name;  // NAME
    QString tel;
    QString address;
    QString zip;
    QString delegateName;
    QString delegateIdNo;
    QString delegateTel;
    QString feeManager;
    QString feeManagerTel;
    QString feeBankAccName;
    QString feeBankAccount;
    QString orgCode;
    QString shortName;
    QString superiorSsn;
    QString licensedDate;
    QString incoLicenseDate;
    QString approveDate;

    // The lookups, each with the column it fills.
    Choice feeArea;           // FEEAREACODE and SSREGORG
    Choice payArea;           // PAYAREA
    Choice feeType;           // FEETYPE
    Choice corpType;          // CORPTYPE
    Choice belong;            // BELONG
    Choice ecoType;           // ECOTYPE
    Choice tradeProperty;     // TRADEPROPERTY
    Choice tradeCode;         // TRADECODE
    Choice trade;             // TRADE
    Choice incoLicenseType;   // INCOLICENSETYPE
    Choice delegateCorpType;  // DELEGATECORPTYPE
    Choice feeBank;           // FEEBANK
    Choice payBank;           // PAYBANK
    Choice district;          // DISTRICTCODE
    Choice feeMethod;         // FEEMETHOD
    Choice retireFlag;        // SRETFLAG
    Choice retireFeeType;     // CORPSRETFEETYPE
    Choice zgc;               // ZGCCORP
    Choice feePeriod;         // FEEPERIOD, as months (FeePeriod.h)

    // Typed beside the lookups, never stored as such.
    QString feeBankCode;
    QString payBankCode;
    QString irregularMonths;  // the months of an irregular period
};

// The field a finding sends the operator to.
enum class Field {
    Ssn,
    FeeArea,
    Name,
    Tel,
    Address,
    Zip,
    DelegateName,
    DelegateIdNo,
    DelegateTel,
    FeeManager,
    FeeManagerTel,
    CorpType,
    Belong,
    FeeBank,
    FeeBankAccName,
    FeeBankAccount,
    OrgCode,
    ShortName,
    DelegateCorpType,
    LicensedDate,
    IncoLicenseDate,
    ApproveDate,
    EcoType,
    Zgc,
    TradeProperty,
    TradeCode,
    SuperiorSsn,
    FeeMethod,
    RetireFlag,
    RetireFeeType,
    FeePeriod,
    IrregularMonths,
};

// A refusal: the text for the operator and the field to correct.
struct Finding {
    // A message box, or the standard error box (a number the ID check could not read).
    enum class Box { Message, Error } box = Box::Message;
    QString text;
    Field field;
};

}  // namespace employer
