/*
 * Runs the two saved queries behind the employer and person forms on its own connection and turns
 * their rows into laid-out reports. Each print or preview call first narrows the row set to the
 * requested rows with openFiltered. It then maps named row sources to datasets for
 * reports::layoutReport and sends the result to output(), which is either what setOutput installed
 * or the built-in device output. A scroll of ADOStoredProc1 runs ADOStoredProc1AfterScroll, which
 * reloads ADOQuery_EJ for that employer, so both employer sources describe the same row.
 */
#include "reports/TForm_print1.h"

#include "reports/DatasetRowSource.h"
#include "reports/FormLayouts.h"
#include "reports/Layout.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"

namespace {

// cop_print1 carries SUPERIORSSN as its 67th column.
constexpr int kSuperiorSsnColumn = 66;

}  // namespace

// Delegates to the path constructor with the working database's path.
TForm_print1::TForm_print1(QObject* parent) : TForm_print1(store::workingDatabasePath(), parent) {}

TForm_print1::TForm_print1(const QString& databasePath, QObject* parent)
    : QObject(parent),
      ADOStoredProc1(&ADOConnection1, QStringLiteral("cop_print1")),
      ADOStoredProc2(&ADOConnection1, QStringLiteral("person_print")),
      ADOQuery_EJ(&ADOConnection1),
      quickRep1_(reports::forms::employerSheet1()),
      quickRep2_(reports::forms::employerSheet2()),
      quickRep3_(reports::forms::personForm()) {
    setObjectName(QStringLiteral("Form_print1"));
    ADOStoredProc1.setObjectName(QStringLiteral("ADOStoredProc1"));
    ADOStoredProc2.setObjectName(QStringLiteral("ADOStoredProc2"));
    ADOQuery_EJ.setObjectName(QStringLiteral("ADOQuery_EJ"));
    ADOQuery_EJ.setSql(QStringLiteral("SELECT ORGCODE,NAME FROM M_CORPORATION"));
    // Filtering is switched on here, but no rows are chosen until openFiltered sets a column and
    // value.
    ADOStoredProc1.setFiltered(true);
    ADOStoredProc2.setFiltered(true);
    connect(&ADOStoredProc1, &store::Dataset::afterScroll, this, &TForm_print1::ADOStoredProc1AfterScroll);
    // The connection is opened last, after the datasets, their SQL and the scroll handler are in
    // place.
    ADOConnection1.open(databasePath);
}

TForm_print1::~TForm_print1() = default;

void TForm_print1::ADOStoredProc1AfterScroll() {
    // Closed first, so if the column check throws, the query is left closed.
    ADOQuery_EJ.close();
    // Columns count from zero, so a row set with 66 columns ends at index 65 and is refused here
    // instead of being read past its end.
    if (ADOStoredProc1.fieldCount() <= kSuperiorSsnColumn)
        throw store::Error(QStringLiteral("cop_print1 只有 %1 列，缺少第 67 列（二级公司社会保险登记证编码）")
                               .arg(ADOStoredProc1.fieldCount()));
    const QVariant superior = ADOStoredProc1.value(kSuperiorSsnColumn);
    // A null stored number is turned into an empty QString before binding.
    const QString ssn = superior.isNull() ? QString() : superior.toString();
    // The number is bound: a quote in a stored number cannot change the statement.
    ADOQuery_EJ.setSql(QStringLiteral("SELECT ORGCODE,NAME FROM M_CORPORATION WHERE SSN = ?"), {ssn});
    ADOQuery_EJ.open();
}

TForm_print1::Batch::Batch(TForm_print1* module) : output_(module ? &module->output() : nullptr) {
    if (output_) output_->beginBatch();
}

TForm_print1::Batch::~Batch() {
    if (output_) output_->endBatch();
}

void TForm_print1::printEmployerForm(const Rows& rows, Sheets sheets) {
    // Both jobs run inside one batch; its destructor ends the batch even if a print throws.
    const Batch both(this);
    openFiltered(ADOStoredProc1, rows);
    // One prints only sheet one, Two only sheet two, and Both passes both tests, printing sheet
    // one first.
    if (sheets != Sheets::Two) output().print(layEmployer(quickRep1_));
    if (sheets != Sheets::One) output().print(layEmployer(quickRep2_));
}

void TForm_print1::previewEmployerForm(const Rows& rows, Sheets sheet) {
    openFiltered(ADOStoredProc1, rows);
    // Any value other than Two, Both included, previews sheet one.
    output().preview(layEmployer(sheet == Sheets::Two ? quickRep2_ : quickRep1_));
}

void TForm_print1::printPersonForm(const Rows& rows) {
    openFiltered(ADOStoredProc2, rows);
    output().print(layPerson());
}

void TForm_print1::previewPersonForm(const Rows& rows) {
    openFiltered(ADOStoredProc2, rows);
    output().preview(layPerson());
}

void TForm_print1::openFiltered(store::StoredQuery& rowSet, const Rows& rows) {
    rowSet.setFilter(rows.column, rows.value);
    rowSet.setFiltered(true);
    // Closing and reopening reruns the query, so the new filter takes effect even if the row set
    // was already open.
    rowSet.close();
    rowSet.open();
}

reports::LaidOutDocument TForm_print1::layEmployer(const reports::ReportDefinition& report) {
    reports::DatasetRowSource employers(ADOStoredProc1);
    reports::DatasetRowSource secondLevel(ADOQuery_EJ);
    const reports::RowSources sources{{reports::forms::kEmployerRows, &employers},
                                      {reports::forms::kSecondLevelRows, &secondLevel}};
    return reports::layoutReport(report, sources);
}

reports::LaidOutDocument TForm_print1::layPerson() {
    reports::DatasetRowSource persons(ADOStoredProc2);
    const reports::RowSources sources{{reports::forms::kPersonRows, &persons}};
    return reports::layoutReport(quickRep3_, sources);
}

reports::ReportOutput& TForm_print1::output() {
    // With no output set, forms go to the module's own device output.
    return output_ ? *output_ : deviceOutput_;
}
