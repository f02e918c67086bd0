// TForm_print1 over a fresh working database: filters, the four entry points,
// the second-level company lookup and the jobs they hand to the output.
#include "PageQueries.h"
#include "TestPrinters.h"
#include "platform/Settings.h"
#include "reports/FormLayouts.h"
#include "reports/TForm_print1.h"
#include "reports/tools/SampleForms.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "support/CaseName.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace reports;
using namespace page_queries;
using Sheets = TForm_print1::Sheets;

namespace {

class PrintModule : public ::testing::Test {
  protected:
    void SetUp() override {
        db.open(work.database());
        sample = samples::insertSample(db);
        module = std::make_unique<TForm_print1>();
        module->setOutput(&output);
    }

    static TForm_print1::Rows employerFilter(const QString& ssn) { return TForm_print1::Rows::employer(ssn); }
    const LaidOutDocument& job(int i) const { return output.jobs.at(i).document; }
    // A missing field yields a "<no field …>" text rather than an empty one, so it cannot pass an
    // expectation of an empty value.
    static QString text(const LaidOutPage& page, const QString& column, const QString& rowSet = {}) {
        const PlacedItem* item = fieldOf(page, column, rowSet);
        return item ? item->text : QStringLiteral("<no field %1>").arg(column);
    }

    // Members are built in declaration order, so work exists before db opens its database in
    // SetUp. dialogs records any message box, and tests expect it to stay empty.
    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    store::Connection db;
    samples::Sample sample;
    CapturingOutput output;
    std::unique_ptr<TForm_print1> module;
};

// Sheets::Both must give two separate print jobs, sheet one first, and each sheet's SSN field must
// carry the same filtered employer number.
TEST_F(PrintModule, BothSheetsAreTwoPrintJobsSheetOneFirstWithTheSameNumber) {
    module->printEmployerForm(employerFilter(sample.employerSsn), Sheets::Both);
    ASSERT_EQ(output.jobs.size(), 2);
    EXPECT_EQ(output.jobs[0].kind, CapturingOutput::Kind::Print);
    EXPECT_EQ(output.jobs[1].kind, CapturingOutput::Kind::Print);
    EXPECT_EQ(job(0).title, QStringLiteral("社会保险登记表（表一）"));
    EXPECT_EQ(job(1).title, QStringLiteral("社会保险补充登记表（表二）"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(job(i).pages.size(), 1);
        EXPECT_EQ(text(job(i).pages[0], QStringLiteral("SSN")), sample.employerSsn);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Jobs accumulate in output across calls, so the second call's job is at index 1. Sheets::One is
// checked after Sheets::Two to show the order of calls has no effect on which form is chosen.
TEST_F(PrintModule, OneSheetIsOneJob) {
    module->printEmployerForm(employerFilter(sample.employerSsn), Sheets::Two);
    ASSERT_EQ(output.jobs.size(), 1);
    EXPECT_EQ(job(0).title, forms::kSheet2Title);
    module->printEmployerForm(employerFilter(sample.employerSsn), Sheets::One);
    ASSERT_EQ(output.jobs.size(), 2);
    EXPECT_EQ(job(1).title, forms::kSheet1Title);
}

// A column name as one of the calling windows passes it, in upper or lower case. person selects
// printPersonForm with the sample's ID card, and otherwise printEmployerForm with the employer
// number.
struct FilterCase {
    const char* name;
    QString column;  // as the caller spells it
    bool person;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintModuleFilters : public PrintModule, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PrintModuleFilters, FilterTextsOfTheCallersFindTheirRow) {
    const FilterCase& c = GetParam();
    const TForm_print1::Rows filter{c.column, c.person ? sample.personIdCard : sample.employerSsn};
    if (c.person)
        module->printPersonForm(filter);
    else
        module->printEmployerForm(filter, Sheets::One);
    ASSERT_EQ(output.jobs.size(), 1);
    ASSERT_EQ(job(0).pages.size(), 1);
    const LaidOutPage& page = job(0).pages[0];
    // The row found is checked through the key column of the form that was printed: IDCARD for the
    // person form, SSN for the employer form.
    EXPECT_EQ(text(page, c.person ? QStringLiteral("IDCARD") : QStringLiteral("SSN")),
              c.person ? sample.personIdCard : sample.employerSsn);
}

INSTANTIATE_TEST_SUITE_P(Callers, PrintModuleFilters,
                         ::testing::Values(
                             // The registration windows' form and the query windows' form.
                             FilterCase{"employer_upper", QStringLiteral("SSN"), false},
                             FilterCase{"employer_lower", QStringLiteral("ssn"), false},
                             FilterCase{"person_upper", QStringLiteral("IDCARD"), true},
                             FilterCase{"person_lower", QStringLiteral("idcard"), true}),
                         testing_support::CaseName());

// The sample employer has a known second-level company, one employer names a number with no row,
// and one has none. The superior field always prints the stored number, while the second-level
// rows stay blank when the lookup finds nothing.
TEST_F(PrintModule, SheetTwoShowsTheSecondLevelCompanyOfEachEmployer) {
    // Three employers: one under the sample's parent, one naming an unknown
    // number, one with none.
    QVariantMap unknown = samples::employer(QStringLiteral("110101000002"), QStringLiteral("999999999999"));
    QVariantMap none = samples::employer(QStringLiteral("110101000003"));
    samples::insertEmployer(db, unknown);
    samples::insertEmployer(db, none);

    struct Expect {
        QString ssn, superior, orgCode, name;
    };
    const QList<Expect> cases = {
        {sample.employerSsn, sample.secondLevelSsn, QStringLiteral("10199999-1"),
         QStringLiteral("北京示例机械集团总公司")},
        {QStringLiteral("110101000002"), QStringLiteral("999999999999"), QString(), QString()},
        {QStringLiteral("110101000003"), QString(), QString(), QString()},
    };
    for (const Expect& e : cases) {
        // Cleared each round so that job(0) is always this employer's sheet.
        output.jobs.clear();
        module->printEmployerForm(employerFilter(e.ssn), Sheets::Two);
        ASSERT_EQ(output.jobs.size(), 1);
        const LaidOutPage& page = job(0).pages.at(0);
        EXPECT_EQ(text(page, QStringLiteral("SUPERIORSSN")), e.superior) << e.ssn.toStdString();
        EXPECT_EQ(text(page, QStringLiteral("ORGCODE"), forms::kSecondLevelRows), e.orgCode)
            << e.ssn.toStdString();
        EXPECT_EQ(text(page, QStringLiteral("NAME"), forms::kSecondLevelRows), e.name) << e.ssn.toStdString();
        // The rest of the sheet is complete.
        EXPECT_EQ(text(page, QStringLiteral("NAME"), forms::kEmployerRows),
                  QStringLiteral("北京市东城区示例机械制造有限公司"));
        // The line count in the detail band is the same 29 whether or not the lookup found a
        // company, so a failed lookup leaves the sheet's layout intact.
        EXPECT_EQ(count(page, QStringLiteral("DetailBand2"), ItemKind::Line), 16 + 9 + 4);
    }
}

// The parent printed just before has no second-level company of its own. The preview must still
// look up the previewed employer's company rather than reuse the previous result.
TEST_F(PrintModule, PreviewOfSheetTwoLooksUpThePreviewedEmployersCompany) {
    // Sheet one printed for the parent (no second-level company) just before.
    module->printEmployerForm(employerFilter(sample.secondLevelSsn), Sheets::One);
    module->previewEmployerForm(employerFilter(sample.employerSsn), Sheets::Two);
    ASSERT_EQ(output.jobs.size(), 2);
    EXPECT_EQ(output.jobs[1].kind, CapturingOutput::Kind::Preview);
    EXPECT_EQ(job(1).title, forms::kSheet2Title);
    EXPECT_EQ(text(job(1).pages.at(0), QStringLiteral("ORGCODE"), forms::kSecondLevelRows),
              QStringLiteral("10199999-1"));
}

// Both new employers share ZIP 100099, so the ZIP filter matches them and not the sample. Each
// page must show the company of its own row's superior number, in the order the rows are walked.
TEST_F(PrintModule, EveryRowOfAWalkGetsItsOwnSecondLevelCompany) {
    // A filter matching two employers: each page carries its own lookup.
    QVariantMap other = samples::employer(QStringLiteral("110101000004"), QStringLiteral("110101000001"));
    other["ZIP"] = QStringLiteral("100099");
    QVariantMap second = samples::employer(QStringLiteral("110101000005"), QStringLiteral("110101000099"));
    second["ZIP"] = QStringLiteral("100099");
    samples::insertEmployer(db, other);
    samples::insertEmployer(db, second);
    int arrivals = 0;
    // Counts row arrivals on the module's stored procedure dataset, to check how many times the
    // rows are walked.
    QObject::connect(&module->ADOStoredProc1, &store::Dataset::afterScroll, [&] { ++arrivals; });

    module->printEmployerForm({QStringLiteral("ZIP"), QStringLiteral("100099")}, Sheets::Both);
    ASSERT_EQ(output.jobs.size(), 2);
    for (const CapturingOutput::Job& j : output.jobs)
        ASSERT_EQ(j.document.pages.size(), 2) << j.document.title.toStdString();
    const LaidOutDocument& sheet2 = job(1);
    EXPECT_EQ(text(sheet2.pages[0], QStringLiteral("NAME"), forms::kSecondLevelRows),
              QStringLiteral("北京市东城区示例机械制造有限公司"));
    EXPECT_EQ(text(sheet2.pages[1], QStringLiteral("NAME"), forms::kSecondLevelRows),
              QStringLiteral("北京示例机械集团总公司"));
    // Each sheet walks the rows again from the first: open + 2 walks of 2 rows.
    EXPECT_EQ(arrivals, 1 + 2 + 2);
}

TEST_F(PrintModule, AFilterMatchingNoRowGivesOnePageWithHeaderAndFooterOnly) {
    module->printEmployerForm(employerFilter(QStringLiteral("000000000000")), Sheets::Both);
    module->printPersonForm(TForm_print1::Rows::person(QStringLiteral("000000000000000000")));
    ASSERT_EQ(output.jobs.size(), 3);
    // Indexed like the jobs: 0 is sheet one and 1 is sheet two from Sheets::Both, and 2 is the
    // person form.
    const struct {
        const char* header;
        const char* footer;  // nullptr: the form has none
    } bands[] = {{"PageHeaderBand1", nullptr},
                 {"TitleBand1", "PageFooterBand2"},
                 {"ColumnHeaderBand1", "PageFooterBand1"}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(job(i).pages.size(), 1) << i;
        const LaidOutPage& page = job(i).pages[0];
        EXPECT_NE(band(page, QString::fromUtf8(bands[i].header)), nullptr) << i;
        // Only header and footer bands, one band when the form has no footer, so no detail band
        // was laid out.
        EXPECT_EQ(page.bands.size(), bands[i].footer ? 2 : 1) << i;
        if (bands[i].footer) {
            EXPECT_NE(band(page, QString::fromUtf8(bands[i].footer)), nullptr) << i;
        }
        EXPECT_EQ(text(page, QStringLiteral("SSN")), QString()) << i;
        // The header still carries its title and label.
        EXPECT_EQ(count(page, QString::fromUtf8(bands[i].header), ItemKind::Label), 2) << i;
    }
}

// The odd number is stored as a parent with ORGCODE Q-1 and named as the superior of 110101000006.
// Sheet two for that employer must find the parent through the quoted value.
TEST_F(PrintModule, FilterValuesAreBoundSoQuotesAreJustCharacters) {
    // A stored number with quotes of both kinds, as a second-level number too.
    const QString odd = QStringLiteral("11'01\"00 or");
    QVariantMap parent = samples::employer(odd);
    parent["ORGCODE"] = QStringLiteral("Q-1");
    samples::insertEmployer(db, parent);
    samples::insertEmployer(db, samples::employer(QStringLiteral("110101000006"), odd));

    module->printEmployerForm(employerFilter(odd), Sheets::One);
    module->printEmployerForm(employerFilter(QStringLiteral("110101000006")), Sheets::Two);
    // A text shaped like an SQL condition is looked up as a literal employer number. No employer
    // has it, so the result is one page without DetailBand1.
    module->printEmployerForm(employerFilter(QStringLiteral("' OR ''='")), Sheets::One);
    ASSERT_EQ(output.jobs.size(), 3);
    EXPECT_EQ(text(job(0).pages.at(0), QStringLiteral("SSN")), odd);
    EXPECT_EQ(text(job(1).pages.at(0), QStringLiteral("ORGCODE"), forms::kSecondLevelRows),
              QStringLiteral("Q-1"));
    // The value is a value: no employer has it.
    EXPECT_EQ(job(2).pages.size(), 1);
    EXPECT_EQ(band(job(2).pages.at(0), QStringLiteral("DetailBand1")), nullptr);
}

TEST_F(PrintModule, ErrorsGoBackToTheCallerAndNothingIsPrinted) {
    // Not a plain column name, a column the saved query lacks, a saved query
    // without the second-level column.
    EXPECT_THROW(module->printEmployerForm({QStringLiteral("SSN LIKE"), QStringLiteral("1%")}, Sheets::Both),
                 store::Error);
    EXPECT_THROW(module->printPersonForm({QStringLiteral("NOSUCH"), QStringLiteral("1")}), store::Error);
    // The view is swapped for one holding only SSN and NAME, so sheet two's second-level column is
    // missing.
    db.execute(QStringLiteral("DROP VIEW cop_print1"));
    db.execute(QStringLiteral("CREATE VIEW cop_print1 AS SELECT SSN, NAME FROM M_CORPORATION"));
    // A fresh module: the view changed under another connection.
    module = std::make_unique<TForm_print1>();
    module->setOutput(&output);
    EXPECT_THROW(module->printEmployerForm(employerFilter(sample.employerSsn), Sheets::Both), store::Error);
    // None of the three failures reached the output or showed a dialog, and the error went to the
    // caller as an exception.
    EXPECT_TRUE(output.jobs.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PrintModule, DatesFollowTheUsersShortDateForm) {
    platform::setShortDateFormat(QStringLiteral("yyyy/MM/dd"));
    module->printEmployerForm(employerFilter(sample.employerSsn), Sheets::Both);
    module->printPersonForm(TForm_print1::Rows::person(sample.personIdCard));
    ASSERT_EQ(output.jobs.size(), 3);
    // Job 0 and job 1 are the two employer sheets, and job 2 is the person form. Every date field
    // must follow the yyyy/MM/dd form set above.
    EXPECT_EQ(text(job(0).pages[0], QStringLiteral("工商登记发照日期")), QStringLiteral("1998/06/15"));
    EXPECT_EQ(text(job(0).pages[0], QStringLiteral("批准日期")), QStringLiteral("1998/05/20"));
    EXPECT_EQ(text(job(1).pages[0], QStringLiteral("登记证发证日期")), QStringLiteral("1999/01/08"));
    EXPECT_EQ(text(job(2).pages[0], QStringLiteral("BIRTH")), QStringLiteral("1930/03/07"));
    EXPECT_EQ(text(job(2).pages[0], QStringLiteral("RETIREDATE")), QStringLiteral("1990/03/07"));
}

TEST_F(PrintModule, PersonFormPrintsMissingInstitutionsAsBlankRows) {
    module->previewPersonForm(TForm_print1::Rows::person(sample.personIdCard));
    ASSERT_EQ(output.jobs.size(), 1);
    EXPECT_EQ(output.jobs[0].kind, CapturingOutput::Kind::Preview);
    const LaidOutPage& page = job(0).pages.at(0);
    // The sample person has two institutions. Slots three to five must print empty rather than
    // being left out.
    const QStringList expected = {QStringLiteral("东城一院"), QStringLiteral("东城二院"), "", "", ""};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(text(page, QStringLiteral("定点医疗机构%1").arg(slot)), expected.at(slot - 1)) << slot;
    int labels = 0;
    for (const PlacedItem& item : page.items)
        if (item.kind == ItemKind::Label && item.text.startsWith(QStringLiteral("定点医疗机构 "))) ++labels;
    EXPECT_EQ(labels, 5);
    // Coded attributes print their names.
    EXPECT_EQ(text(page, QStringLiteral("性别")), QStringLiteral("男"));
    EXPECT_EQ(text(page, QStringLiteral("民族")), QStringLiteral("汉族"));
}

TEST_F(PrintModule, EachPersonFillsOnePage) {
    samples::insertPerson(db, samples::person(QStringLiteral("110101193003070039"), sample.employerSsn));
    // An employer filter on the person form matches every person of that employer: the sample
    // person and the one inserted above, one page each in the order the rows come back.
    module->printPersonForm(TForm_print1::Rows::employer(sample.employerSsn));
    ASSERT_EQ(output.jobs.size(), 1);
    ASSERT_EQ(job(0).pages.size(), 2);
    EXPECT_EQ(text(job(0).pages[0], QStringLiteral("IDCARD")), sample.personIdCard);
    EXPECT_EQ(text(job(0).pages[1], QStringLiteral("IDCARD")), QStringLiteral("110101193003070039"));
}

}  // namespace
