// The person register without a window: the checks in their order, what the
// ID number fills in, the fee rules, the columns a save writes and the stored rows.
#include <gtest/gtest.h>

#include <functional>

#include "person/IdCardCheck.h"
#include "person/PersonRepository.h"
#include "person/PersonRules.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/Query.h"
#include "support/WorkDir.h"

namespace {

using person::Field;
using person::Finding;
using person::List;
using person::Mode;
using person::Record;

// Passed to every check as the current date, so in these cases 2024-06-15 passes the date tests
// and 2024-06-16 fails them.
const QDate kToday(2024, 6, 15);
// A man born 1949-12-31, a woman born 1950-01-01 (check characters worked out by hand).
const QString kId = QStringLiteral("110105194912310011");
const QString kId2 = QStringLiteral("110105195001010020");

// Each test gets a fresh database holding one employer, of fee type 3, type 10 and affiliation 5,
// and a Repository over it.
class PersonCore : public testing::Test {
  protected:
    void SetUp() override {
        db.open(work.database());
        db.execute(
            "INSERT INTO M_CORPORATION (SSN, NAME, CORPSRETFEETYPE, CORPTYPE, BELONG) VALUES (?,?,?,?,?)",
            {"110000000003", "混合单位", "3", "10", "5"});
        // CORPSN is left out of the insert, so the value the database gave it is read back for
        // valid() and for the save test's column check.
        corpsn = db.scalar("SELECT CORPSN FROM M_CORPORATION WHERE SSN = '110000000003'");
        // Declared after db, repo is destroyed before the connection it was built on.
        repo = std::make_unique<person::Repository>(db);
    }

    // A person that passes every check, under an employer of type 10 and affiliation 5.
    Record valid() const {
        // The baseline every case edits, filled so that one change reaches exactly the test it
        // breaks; only the first of the five institution slots holds a code, and no administrative
        // duty is set.
        Record r;
        r.ssn = "110000000003";
        r.corpName = "混合单位";
        r.employer = person::Employer{corpsn, "10", "5"};
        r.name = "张三";
        r.idCard = kId;
        r.nation = {"01", "汉族"};
        r.feePsnType = {"14", "离休人员"};
        r.medPsnType = {"27", "离休干部"};
        r.education = {"10", "研究生"};
        r.retireDate = "1990-01-01";
        r.retireType = {"1", "离休人员"};
        r.address = "东城区和平里1号";
        r.zip = "100010";
        r.tel = "65001234";
        r.hospitals[0] = "01010001";
        r.retireFeeType = {"2", "单位缴费"};
        return r;
    }

    // Runs person::checkInput with the fixed date and this fixture's repository; New mode by
    // default, so the duplicate-ID test is active.
    person::CheckResult check(const Record& r, Mode mode = Mode::New) {
        return person::checkInput(r, mode, *repo, kToday);
    }

    // Writes a row directly, bypassing the check, for the duplicate tests to find.
    void storePerson(const QString& id) {
        db.execute("INSERT INTO M_PERSON (IDCARD, NAME, SSN) VALUES (?,?,?)", {id, "李四", "110000000003"});
    }

    testing_support::WorkDir work;
    store::Connection db;
    QVariant corpsn;
    std::unique_ptr<person::Repository> repo;
};

// One case: a label, an edit to valid(), the expected message, empty for acceptance, and the field
// the finding must name.
struct CheckCase {
    const char* why;
    std::function<void(Record&)> change;
    QString message;  // empty: accepted
    Field field;
};

TEST_F(PersonCore, TheFirstFailingTestGivesItsMessageAndField) {
    // A default Choice stands for nothing chosen.
    const person::Choice none;
    const QString veteran = QStringLiteral("在乡二等乙级伤残军人");
    // Unlike the window's walk, each case edits its own fresh valid() record, so the cases are
    // independent of one another.
    const CheckCase cases[] = {
        {"number of 11", [](Record& r) { r.ssn = "11000000000"; }, "请正确输入社保登记证号码", Field::Ssn},
        {"everything empty stops at the number", [](Record& r) { r = Record(); }, "请正确输入社保登记证号码",
         Field::Ssn},
        // The message carries the number as typed, with its two blanks on each side.
        {"no employer found", [](Record& r) { r.corpName = " "; },
         "本系统不存在社会保险登记证号码为  110000000003  的参保单位\r\r请检查社保登记证编码是否输入正确",
         Field::Ssn},
        {"no name", [](Record& r) { r.name = "  "; }, "请输入姓名", Field::Name},
        {"ID of 17", [](Record& r) { r.idCard = kId.left(17); }, idcard::kNeed18, Field::IdCard},
        {"ID with a wrong check character", [](Record& r) { r.idCard = kId.left(17) + "2"; },
         idcard::kWrongCheckPrefix + "1", Field::IdCard},
        {"ID of a stored person", [this](Record&) { storePerson(kId); }, "已经存在该身份证号码",
         Field::IdCard},
        {"ID stored in the other letter case",
         [this](Record& r) {
             // Stored with an upper-case X and entered with a lower-case x: the duplicate test
             // still matches.
             storePerson("11010519491231002X");
             r.idCard = "11010519491231002x";
         },
         "已经存在该身份证号码", Field::IdCard},
        {"no nation", [&](Record& r) { r.nation = none; }, "请选择民族", Field::Nation},
        {"a blank nation is none",
         [](Record& r) {
             // A code with a blank name is still no nation: the name decides, not the code.
             r.nation = {"x", " "};
         },
         "请选择民族", Field::Nation},
        {"no contributor category", [&](Record& r) { r.feePsnType = none; }, "请选择缴费人员类别",
         Field::FeePsnType},
        {"no medical category", [&](Record& r) { r.medPsnType = none; }, "请选择医疗参保人员类别",
         Field::MedPsnType},
        {"no education", [&](Record& r) { r.education = none; }, "请选择文化程度", Field::Education},
        // The disabled veteran: not at an employer of affiliation 4 or less, no retirement needed.
        {"veteran at a city employer",
         [&](Record& r) {
             // Affiliation 4 is refused for this medical category and the finding points at it; 5,
             // as in valid(), is accepted.
             r.medPsnType = {"49", veteran};
             r.employer->belong = "4";
         },
         "在乡二等乙级伤残军人的所在单位不能为中央、省、计划单列市、市", Field::MedPsnType},
        {"veteran without retirement",
         [&](Record& r) {
             // The veteran with neither retirement date nor category is accepted, because those
             // tests do not apply to this category.
             r.medPsnType = {"49", veteran};
             r.retireDate.clear();
             r.retireType = {};
         },
         "", Field::None},
        // An employer of type 30 needs an administrative duty.
        {"type 30 without duty", [](Record& r) { r.employer->corpType = "30"; }, "请选择行政职务",
         Field::AdminDuty},
        {"type 30 with duty",
         [](Record& r) {
             // With a duty chosen, the type 30 employer is accepted.
             r.employer->corpType = "30";
             r.adminDuty = {"1", "部级"};
         },
         "", Field::None},
        // Dates: today passes, tomorrow does not.
        {"work date tomorrow", [](Record& r) { r.workDate = "2024-06-16"; }, "参加工作日期不能大于当前日期",
         Field::WorkDate},
        {"work date today", [](Record& r) { r.workDate = "2024-06-15"; }, "", Field::None},
        {"retirement tomorrow", [](Record& r) { r.retireDate = "2024-06-16"; }, "离退休日期不能大于当前日期",
         Field::RetireDate},
        {"no retirement date", [](Record& r) { r.retireDate.clear(); }, "请输入离退休日期",
         Field::RetireDate},
        {"no retirement category", [&](Record& r) { r.retireType = none; }, "请选择离退休人员类别",
         Field::RetireType},
        {"retirement category 无 counts as none",
         [](Record& r) {
             // A category named 无 is refused as if none were chosen.
             r.retireType = {"0", "无"};
         },
         "请选择离退休人员类别", Field::RetireType},
        {"no address", [](Record& r) { r.address = ""; }, "请输入现居住地地址", Field::Address},
        {"postcode of 5", [](Record& r) { r.zip = "10001"; }, "请输入6位居住地邮政编码", Field::Zip},
        {"no telephone", [](Record& r) { r.tel = ""; }, "请输入参保人电话", Field::Tel},
        {"slot 1 empty, slot 2 filled",
         [](Record& r) {
             // Slot 2 filled after an empty slot 1 breaks the order, and the finding names slot 1.
             r.hospitals[0].clear();
             r.hospitals[1] = "01010002";
         },
         "请按照顺序输入8位定点医疗机构编码", Field::Slot1},
        {"slots 2 to 5 are not length-tested", [](Record& r) { r.hospitals[2] = "0101"; }, "", Field::None},
        {"no payment method", [&](Record& r) { r.retireFeeType = none; }, "请选择离休医疗统筹缴费方式",
         Field::RetireFeeType},
        // A duplicate is refused without moving the focus.
        {"slots 1 and 3 alike", [](Record& r) { r.hospitals[2] = "01010001"; },
         "定点医疗机构重复选择，请核对", Field::None},
    };
    // Each case clears M_PERSON so rows stored by the duplicate cases do not reach later ones,
    // applies its change to a fresh valid record and checks; an accepted case needs no finding, a
    // refused one the exact text, field and a message box.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.why);
        db.execute("DELETE FROM M_PERSON");
        Record r = valid();
        c.change(r);
        const person::CheckResult result = check(r);
        if (c.message.isEmpty()) {
            // An unexpected refusal prints its text, which names the test that fired.
            EXPECT_FALSE(result.finding) << (result.finding ? result.finding->text.toStdString() : "");
            continue;
        }
        ASSERT_TRUE(result.finding);
        EXPECT_EQ(result.finding->text, c.message);
        EXPECT_EQ(result.finding->field, c.field);
        EXPECT_EQ(result.finding->box, Finding::Box::Message);
    }
}

// The ID number gives the birth date and the sex, also when a later test
// refuses the person; the sex is stored by its code.
TEST_F(PersonCore, TheIdNumberFillsBirthAndSex) {
    // kId2 with no nation is refused at the nation test, yet birth and sex are already derived,
    // both as shown values and in the returned record, where the sex is stored as code 2.
    Record r = valid();
    r.idCard = kId2;
    r.nation = {};
    const person::CheckResult result = check(r);
    EXPECT_EQ(result.finding->text, "请选择民族");
    EXPECT_EQ(result.birth, QDate(1950, 1, 1));
    EXPECT_EQ(result.sexName, "女");
    EXPECT_EQ(result.record.birth, "1950-01-01");
    EXPECT_EQ(result.record.sex.code, "2");
    EXPECT_EQ(result.record.sex.name, "女");

    // A sex the code table lacks shows no name: the person is refused for it.
    db.execute("DELETE FROM D_SEX WHERE NAME = '男'");
    // With 男 gone from D_SEX the name is still derived from kId, but no code is found, so the
    // check refuses with no field to focus.
    const person::CheckResult noMale = check(valid());
    EXPECT_EQ(noMale.finding->text, "请选择性别");
    EXPECT_EQ(noMale.finding->field, Field::None);
    EXPECT_EQ(noMale.sexName, "男");
}

// Errors, not messages: a number the check cannot read, an employer whose
// affiliation is no whole number. The focus stays where it is.
TEST_F(PersonCore, UnreadableValuesAreErrors) {
    // The letter is character 5, ahead of the date: the finding is an error box with no field,
    // though character 17 had already been read.
    Record r = valid();
    r.idCard = "1101a5194912310011";
    person::CheckResult result = check(r);
    ASSERT_TRUE(result.finding);
    EXPECT_EQ(result.finding->box, Finding::Box::Error);
    EXPECT_EQ(result.finding->field, Field::None);
    // The date and character 17 were read before the letter was found.
    EXPECT_EQ(result.sexName, "男");

    const QString veteran = QStringLiteral("在乡二等乙级伤残军人");
    // A text, a NULL and a blank affiliation are each an error box for the veteran, not the
    // affiliation message.
    for (const QVariant& belong : {QVariant("A1"), QVariant(), QVariant(" ")}) {
        r = valid();
        r.medPsnType = {"49", veteran};
        r.employer->belong = belong;
        result = check(r);
        ASSERT_TRUE(result.finding);
        EXPECT_EQ(result.finding->box, Finding::Box::Error);
    }
}

// Under this type 10 employer a chosen duty is not refused but emptied in the returned record,
// even when the check stops later at the telephone.
TEST_F(PersonCore, AnAdministrativeDutyTheEmployerAllowsNoneIsEmptied) {
    Record r = valid();
    r.adminDuty = {"1", "部级"};
    const person::CheckResult result = check(r);
    EXPECT_FALSE(result.finding);
    EXPECT_TRUE(result.record.adminDuty.empty());
    // Emptied also when a later test refuses.
    r.tel.clear();
    EXPECT_TRUE(check(r).record.adminDuty.empty());
}

// A stored person is not refused for its own ID number.
TEST_F(PersonCore, AStoredPersonKeepsItsNumber) {
    // The same record, with kId stored, passes in Stored mode and is refused in New mode.
    storePerson(kId);
    EXPECT_FALSE(check(valid(), Mode::Stored).finding);
    EXPECT_EQ(check(valid(), Mode::New).finding->text, "已经存在该身份证号码");
}

// idCardLeft gives what leaving the ID field yields: an optional check finding and, for a new
// person, an optional duplicate; a 17-character or empty number is refused yet still counted, and
// finds nothing.
TEST_F(PersonCore, LeavingTheIdFieldWarnsOfADuplicateOnlyForANewPerson) {
    storePerson(kId);
    struct Case {
        const char* why;
        QString id;
        Mode mode;
        QString check;  // the check's message
        bool duplicate;
    } cases[] = {
        {"stored, new person", kId, Mode::New, "", true},
        {"stored, stored person", kId, Mode::Stored, "", false},
        {"refused and still counted", kId.left(17), Mode::New, idcard::kNeed18, false},
        {"empty is counted against persons without a number", "", Mode::New, idcard::kNeed18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Record r = valid();
        r.idCard = c.id;
        const person::IdCardLeft left = person::idCardLeft(r, c.mode, *repo);
        EXPECT_EQ(left.check ? left.check->text : QString(), c.check);
        EXPECT_EQ(left.duplicate.has_value(), c.duplicate);
    }
    // A number that cannot be read ends the rule before the count.
    db.execute("INSERT INTO M_PERSON (IDCARD) VALUES (?)", {"1101a5194912310011"});
    Record r = valid();
    r.idCard = "1101a5194912310011";
    // A stored row with this unreadable number would be found if the count ran; no duplicate shows
    // the error box ends the rule first.
    const person::IdCardLeft left = person::idCardLeft(r, Mode::New, *repo);
    EXPECT_EQ(left.check->box, Finding::Box::Error);
    EXPECT_FALSE(left.duplicate);
}

TEST(PersonRules, FeeRulesRestrictAndPresetTheListsInOrder) {
    // Renders each step as list, SQL and preset, so order and content compare as strings; any list
    // other than fee and med prints as pay.
    auto describe = [](const QList<person::ListStep>& steps) {
        QStringList out;
        for (const person::ListStep& s : steps) {
            const char* list = s.list == List::FeePsnType   ? "fee"
                               : s.list == List::MedPsnType ? "med"
                                                            : "pay";
            out << QString("%1: %2 -> %3").arg(list, s.sql, s.preset);
        }
        return out;
    };
    // Fee type 1: non-paying retirees, financed, three medical categories.
    EXPECT_EQ(describe(person::employerFeeSteps("1")),
              QStringList({"fee: select * from D_FeePsnType where code = '17' -> 离休非缴费人员",
                           "pay: select * from D_PSNSRETFEETYPE where code = '1' -> 财政拨款",
                           "med: select * from D_MedPsnType where code in ('27','31','49') -> "}));
    // Fee type 2: paying retirees, the employer pays, two medical categories.
    EXPECT_EQ(describe(person::employerFeeSteps("2")),
              QStringList({"fee: select * from D_FeePsnType where code = '14' -> 离休人员",
                           "pay: select * from D_PSNSRETFEETYPE where code = '2' -> 单位缴费",
                           "med: select * from D_MedPsnType where code in ('27','31') -> "}));
    // Fee type 3: all categories and methods; the employer pays.
    EXPECT_EQ(describe(person::employerFeeSteps("3")),
              QStringList({"fee: select * from D_FeePsnType -> ",
                           "med: select * from D_MedPsnType where code in ('27','31','49') -> ",
                           "pay: select * from D_PSNSRETFEETYPE -> 单位缴费"}));
    // Any other fee type leaves the lists alone.
    EXPECT_TRUE(person::employerFeeSteps("").isEmpty());
    // Fee types other than 1, 2 and 3, the empty one included, give no steps.
    EXPECT_TRUE(person::employerFeeSteps("4").isEmpty());

    // Choosing category 14 or 17 restricts the medical list and presets the payment method; other
    // categories, such as 11, give no steps.
    EXPECT_EQ(describe(person::feePsnTypeSteps("14")),
              QStringList({"med: select * from D_MedPsnType where code in ('27','31') -> ",
                           "pay: select * from D_PSNSRETFEETYPE where code = '2' -> 单位缴费"}));
    EXPECT_EQ(describe(person::feePsnTypeSteps("17")),
              QStringList({"med: select * from D_MedPsnType where code in ('27','31','49') -> ",
                           "pay: select * from D_PSNSRETFEETYPE where code = '1' -> 财政拨款"}));
    EXPECT_TRUE(person::feePsnTypeSteps("11").isEmpty());

    // Only 离休人员 maps to a retirement category of its own name; the duty is allowed for type 30 and
    // refused for type 10.
    EXPECT_EQ(person::retireTypeFor("离休人员"), "离休人员");
    EXPECT_EQ(person::retireTypeFor("离休非缴费人员"), "");
    EXPECT_TRUE(person::adminDutyAllowed("30"));
    EXPECT_FALSE(person::adminDutyAllowed("10"));
}

TEST(PersonRules, RepeatedInstitutions) {
    struct Case {
        QString codes[5];
        bool repeated;
        const char* why;
    } cases[] = {
        {{"01010001", "01010002", "", "", ""}, false, "all different"},
        {{"01010001", "", "01010001", "", ""}, true, "slots 1 and 3"},
        {{"01010001", "01010002", "", "", "01010002"}, true, "slots 2 and 5"},
        {{"01010001", "", "", "", ""}, false, "empty slots are no duplicates"},
        {{"01010001", "01010001 ", "", "", ""}, false, "compared as typed, untrimmed"},
    };
    // Five slots: two equal non-empty codes are a repeat, empty slots never match, and a trailing
    // blank makes two codes differ.
    for (const Case& c : cases) EXPECT_EQ(person::repeatedInstitution(c.codes), c.repeated) << c.why;
}

TEST_F(PersonCore, AStoreWritesBothRowsWithThePersonsSerialAndNumber) {
    person::CheckResult checked = check(valid());
    ASSERT_FALSE(checked.finding);
    // The datasets are opened, put into insert and given the ID, name and first slot by hand
    // before store writes both rows.
    repo->persons().open();
    repo->institutions().open();
    repo->persons().insert();
    repo->institutions().insert();
    repo->persons().setValue("IDCARD", kId);
    repo->persons().setValue("NAME", "张三");
    repo->institutions().setValue("HOSP_1", "01010001");
    ASSERT_EQ(repo->store(checked.record), person::Repository::Stored::Saved);

    const QVariant psnsn = db.scalar("SELECT PSNSN FROM M_PERSON WHERE IDCARD = ?", {kId});
    ASSERT_FALSE(psnsn.isNull());
    // The columns not set by hand come from the checked record: the fixture's CORPSN, sex code 1
    // from kId, nation 01, category 14 and the SSN.
    const auto row = db.select("SELECT CORPSN, SEX, NATION, FEEPSNTYPE, SSN, BIRTH FROM M_PERSON").value(0);
    EXPECT_EQ(row.value(0), corpsn);
    EXPECT_EQ(row.value(1), "1");  // the sex from the number
    EXPECT_EQ(row.value(2), "01");
    EXPECT_EQ(row.value(3), "14");
    EXPECT_EQ(row.value(4), "110000000003");
    EXPECT_EQ(db.select("SELECT PSNSN, IDCARD, HOSP_1 FROM M_PSNAPPOINTEDHOSPITAL").value(0),
              QVariantList({psnsn, kId, "01010001"}));

    // Another person changes to this number: told apart, and neither row is changed.
    repo->persons().insert();
    repo->institutions().insert();
    repo->persons().setValue("IDCARD", kId2);
    Record second = checked.record;
    second.idCard = kId2;
    ASSERT_EQ(repo->store(second), person::Repository::Stored::Saved);
    // The second person, saved with kId2, is edited to kId: store reports IdCardTaken, the kId2
    // institution row stays single, the dataset still holds kId and no transaction is left open.
    repo->persons().edit();
    repo->persons().setValue("IDCARD", kId);
    second.idCard = kId;
    EXPECT_EQ(repo->store(second), person::Repository::Stored::IdCardTaken);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL WHERE IDCARD = ?", {kId2}).toInt(), 1);
    EXPECT_EQ(repo->persons().value("IDCARD"), kId);
    EXPECT_FALSE(db.inTransaction());

    // A delete takes both rows.
    repo->remove(psnsn);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM M_PERSON WHERE PSNSN = ?", {psnsn}).toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM M_PSNAPPOINTEDHOSPITAL WHERE PSNSN = ?", {psnsn}).toInt(), 0);
}

TEST_F(PersonCore, LookupsAndLists) {
    // findEmployer reopens q for an SSN; an unknown SSN leaves zero rows.
    store::Query q(&db);
    person::Repository::findEmployer(q, "110000000003");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value("CorpSRetFeeType"), "3");
    person::Repository::findEmployer(q, "110000000009");
    EXPECT_EQ(q.recordCount(), 0);

    // Code, short name or full name; a quote is a character like any other.
    person::Repository::searchInstitutions(q, "东城二");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value("code"), "01010002");
    // The whole text, quote included, is matched literally, so this finds nothing; an empty text
    // leaves the query closed.
    person::Repository::searchInstitutions(q, "东城' or '1'='1");
    EXPECT_EQ(q.recordCount(), 0);
    person::Repository::searchInstitutions(q, "");
    EXPECT_FALSE(q.isOpen());
    // A code holding a quote gives an empty name; sexCode returns nullopt for a name the code
    // table lacks.
    EXPECT_EQ(repo->institutionName("01010002"), "东城二院");
    EXPECT_EQ(repo->institutionName("0101000'"), "");
    EXPECT_EQ(repo->sexCode("男"), "1");
    EXPECT_EQ(repo->sexCode("无"), std::nullopt);

    // Persons are listed with their employers; one without a stored employer never is.
    storePerson(kId);
    // The second person is filed under 990000000000, which has no employer row; each listing, run
    // through its key SQL and parameters, returns just the first person.
    db.execute("INSERT INTO M_PERSON (IDCARD, NAME, SSN) VALUES (?,?,?)", {kId2, "王五", "990000000000"});
    for (const store::KeyedList& l :
         {person::Repository::listAll(), person::Repository::listByName("李"),
          person::Repository::listBySsn("110000000003"), person::Repository::listByIdCard(kId)}) {
        EXPECT_EQ(db.select(l.keySql, l.params).size(), 1) << l.keySql.toStdString();
    }
    // Typed as it is: blanks around a number find nothing.
    const store::KeyedList blanks = person::Repository::listByIdCard(" " + kId);
    EXPECT_TRUE(db.select(blanks.keySql, blanks.params).isEmpty());
}

}  // namespace
