/*
 * Checks a person record before a save and derives the rules that tie the person's lists to the
 * employer. checkInput runs the tests on a copy of the record in a fixed order and stops at the
 * first failure, returning that finding together with the copy as the tests changed it and what
 * the ID number gave. idCardLeft reuses the same ID reading for the moment the ID field is left.
 * The Repository is asked only for a sex code and for how many stored persons hold an ID number.
 * The list-step functions return statements and presets for the window to apply in the order
 * given.
 */
#include "person/PersonRules.h"

#include <variant>

#include "person/IdCardCheck.h"
#include "person/PersonRepository.h"

namespace person {
namespace {

// Names compared with a choice's shown name, or preset as the name to choose in a restricted list;
// the match is by exact text, with no trimming.
const QString kDisabledVeteran = QStringLiteral("在乡二等乙级伤残军人");
const QString kLixiu = QStringLiteral("离休人员");
const QString kLixiuNonPaying = QStringLiteral("离休非缴费人员");
const QString kFinanced = QStringLiteral("财政拨款");
const QString kEmployerPays = QStringLiteral("单位缴费");

// The codes are constants of the program, written as single-quoted literals.
const QString kMedAll3 = QStringLiteral("select * from D_MedPsnType where code in ('27','31','49')");
const QString kMed2 = QStringLiteral("select * from D_MedPsnType where code in ('27','31')");
const QString kFeePsn17 = QStringLiteral("select * from D_FeePsnType where code = '17'");
const QString kFeePsn14 = QStringLiteral("select * from D_FeePsnType where code = '14'");
const QString kFeePsnAll = QStringLiteral("select * from D_FeePsnType");
const QString kPay1 = QStringLiteral("select * from D_PSNSRETFEETYPE where code = '1'");
const QString kPay2 = QStringLiteral("select * from D_PSNSRETFEETYPE where code = '2'");
const QString kPayAll = QStringLiteral("select * from D_PSNSRETFEETYPE");

// Text made only of spaces counts as blank, so a name of "  " is refused just as an empty one is.
bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// An empty or unreadable date is never after today, so it passes here. The empty retirement date
// is caught by its own test further on, and an empty work date is not caught at all.
bool afterToday(const QString& date, QDate today) {
    const QDate d = QDate::fromString(date, "yyyy-MM-dd");
    return d.isValid() && d > today;
}

// Refusals are Message findings tied to a field. Failures to read the ID number or the affiliation
// are Error findings instead, and idCardLeft stops on those.
Finding refuse(const QString& text, Field field) {
    return {Finding::Box::Message, text, field};
}

// The person check of the ID number, its birth date and sex taken into the record.
idcard::IdCardResult readIdCard(Record& r, Repository& stored) {
    const idcard::IdCardResult id = idcard::checkPersonIdCard(r.idCard);
    // Only what the number yields replaces the record's values. An unread birth date leaves the
    // row's own date in place, so the later birth test judges that date.
    if (id.birth.isValid()) r.birth = id.birth.toString("yyyy-MM-dd");
    if (!id.sexName.isEmpty()) {
        // A sex the code table lacks shows no name, so its check refuses it.
        const std::optional<QString> code = stored.sexCode(id.sexName);
        r.sex = code ? Choice{*code, id.sexName} : Choice{};
    }
    return id;
}

std::optional<Finding> idFinding(const idcard::IdCardResult& id) {
    // A failed reading outranks a refusal. It is an Error with no field, while a refusal points at
    // the ID field.
    if (id.failed()) return Finding{Finding::Box::Error, id.errorText, Field::None};
    if (id.rejected()) return refuse(id.message, Field::IdCard);
    return std::nullopt;
}

// The employer's affiliation as a whole number, or the error that it is none.
std::variant<int, Finding> belongOf(const Record& r) {
    // No employer at all gives a null value, which is reported as a missing affiliation.
    const QVariant v = r.employer ? r.employer->belong : QVariant();
    // No level at all is not the lowest level: the rule cannot be judged.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return Finding{Finding::Box::Error,
                       QString("社保登记证编码为 %1 的参保单位没有隶属关系，无法判断在乡二等乙级伤残军人"
                               "能否在该单位登记。\r\r请先在单位信息中为该单位选择隶属关系，再保存本人信息。")
                           .arg(r.ssn),
                       Field::None};
    bool ok = false;
    // The trimmed text must be a whole number. " 5 " gives 5, while "5a" fails and yields the
    // Error finding instead.
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok)
        return Finding{Finding::Box::Error, QString("“%1”不是有效的整数值").arg(v.toString()), Field::None};
    return n;
}

// Returns the first test that fails, so the order decides which message is shown. The ID number is
// read before the duplicate, sex and birth tests because readIdCard fills sex and birth. `id` is
// set only once that step is reached, and `r` may lose its administrative duty.
std::optional<Finding> check(Record& r, idcard::IdCardResult& id, Mode mode, Repository& stored,
                             QDate today) {
    // The trimmed registration number must be exactly 12 characters long. Surrounding spaces are
    // allowed, but 11 digits are refused.
    if (r.ssn.trimmed().size() != 12) return refuse("请正确输入社保登记证号码", Field::Ssn);
    // An empty employer name is refused on the registration field. The window leaves this name
    // empty whenever the registration number found no employer.
    if (blank(r.corpName))
        return refuse(
            "本系统不存在社会保险登记证号码为  " + r.ssn + "  的参保单位\r\r请检查社保登记证编码是否输入正确",
            Field::Ssn);
    if (blank(r.name)) return refuse("请输入姓名", Field::Name);
    id = readIdCard(r, stored);
    if (const auto f = idFinding(id)) return f;
    // Only a new person is counted here, and any count above zero refuses. A stored person is
    // tested against the others when the repository stores it.
    if (mode == Mode::New && stored.countWithIdCard(r.idCard) != 0)
        return refuse(kIdCardTaken, Field::IdCard);
    if (blank(r.sex.name)) return refuse("请选择性别", Field::None);
    if (r.birth.isEmpty()) return refuse("请输入出生日期", Field::None);
    if (blank(r.nation.name)) return refuse("请选择民族", Field::Nation);
    if (blank(r.feePsnType.name)) return refuse("请选择缴费人员类别", Field::FeePsnType);
    if (blank(r.medPsnType.name)) return refuse("请选择医疗参保人员类别", Field::MedPsnType);
    if (blank(r.education.name)) return refuse("请选择文化程度", Field::Education);
    // A veteran is exempt from the retirement date and retirement category tests below, but is
    // held to the affiliation test.
    const bool veteran = r.medPsnType.name == kDisabledVeteran;
    if (veteran) {
        const auto belong = belongOf(r);
        if (const auto* f = std::get_if<Finding>(&belong)) return *f;
        // An affiliation of 4 or lower refuses the veteran. For example, "3" is refused and "5"
        // passes.
        if (std::get<int>(belong) <= 4)
            return refuse("在乡二等乙级伤残军人的所在单位不能为中央、省、计划单列市、市", Field::MedPsnType);
    }
    // Without a found employer, no duty is allowed, so any chosen duty is dropped at the next
    // step.
    const bool adminEmployer = r.employer && adminDutyAllowed(r.employer->corpType);
    if (adminEmployer && r.adminDuty.name.isEmpty()) return refuse("请选择行政职务", Field::AdminDuty);
    // Only an employer of that type may give a post: the stored post is emptied.
    if (!adminEmployer && !r.adminDuty.name.isEmpty()) r.adminDuty = {};
    if (afterToday(r.workDate, today)) return refuse("参加工作日期不能大于当前日期", Field::WorkDate);
    if (afterToday(r.retireDate, today)) return refuse("离退休日期不能大于当前日期", Field::RetireDate);
    if (!veteran && r.retireDate.isEmpty()) return refuse("请输入离退休日期", Field::RetireDate);
    const QString retireType = r.retireType.name.trimmed();
    // The trimmed category must be neither empty nor the placeholder name.
    if (!veteran && (retireType.isEmpty() || retireType == QStringLiteral("无")))
        return refuse("请选择离退休人员类别", Field::RetireType);
    if (blank(r.address)) return refuse("请输入现居住地地址", Field::Address);
    // Length only is tested here, after trimming; "1234567" and "12345" are both refused.
    if (r.zip.trimmed().size() != 6) return refuse("请输入6位居住地邮政编码", Field::Zip);
    if (blank(r.tel)) return refuse("请输入参保人电话", Field::Tel);
    // Only the first slot is required, and it must hold 8 characters after trimming. The other
    // four may stay empty.
    if (r.hospitals[0].trimmed().size() != 8)
        return refuse("请按照顺序输入8位定点医疗机构编码", Field::Slot1);
    if (blank(r.retireFeeType.name)) return refuse("请选择离休医疗统筹缴费方式", Field::RetireFeeType);
    // Duplicate slots are tested last, after every required field has passed.
    if (repeatedInstitution(r.hospitals)) return refuse("定点医疗机构重复选择，请核对", Field::None);
    return std::nullopt;
}

}  // namespace

CheckResult checkInput(const Record& r, Mode mode, Repository& stored, QDate today) {
    // The check works on this copy of `r`, so the caller's record stays as it was, and
    // result.record carries the changes.
    CheckResult result{std::nullopt, r, {}, {}};
    idcard::IdCardResult id;
    result.finding = check(result.record, id, mode, stored, today);
    // When the check stopped before the ID number was read, for example on a 12-character test,
    // `id` is still default-built, so birth and sex come back invalid and empty.
    result.birth = id.birth;
    result.sexName = id.sexName;
    return result;
}

IdCardLeft idCardLeft(const Record& r, Mode mode, Repository& stored) {
    IdCardLeft left;
    // The copy takes the ID's birth and sex only to run the reading; the result carries them
    // separately.
    Record read = r;
    const idcard::IdCardResult id = readIdCard(read, stored);
    left.birth = id.birth;
    left.sexName = id.sexName;
    left.check = idFinding(id);
    // A number that could not be read ends the rule; a refused one is counted all the same,
    // an empty one against the persons stored without a number.
    if (left.check && left.check->box == Finding::Box::Error) return left;
    if (mode == Mode::New && stored.countWithIdCard(r.idCard) > 0) left.duplicate = kIdCardTaken;
    return left;
}

// The record's own text fields are not in this list; the pairs cover the employer's serial, the
// coded lookups and the registration number.
QList<std::pair<QString, QVariant>> rowValues(const Record& r) {
    QList<std::pair<QString, QVariant>> v;
    v.append({"CORPSN", r.employer ? r.employer->corpsn : QVariant()});
    const std::pair<const char*, const Choice*> coded[] = {{"SEX", &r.sex},
                                                           {"NATION", &r.nation},
                                                           {"MARRIAGE", &r.marriage},
                                                           {"RESIDENTTYPE", &r.residentType},
                                                           {"EDUCATION", &r.education},
                                                           {"PSNSTATUS", &r.psnStatus},
                                                           {"ADMINDUTY", &r.adminDuty},
                                                           {"SPECDUTY", &r.specDuty},
                                                           {"TECHLEVEL", &r.techLevel},
                                                           {"RETIRETYPE", &r.retireType},
                                                           {"FEEPSNTYPE", &r.feePsnType},
                                                           {"MEDPSNTYPE", &r.medPsnType},
                                                           {"PSNSRETFEETYPE", &r.retireFeeType}};
    // An empty choice, or one the list no longer holds, stores an empty column.
    for (const auto& [column, choice] : coded) v.append({column, choice->empty() ? QString() : choice->code});
    v.append({"SSN", r.ssn});
    return v;
}

QList<ListStep> employerFeeSteps(const QString& corpRetireFeeType) {
    // Restricting the contributor categories runs their own rule at once; the
    // steps after it set the final state.
    if (corpRetireFeeType == "1")
        return {{List::FeePsnType, kFeePsn17, kLixiuNonPaying},
                {List::RetireFeeType, kPay1, kFinanced},
                {List::MedPsnType, kMedAll3, {}}};
    if (corpRetireFeeType == "2")
        return {{List::FeePsnType, kFeePsn14, kLixiu},
                {List::RetireFeeType, kPay2, kEmployerPays},
                {List::MedPsnType, kMed2, {}}};
    if (corpRetireFeeType == "3")
        return {{List::FeePsnType, kFeePsnAll, {}},
                {List::MedPsnType, kMedAll3, {}},
                {List::RetireFeeType, kPayAll, kEmployerPays}};
    return {};
}

QList<ListStep> feePsnTypeSteps(const QString& feePsnTypeCode) {
    // The contributor list itself is never among these steps. Codes other than "14" and "17" give
    // no steps.
    if (feePsnTypeCode == "14")
        return {{List::MedPsnType, kMed2, {}}, {List::RetireFeeType, kPay2, kEmployerPays}};
    if (feePsnTypeCode == "17")
        return {{List::MedPsnType, kMedAll3, {}}, {List::RetireFeeType, kPay1, kFinanced}};
    return {};
}

QString retireTypeFor(const QString& feePsnTypeName) {
    // Only an exact name match presets a retirement category; any other name gives an empty one.
    return feePsnTypeName == kLixiu ? kLixiu : QString();
}

bool adminDutyAllowed(const QString& corpType) {
    // The match is exact, so " 30" with a space gives no duty.
    return corpType == "30";
}

// Every pair of slots is compared once, and an empty later slot never counts. For
// {"A","","A","",""}, i=0 and j=2 match and the function returns true. "A " and "A" differ.
bool repeatedInstitution(const QString (&hospitals)[5]) {
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (!hospitals[j].isEmpty() && hospitals[j] == hospitals[i]) return true;
    return false;
}

}  // namespace person
