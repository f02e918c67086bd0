/*
 * Keeps the employer rules that need no window: the ordered input check run before a save, the
 * mapping of a record to its M_CORPORATION columns, and small decisions the entry window asks
 * about while the operator types. checkInput returns the first refusal in a fixed order of fields,
 * reading the stored employers through the Repository only for duplicate numbers and organisation
 * codes. rowValues gives the column-value pairs that Repository::setFieldValues writes one by one.
 * The helpers after them decide warnings, enabled fields and names to show, from the typed values
 * alone or with one lookup.
 */
#include "employer/EmployerRules.h"

#include "employer/EmployerRepository.h"
#include "employer/FeePeriod.h"
#include "person/IdCardCheck.h"
#include "store/Format.h"

namespace employer {
namespace {

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// A date that does not parse as yyyy-MM-dd, the empty one included, is never later than today, so
// only a valid future date is refused.
bool laterThan(const QString& date, QDate today) {
    const QDate d = QDate::fromString(date, "yyyy-MM-dd");
    return d.isValid() && d > today;
}

Finding refuse(const char* text, Field field) {
    return {Finding::Box::Message, QString::fromUtf8(text), field};
}

}  // namespace

// The checks run in this order and the first failure is returned, so the operator is sent to one
// field at a time; std::nullopt means the record may be saved.
std::optional<Finding> checkInput(const Record& r, Mode mode, Repository& stored, QDate today) {
    // The length is counted after trimming, but the untrimmed number goes to the duplicate count;
    // only a new employer is checked for a duplicate, so a stored one never meets its own row.
    if (r.ssn.trimmed().size() != 12) return refuse("请正确输入社保登记证号码", Field::Ssn);
    if (mode == Mode::New && stored.countWithSsn(r.ssn) > 0)
        return refuse("已经存在该社保登记证号码", Field::Ssn);
    if (r.feeArea.empty()) return refuse("请选择缴费地区", Field::FeeArea);
    if (blank(r.name)) return refuse("请正确输入单位名称", Field::Name);
    if (blank(r.tel)) return refuse("请正确输入单位电话号码", Field::Tel);
    if (blank(r.address)) return refuse("请正确输入单位地址", Field::Address);
    if (r.zip.trimmed().size() != 6) return refuse("请输入6位单位邮政编码", Field::Zip);
    if (blank(r.delegateName)) return refuse("请输入法定代表人或负责人姓名", Field::DelegateName);
    // Three outcomes: failed gives the error box with the check's error text, not ok gives a
    // message box with its message, and otherwise the ID number is accepted.
    const idcard::IdCardResult id = idcard::checkEmployerIdCard(r.delegateIdNo);
    if (id.failed()) return Finding{Finding::Box::Error, id.errorText, Field::DelegateIdNo};
    if (!id.ok) return Finding{Finding::Box::Message, id.message, Field::DelegateIdNo};
    if (blank(r.delegateTel)) return refuse("请输入法定代表人或负责人电话", Field::DelegateTel);
    if (blank(r.feeManager)) return refuse("请输入缴费单位专管员姓名", Field::FeeManager);
    if (blank(r.feeManagerTel)) return refuse("请输入缴费单位专管员电话", Field::FeeManagerTel);
    if (r.corpType.empty()) return refuse("请选择单位类型", Field::CorpType);
    if (r.belong.empty()) return refuse("请选择单位隶属关系", Field::Belong);
    // Both the typed bank code and the chosen bank are required; either one missing refuses at the
    // bank field.
    if (blank(r.feeBankCode) || r.feeBank.empty())
        return refuse("请选择开户银行（收缴）名称", Field::FeeBank);
    if (blank(r.feeBankAccName)) return refuse("请填写户名（收缴）", Field::FeeBankAccName);
    if (blank(r.feeBankAccount)) return refuse("请填写银行基本账号（收缴）", Field::FeeBankAccount);
    // An empty organisation code skips the duplicate count; whether it may stay empty is decided
    // further down by the unit category.
    if (!r.orgCode.isEmpty()) {
        // A stored employer is compared with all others but itself.
        const int used = mode == Mode::New ? stored.countWithOrgCode(r.orgCode)
                                           : stored.countWithOrgCode(r.orgCode, r.ssn);
        if (used > 0) return refuse("已经存在该组织机构代码", Field::OrgCode);
    }
    if (blank(r.shortName)) return refuse("请填写单位简称", Field::ShortName);
    if (r.delegateCorpType.empty()) return refuse("请选择单位类别", Field::DelegateCorpType);
    if (laterThan(r.licensedDate, today))
        return refuse("登记证发证日期不能大于当前日期", Field::LicensedDate);
    if (laterThan(r.incoLicenseDate, today))
        return refuse("工商登记发照日期不能大于当前日期", Field::IncoLicenseDate);
    if (laterThan(r.approveDate, today)) return refuse("批准日期不能大于当前日期", Field::ApproveDate);
    if (r.corpType.name == QStringLiteral("企业") && r.ecoType.empty())
        return refuse("请选择经济类型", Field::EcoType);
    // Every unit category but the one named here needs an organisation code, so an empty category
    // choice also demands one.
    if (r.delegateCorpType.name != QStringLiteral("不具备法人和非法人条件的单位") && r.orgCode.isEmpty())
        return refuse("请填写组织机构代码", Field::OrgCode);
    // Any chosen economic type makes the zgc choice required.
    if (!r.ecoType.empty() && r.zgc.empty()) return refuse("请选择中关村科技园区投资企业标识", Field::Zgc);
    if (r.tradeProperty.empty()) return refuse("请选择行业性质", Field::TradeProperty);
    if (r.tradeCode.empty()) return refuse("请选择行业代码", Field::TradeCode);
    // Only the fee type named 独立 forbids a second-level number; an empty or all-space number
    // passes.
    if (r.feeType.name == QStringLiteral("独立") && !blank(r.superiorSsn))
        return refuse("选择独立缴费形式，不能输入二级公司的社保登记证编码", Field::SuperiorSsn);
    if (r.feeMethod.empty()) return refuse("请选择缴费方式", Field::FeeMethod);
    if (r.retireFlag.empty()) return refuse("请选择离休医疗统筹享受标志", Field::RetireFlag);
    if (r.retireFlag.name == QStringLiteral("享受") && r.retireFeeType.empty())
        return refuse("请选择离休医疗统筹缴费方式", Field::RetireFeeType);
    if (r.feePeriod.empty()) return refuse("请选择缴费周期", Field::FeePeriod);
    // Only the irregular period needs typed months; their content is not checked here.
    if (r.feePeriod.name == feeperiod::kIrregular && r.irregularMonths.isEmpty())
        return refuse("请填写不定期缴费月数", Field::IrregularMonths);
    return std::nullopt;
}

// FEEAREACODE is always written, empty without a fee area, while SSREGORG is written only with
// one, so an empty fee area leaves the current row's SSREGORG as it was.
QList<std::pair<QString, QVariant>> rowValues(const Record& r) {
    QList<std::pair<QString, QVariant>> v;
    v.append({"SSN", r.ssn});
    if (!r.feeArea.empty()) {
        v.append({"FEEAREACODE", r.feeArea.code});
        v.append({"SSREGORG", r.feeArea.code});
    } else {
        v.append({"FEEAREACODE", QString()});
    }
    const std::pair<const char*, const Choice*> coded[] = {{"PAYAREA", &r.payArea},
                                                           {"FEETYPE", &r.feeType},
                                                           {"CORPTYPE", &r.corpType},
                                                           {"BELONG", &r.belong},
                                                           {"ECOTYPE", &r.ecoType},
                                                           {"TRADEPROPERTY", &r.tradeProperty},
                                                           {"TRADECODE", &r.tradeCode},
                                                           {"TRADE", &r.trade},
                                                           {"INCOLICENSETYPE", &r.incoLicenseType},
                                                           {"DELEGATECORPTYPE", &r.delegateCorpType},
                                                           {"FEEBANK", &r.feeBank},
                                                           {"PAYBANK", &r.payBank},
                                                           {"DISTRICTCODE", &r.district}};
    // An empty choice stores an empty code.
    for (const auto& [column, choice] : coded) v.append({column, choice->empty() ? QString() : choice->code});
    // FEEPERIOD gets the month count of a regular period, the typed months of the irregular one,
    // and is left out for any other name, keeping the row's current value.
    if (const auto months = feeperiod::monthsForWord(r.feePeriod.name)) {
        v.append({"FEEPERIOD", *months});
    } else if (r.feePeriod.name == feeperiod::kIrregular) {
        // Digits only by the key rule; the column refuses what is no whole number.
        v.append({"FEEPERIOD", r.irregularMonths});
    }
    for (const auto& [column, choice] :
         {std::pair{"FEEMETHOD", &r.feeMethod}, std::pair{"SRETFLAG", &r.retireFlag},
          std::pair{"CORPSRETFEETYPE", &r.retireFeeType}, std::pair{"ZGCCORP", &r.zgc}})
        v.append({column, choice->empty() ? QString() : choice->code});
    return v;
}

// Trims the code and marks one shorter than six characters with a trailing &: " 123 " becomes
// "123&", while "12&", "123456" and an empty entry stay as they are.
QString bankCodeAsLeft(const QString& typed) {
    QString code = typed.trimmed();
    if (code.isEmpty()) return code;
    // Codes shorter than six characters are kept with a trailing "&".
    if (code.size() < 6 && !code.endsWith(QLatin1Char('&'))) code += QLatin1Char('&');
    return code;
}

// Warns only while a new employer is entered and only for a non-empty number already stored,
// counting the untrimmed text.
std::optional<QString> numberWarning(const QString& ssn, Mode mode, Repository& stored) {
    if (mode != Mode::New || ssn.isEmpty()) return std::nullopt;
    if (stored.countWithSsn(ssn) > 0) return QStringLiteral("已经存在该社保登记证号码");
    return std::nullopt;
}

// A trimmed number of twelve characters is looked up: a stored one gives the name and organisation
// code to show, a missing one a warning. Any other non-empty length gives a length warning, and a
// number that store::sameKey finds equal to the employer's own adds one more, so a single entry
// can carry two warnings.
SecondLevel secondLevelRule(const QString& typed, const QString& ownSsn, Repository& stored) {
    SecondLevel s;
    const QString t = typed.trimmed();
    if (t.size() == 12) {
        if (const auto found = stored.find(t)) {
            s.found = true;
            s.name = found->name;
            s.orgCode = found->orgCode;
        } else {
            s.warnings.append({QStringLiteral("不存在此社保登记证编码！"), true, false});
        }
    } else if (!t.isEmpty()) {
        s.warnings.append({QStringLiteral("请输入12位社保登记证编码"), false, false});
    }
    if (!typed.isEmpty() && store::sameKey(typed, ownSsn))
        s.warnings.append(
            {QStringLiteral("二级公司社保登记证编码不应该与本公司的社保登记证编码相同"), true, true});
    return s;
}

bool keepsEconomicType(const QString& corpTypeName) {
    return corpTypeName == QStringLiteral("企业");
}

bool clearsSecondLevel(const QString& feeTypeCode) {
    // True only for fee type code 2.
    return feeTypeCode == QStringLiteral("2");
}

// Any other name, the empty one included, gives no answer, and the caller decides for itself.
std::optional<bool> retireFeeTypeEnabled(const QString& retireFlagName) {
    if (retireFlagName == QStringLiteral("不享受")) return false;
    if (retireFlagName == QStringLiteral("享受")) return true;
    return std::nullopt;
}

bool monthsEnabled(const QString& periodName) {
    return periodName == feeperiod::kIrregular;
}

// Turns a stored SRETFLAG back into the name to show: nothing when the flag is empty, otherwise
// the name found for its code, except that "享受" without a payment method becomes "不享受" when that
// row is listed.
QString retireFlagName(const QString& sretFlag, const QString& retireFeeType, const QString& nameForFlag,
                       bool notEntitledListed) {
    if (sretFlag.isEmpty()) return {};
    // Both rows carry code 1, so the code alone always names "享受". A saved
    // "享受" always has a payment method (the save requires it), and "不享受"
    // never has one (choosing it empties the method).
    if (nameForFlag == QStringLiteral("享受") && retireFeeType.isEmpty() && notEntitledListed)
        return QStringLiteral("不享受");
    return nameForFlag;
}

}  // namespace employer
