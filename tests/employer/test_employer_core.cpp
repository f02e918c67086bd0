// The employer register without a window: the record's checks in their order,
// the columns a save writes, the dependent rules and the stored rows.
#include <gtest/gtest.h>

#include <functional>

#include "employer/EmployerRepository.h"
#include "employer/EmployerRules.h"
#include "person/IdCardCheck.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "support/WorkDir.h"

namespace {

using employer::Choice;
using employer::Field;
using employer::Finding;
using employer::Mode;
using employer::Record;

// Passed to checkInput so the date checks do not depend on the clock. With this date, 2024-06-16
// is tomorrow.
const QDate kToday(2024, 6, 15);

// An employer that passes every check.
Record validRecord() {
    // Each Choice holds a code and a shown name. feeBank's code matches feeBankCode, so the
    // two-part bank check passes.
    Record r;
    r.ssn = "110000000001";
    r.feeArea = {"01", "东城区"};
    r.name = "测试单位";
    r.tel = "01065550000";
    r.address = "东城区测试路1号";
    r.zip = "100010";
    r.delegateName = "张三";
    r.delegateIdNo = "11010519491231002X";
    r.delegateTel = "13800000000";
    r.feeManager = "李四";
    r.feeManagerTel = "13900000000";
    r.corpType = {"10", "企业"};
    r.belong = {"4", "市"};
    r.feeBank = {"12&", "北京农村商业银行"};
    r.feeBankCode = "12&";
    r.feeBankAccName = "测试单位";
    r.feeBankAccount = "6222000011112222";
    r.orgCode = "12345678-9";
    r.shortName = "测试";
    r.delegateCorpType = {"1", "企业法人"};
    r.ecoType = {"110", "国有企业"};
    r.zgc = {"0", "否"};
    r.tradeProperty = {"13", "农副食品加工业"};
    r.tradeCode = {"1310", "谷物磨制"};
    r.feeType = {"2", "独立"};
    r.feeMethod = {"1", "银行托收"};
    r.retireFlag = {"1", "享受"};
    r.retireFeeType = {"2", "单位缴费"};
    r.feePeriod = {"1", "月"};
    return r;
}

// Each test gets a fresh database in a WorkDir. One employer is stored with number 110000000009
// and organisation code 99999999-9, and the duplicate cases collide with it.
class EmployerCore : public testing::Test {
  protected:
    void SetUp() override {
        db.open(work.database());
        // Another employer holding a number and an organisation code.
        db.execute("INSERT INTO M_CORPORATION (SSN, NAME, ORGCODE) VALUES (?,?,?)",
                   {"110000000009", "已有单位", "99999999-9"});
        // The repository is built over the opened connection. Checks, rules and renumbering all go
        // through it.
        repo = std::make_unique<employer::Repository>(db);
    }

    // Mode defaults to New, and the date is always kToday.
    std::optional<Finding> check(const Record& r, Mode mode = Mode::New) {
        return employer::checkInput(r, mode, *repo, kToday);
    }

    testing_support::WorkDir work;
    store::Connection db;
    std::unique_ptr<employer::Repository> repo;
};

// field is compared only when message is not nullptr. Passing rows put Field::Ssn there as a
// filler.
struct CheckCase {
    const char* why;
    std::function<void(Record&)> change;
    const char* message;  // nullptr: the record passes
    Field field;
};

TEST_F(EmployerCore, TheFirstFailingCheckGivesItsMessageAndField) {
    // A default Choice stands for no selection in the list cases.
    const Choice none;
    const CheckCase cases[] = {
        // The number: twelve characters once trimmed, and not stored yet.
        {"11 characters", [](Record& r) { r.ssn = "11000000000"; }, "请正确输入社保登记证号码", Field::Ssn},
        {"11 and a blank", [](Record& r) { r.ssn = "11000000000 "; }, "请正确输入社保登记证号码", Field::Ssn},
        {"everything empty stops at the number", [](Record& r) { r = Record(); }, "请正确输入社保登记证号码",
         Field::Ssn},
        {"stored already", [](Record& r) { r.ssn = "110000000009"; }, "已经存在该社保登记证号码", Field::Ssn},
        {"no fee area", [&](Record& r) { r.feeArea = none; }, "请选择缴费地区", Field::FeeArea},
        {"blank name", [](Record& r) { r.name = "  "; }, "请正确输入单位名称", Field::Name},
        {"no telephone", [](Record& r) { r.tel = ""; }, "请正确输入单位电话号码", Field::Tel},
        {"no address", [](Record& r) { r.address = " "; }, "请正确输入单位地址", Field::Address},
        {"postcode of five", [](Record& r) { r.zip = "10001"; }, "请输入6位单位邮政编码", Field::Zip},
        {"postcode of six with blanks around", [](Record& r) { r.zip = " 100010 "; }, nullptr, Field::Zip},
        {"no representative", [](Record& r) { r.delegateName = ""; }, "请输入法定代表人或负责人姓名",
         Field::DelegateName},
        // The ID check speaks for itself; an empty number is allowed.
        {"representative's number of 16", [](Record& r) { r.delegateIdNo = "1101051949123100"; },
         "请输入15位或18位法定代表人身份证号码，可为空", Field::DelegateIdNo},
        {"representative's number empty", [](Record& r) { r.delegateIdNo = ""; }, nullptr,
         Field::DelegateIdNo},
        {"representative's telephone", [](Record& r) { r.delegateTel = ""; }, "请输入法定代表人或负责人电话",
         Field::DelegateTel},
        {"fee officer", [](Record& r) { r.feeManager = ""; }, "请输入缴费单位专管员姓名", Field::FeeManager},
        {"fee officer's telephone", [](Record& r) { r.feeManagerTel = ""; }, "请输入缴费单位专管员电话",
         Field::FeeManagerTel},
        {"no employer type", [&](Record& r) { r.corpType = none; }, "请选择单位类型", Field::CorpType},
        {"no affiliation", [&](Record& r) { r.belong = none; }, "请选择单位隶属关系", Field::Belong},
        // The bank needs both its code and its name.
        {"bank code blank", [](Record& r) { r.feeBankCode = " "; }, "请选择开户银行（收缴）名称",
         Field::FeeBank},
        {"bank empty", [&](Record& r) { r.feeBank = none; }, "请选择开户银行（收缴）名称", Field::FeeBank},
        {"account name", [](Record& r) { r.feeBankAccName = ""; }, "请填写户名（收缴）",
         Field::FeeBankAccName},
        {"account number", [](Record& r) { r.feeBankAccount = ""; }, "请填写银行基本账号（收缴）",
         Field::FeeBankAccount},
        {"organisation code of another employer", [](Record& r) { r.orgCode = "99999999-9"; },
         "已经存在该组织机构代码", Field::OrgCode},
        {"no short name", [](Record& r) { r.shortName = ""; }, "请填写单位简称", Field::ShortName},
        {"no category", [&](Record& r) { r.delegateCorpType = none; }, "请选择单位类别",
         Field::DelegateCorpType},
        // Dates: today passes, tomorrow does not; an empty date passes.
        {"certificate dated tomorrow", [](Record& r) { r.licensedDate = "2024-06-16"; },
         "登记证发证日期不能大于当前日期", Field::LicensedDate},
        {"certificate dated today", [](Record& r) { r.licensedDate = "2024-06-15"; }, nullptr, Field::Ssn},
        {"licence dated tomorrow", [](Record& r) { r.incoLicenseDate = "2024-06-16"; },
         "工商登记发照日期不能大于当前日期", Field::IncoLicenseDate},
        {"approval dated tomorrow", [](Record& r) { r.approveDate = "2024-06-16"; },
         "批准日期不能大于当前日期", Field::ApproveDate},
        // Later dates fail in the order of the checks: the certificate first.
        {"all three tomorrow",
         [](Record& r) { r.licensedDate = r.incoLicenseDate = r.approveDate = "2024-06-16"; },
         "登记证发证日期不能大于当前日期", Field::LicensedDate},
        // The economic type is needed by an enterprise only.
        {"enterprise without economic type",
         [&](Record& r) {
             r.ecoType = none;
             r.zgc = none;
         },
         "请选择经济类型", Field::EcoType},
        {"institution without economic type",
         [&](Record& r) {
             r.corpType = {"20", "事业单位"};
             r.ecoType = none;
             r.zgc = none;
         },
         nullptr, Field::Ssn},
        // The organisation code is needed unless the category has no legal person.
        {"no organisation code", [](Record& r) { r.orgCode = ""; }, "请填写组织机构代码", Field::OrgCode},
        {"no organisation code and no legal person",
         [](Record& r) {
             r.orgCode = "";
             r.delegateCorpType = {"9", "不具备法人和非法人条件的单位"};
         },
         nullptr, Field::Ssn},
        {"economic type without the park flag", [&](Record& r) { r.zgc = none; },
         "请选择中关村科技园区投资企业标识", Field::Zgc},
        {"no industry nature", [&](Record& r) { r.tradeProperty = none; }, "请选择行业性质",
         Field::TradeProperty},
        {"no industry code", [&](Record& r) { r.tradeCode = none; }, "请选择行业代码", Field::TradeCode},
        // Independent payment excludes a second-level company.
        {"independent with a second-level number", [](Record& r) { r.superiorSsn = "110000000009"; },
         "选择独立缴费形式，不能输入二级公司的社保登记证编码", Field::SuperiorSsn},
        {"unified with a second-level number",
         [](Record& r) {
             r.feeType = {"1", "统一"};
             r.superiorSsn = "110000000009";
         },
         nullptr, Field::Ssn},
        {"no payment method", [&](Record& r) { r.feeMethod = none; }, "请选择缴费方式", Field::FeeMethod},
        {"no retiree flag", [&](Record& r) { r.retireFlag = none; }, "请选择离休医疗统筹享受标志",
         Field::RetireFlag},
        {"entitled without a payment method", [&](Record& r) { r.retireFeeType = none; },
         "请选择离休医疗统筹缴费方式", Field::RetireFeeType},
        {"not entitled without a payment method",
         [&](Record& r) {
             r.retireFlag = {"1", "不享受"};
             r.retireFeeType = none;
         },
         nullptr, Field::Ssn},
        {"no period", [&](Record& r) { r.feePeriod = none; }, "请选择缴费周期", Field::FeePeriod},
        {"irregular without months",
         [](Record& r) {
             r.feePeriod = {"5", "不定期"};
         },
         "请填写不定期缴费月数", Field::IrregularMonths},
        {"irregular with months",
         [](Record& r) {
             r.feePeriod = {"5", "不定期"};
             r.irregularMonths = "5";
         },
         nullptr, Field::Ssn},
    };
    // A lowercase number and organisation code, used only by the letter-case assertions after the
    // loop. Neither value collides with validRecord, so every case in the table is unaffected.
    db.execute("INSERT INTO M_CORPORATION (SSN, NAME, ORGCODE) VALUES (?,?,?)",
               {"ab0000000001", "字母单位", "ab-1"});
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.why);
        Record r = validRecord();
        c.change(r);
        // A null finding means the record passes. Otherwise the finding carries the text, the
        // field to focus and the kind of box.
        const auto f = check(r);
        if (!c.message) {
            // On an unexpected failure, the trace prints the finding's text.
            EXPECT_FALSE(f) << (f ? f->text.toStdString() : "");
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->text, QString::fromUtf8(c.message));
        EXPECT_EQ(f->field, c.field);
        // Every failure in the table shows in the message box. Only an unreadable ID number uses
        // the error box, as a later test shows.
        EXPECT_EQ(f->box, Finding::Box::Message);
    }
    // The number and the organisation code compare without regard to letter case.
    Record r = validRecord();
    // "AB0000000001" meets the stored "ab0000000001", so the number counts as taken.
    r.ssn = "AB0000000001";
    EXPECT_EQ(check(r)->text, "已经存在该社保登记证号码");
    r = validRecord();
    // "AB-1" meets the stored "ab-1" in the same way.
    r.orgCode = "AB-1";
    EXPECT_EQ(check(r)->text, "已经存在该组织机构代码");
}

// A stored employer is not refused for its own number or organisation code,
// but for another employer's code.
TEST_F(EmployerCore, AStoredEmployerIsComparedWithTheOthersOnly) {
    // The record takes both the stored employer's number and its organisation code.
    Record r = validRecord();
    r.ssn = "110000000009";
    r.orgCode = "99999999-9";
    // In Stored mode the employer's own row is left out of the comparison, so both values pass.
    EXPECT_FALSE(check(r, Mode::Stored));
    // In New mode the number check comes first and refuses the number.
    EXPECT_EQ(check(r, Mode::New)->text, "已经存在该社保登记证号码");
    r.ssn = "110000000001";
    // With number 110000000001, code 99999999-9 belongs to another employer, so Stored mode
    // refuses it.
    EXPECT_EQ(check(r, Mode::Stored)->text, "已经存在该组织机构代码");
}

// A representative's number with a letter where a digit belongs: the error box,
// not a message.
TEST_F(EmployerCore, AnUnreadableRepresentativeNumberIsAnError) {
    Record r = validRecord();
    // A letter sits in the fifth place, where a digit belongs.
    r.delegateIdNo = "1101a5194912310021";
    const auto f = check(r);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->box, Finding::Box::Error);
    EXPECT_EQ(f->field, Field::DelegateIdNo);
    // The finding passes on the ID check's own errorText unchanged.
    EXPECT_EQ(f->text, idcard::checkEmployerIdCard(r.delegateIdNo).errorText);
}

// FEEPERIOD follows the period's name, since every case uses code "x". Month is 1, quarter 3, half
// year 6 and year 12. An irregular period writes the typed months as text, and no period omits the
// column.
TEST(EmployerRules, ASaveWritesTheNumberTheCodesAndThePeriodInMonths) {
    struct Case {
        const char* why;
        const char* period;
        const char* months;  // typed beside an irregular period
        QVariant stored;     // FEEPERIOD; invalid: not written
    } cases[] = {
        {"a month", "月", "", 1},
        {"a quarter", "季", "", 3},
        {"half a year", "半年", "", 6},
        {"a year", "全年", "", 12},
        {"irregular: the months typed", "不定期", "5", QString("5")},
        {"no period: FEEPERIOD left as it is", "", "", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Record r = validRecord();
        r.feePeriod = {"x", QString::fromUtf8(c.period)};
        r.irregularMonths = QString::fromUtf8(c.months);
        QVariantMap row;
        // rowValues yields column and value pairs, which are gathered into a map for lookup.
        for (const auto& [column, value] : employer::rowValues(r)) row.insert(column, value);
        EXPECT_EQ(row.value("FEEPERIOD"), c.stored);
        EXPECT_EQ(row.contains("FEEPERIOD"), c.stored.isValid());
    }
    Record r = validRecord();
    // A code whose shown name is empty counts as no choice, so PAYBANK is written as "".
    r.payBank = {"stale", ""};  // a code without a name shown is no choice
    QVariantMap row;
    for (const auto& [column, value] : employer::rowValues(r)) row.insert(column, value);
    EXPECT_EQ(row.value("SSN"), "110000000001");
    // The fee area twice.
    EXPECT_EQ(row.value("FEEAREACODE"), "01");
    EXPECT_EQ(row.value("SSREGORG"), "01");
    EXPECT_EQ(row.value("FEEBANK"), "12&");
    EXPECT_EQ(row.value("PAYBANK"), "");
    EXPECT_EQ(row.value("SRETFLAG"), "1");
    EXPECT_EQ(row.value("CORPSRETFEETYPE"), "2");
    // No fee area: FEEAREACODE emptied, SSREGORG kept.
    r.feeArea = {};
    row.clear();
    for (const auto& [column, value] : employer::rowValues(r)) row.insert(column, value);
    EXPECT_EQ(row.value("FEEAREACODE"), "");
    EXPECT_FALSE(row.contains("SSREGORG"));
}

TEST(EmployerRules, BankCodesAndListRules) {
    // Codes are trimmed first. Short codes that do not end in & get one added, codes of six or
    // more characters stay as typed, and a blank code gives "".
    const std::pair<const char*, const char*> codes[] = {
        {"12", "12&"},           // short code gets the &
        {" 12 ", "12&"},         // trimmed first
        {"1021&", "1021&"},      // already ends in &
        {"123456", "123456"},    // six characters stay
        {"1234567", "1234567"},  // longer ones too
        {"  ", ""},              // blank: nothing to look up
    };
    for (const auto& [typed, left] : codes) EXPECT_EQ(employer::bankCodeAsLeft(typed), left) << typed;

    // Only the enterprise type keeps the economic type.
    EXPECT_TRUE(employer::keepsEconomicType("企业"));
    EXPECT_FALSE(employer::keepsEconomicType("事业单位"));
    // Code "2" clears the second-level number, and code "1" does not.
    EXPECT_TRUE(employer::clearsSecondLevel("2"));
    EXPECT_FALSE(employer::clearsSecondLevel("1"));
    EXPECT_EQ(employer::retireFeeTypeEnabled("享受"), true);
    EXPECT_EQ(employer::retireFeeTypeEnabled("不享受"), false);
    // With no flag chosen, the rule gives no answer, so the payment method's enabled state is left
    // as it is.
    EXPECT_EQ(employer::retireFeeTypeEnabled(""), std::nullopt);
    EXPECT_TRUE(employer::monthsEnabled("不定期"));
    EXPECT_FALSE(employer::monthsEnabled("月"));

    // "享受" and "不享受" share code 1: a stored flag without a payment method was "不享受".
    EXPECT_EQ(employer::retireFlagName("1", "2", "享受", true), "享受");
    // Code 1 with an empty payment method reads as "不享受" when the last argument is true. With
    // false, the given name "享受" stands.
    EXPECT_EQ(employer::retireFlagName("1", "", "享受", true), "不享受");
    EXPECT_EQ(employer::retireFlagName("1", "", "享受", false), "享受");
    // An empty code gives an empty name.
    EXPECT_EQ(employer::retireFlagName("", "", "", true), "");
}

TEST_F(EmployerCore, SecondLevelNumberWarnings) {
    // Makes sure the stored employer holds the organisation code that the found cases expect to
    // read back.
    db.execute("UPDATE M_CORPORATION SET ORGCODE = ? WHERE SSN = ?", {"99999999-9", "110000000009"});
    struct Case {
        const char* why;
        const char* typed;
        bool found;
        QStringList messages;
        bool clearsNumber;
    } cases[] = {
        {"a stored employer", "110000000009", true, {}, false},
        {"blanks around it", " 110000000009 ", true, {}, false},
        {"no such employer", "110000000008", false, {"不存在此社保登记证编码！"}, false},
        {"eleven characters", "11000000000", false, {"请输入12位社保登记证编码"}, false},
        {"empty", "", false, {}, false},
        {"its own number, not stored",
         "110000000001",
         false,
         {"不存在此社保登记证编码！", "二级公司社保登记证编码不应该与本公司的社保登记证编码相同"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The second argument is this employer's own number. Typing that number, while it is not
        // stored, gives both the "not found" warning and the "same number" warning, and the second
        // clears the number.
        const employer::SecondLevel s = employer::secondLevelRule(c.typed, "110000000001", *repo);
        EXPECT_EQ(s.found, c.found);
        if (c.found) {
            EXPECT_EQ(s.name, "已有单位");
            EXPECT_EQ(s.orgCode, "99999999-9");
        }
        QStringList messages;
        bool clearsNumber = false;
        // Warnings keep their order. The number is cleared if any warning asks for it.
        for (const auto& w : s.warnings) {
            messages << w.message;
            clearsNumber = clearsNumber || w.clearNumber;
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(clearsNumber, c.clearsNumber);
    }
    // The stored-number warning appears only in New mode. An empty number gives no warning.
    EXPECT_EQ(employer::numberWarning("110000000009", Mode::New, *repo), "已经存在该社保登记证号码");
    EXPECT_EQ(employer::numberWarning("110000000009", Mode::Stored, *repo), std::nullopt);
    EXPECT_EQ(employer::numberWarning("", Mode::New, *repo), std::nullopt);
}

TEST_F(EmployerCore, RenumberMovesTheEmployerAndItsPersonsOrNothing) {
    // The second employer's number becomes the taken target, and two persons hang under
    // 110000000009.
    db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES (?,?)", {"110000000002", "第二单位"});
    db.execute("INSERT INTO M_PERSON (IDCARD, SSN) VALUES (?,?)", {"110101194001010011", "110000000009"});
    db.execute("INSERT INTO M_PERSON (IDCARD, SSN) VALUES (?,?)", {"110101194001010022", "110000000009"});
    using R = employer::Repository::Renumbered;

    // A number in use: nothing changes.
    EXPECT_EQ(repo->renumber("110000000009", "110000000002").outcome, R::InUse);
    // The InUse attempt leaves both persons under the old number.
    EXPECT_EQ(repo->personsOf("110000000009"), 2);

    // A free number moves the employer and both of its persons.
    EXPECT_EQ(repo->renumber("110000000009", "120000000009").outcome, R::Changed);
    EXPECT_EQ(repo->countWithSsn("110000000009"), 0);
    EXPECT_EQ(repo->countWithSsn("120000000009"), 1);
    EXPECT_EQ(repo->personsOf("120000000009"), 2);

    // An employer gone since it was listed: no success.
    EXPECT_EQ(repo->renumber("110000000009", "130000000009").outcome, R::Failed);
    // The failed attempt leaves no transaction open on the connection.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(EmployerCore, LocateFindsTheNumberInAnyCaseAndRefusesAnUnknownOne) {
    db.execute("INSERT INTO M_CORPORATION (SSN, NAME) VALUES (?,?)", {"ab0000000001", "字母单位"});
    // The uppercase number finds the row stored in lowercase and positions the table on it.
    repo->locate("AB0000000001");
    EXPECT_EQ(repo->table().value("NAME"), "字母单位");
    // An unknown number throws store::Error and does not leave the table unpositioned without
    // notice.
    EXPECT_THROW(repo->locate("990000000000"), store::Error);
    EXPECT_EQ(repo->registrationAuthority("01"), "北京市东城区社会保险事业管理中心");
    // An unknown area code gives an empty authority name rather than an error.
    EXPECT_EQ(repo->registrationAuthority("zz"), "");
}

}  // namespace
