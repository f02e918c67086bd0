/*
 * Fixture for the employer query window. SetUp opens the test database, inserts the employers and
 * persons, and builds TForm_cop_query on a TestNavigator. Tests drive the window's commands
 * directly and read the results back through helpers. The helpers read the listed registration
 * numbers from ADOQuery_COP, select grid rows, count committed rows through a second connection,
 * and send the navigator's open-employer request to a given employer window. FailingOutput stands
 * in as the print output: it records print jobs and throws store::Error for the one job whose SSN
 * field equals failFor, so print tests can check that the remaining jobs still go through.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <memory>

#include "employer/TForm_XGSBDJZH.h"
#include "employer/TForm_cop_info.h"
#include "employer/TForm_cop_query.h"
#include "reports/ReportOutput.h"
#include "reports/TForm_print1.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "support/TestNavigator.h"
#include "support/TestSupport.h"
#include "ui/Modal.h"

// Lets gtest show QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(", ").toStdString() << ']';
}

// Print jobs kept in order; a job for one chosen registration number fails.
class FailingOutput : public reports::CapturingOutput {
  public:
    // While empty no job fails; otherwise it is compared exactly with the text of the document's
    // SSN field.
    QString failFor;
    void print(const reports::LaidOutDocument& d) override {
        // The throw comes before the base class records the job, so a failed job never appears in
        // jobs or in printed().
        if (!failFor.isEmpty() && fieldText(d, "SSN") == failFor) throw store::Error("printer jammed");
        CapturingOutput::print(d);
    }
    // Scans pages and items in order and returns the text of the first Field item with this
    // column. When none matches it returns an empty QString, which never equals a non-empty
    // failFor.
    static QString fieldText(const reports::LaidOutDocument& d, const QString& column) {
        for (const reports::LaidOutPage& p : d.pages)
            for (const reports::PlacedItem& i : p.items)
                if (i.kind == reports::ItemKind::Field && i.column == column) return i.text;
        return {};
    }
    // "<SSN> <title>" per job.
    QStringList printed() const {
        QStringList out;
        for (const Job& j : jobs) out << fieldText(j.document, "SSN") + " " + j.document.title;
        return out;
    }
};

// Four employers; the first has two persons.
class CopQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.open(work.database());
        addEmployer("110000000001", "北京机床厂");
        addEmployer("110000000002", "北京第二机床厂");
        addEmployer("110000000003", "上海纺织厂");
        // Lower-case letters in the number, used by the letter-case cases of the query and
        // renumbering tests.
        addEmployer("ab0000000004", "天津港务局");
        addPerson("110101194001010011", "张三", "110000000001");
        addPerson("110101194001010022", "李四", "110000000001");
        // The window is built after the rows exist; no list is read until a test runs a query or
        // listAll.
        w = std::make_unique<TForm_cop_query>(&nav);
    }

    // "编辑" opens the employer in this employer window, as the program's navigator does.
    void openIn(TForm_cop_info& info) {
        // Captures info by reference, so info must outlive every command that may open an
        // employer; the tests declare it in the test body before running commands.
        nav.openEmployer = [&info](const QString& ssn) {
            info.openStored(ssn);
            ui::showModal(&info);
        };
    }

    void addEmployer(const QString& ssn, const QString& name, const QString& superior = {}) {
        // An empty superior is bound as a null QVariant, so SUPERIORSSN is stored as NULL rather
        // than as an empty string.
        db.execute("INSERT INTO M_CORPORATION (SSN, NAME, SUPERIORSSN) VALUES (?,?,?)",
                   {ssn, name, superior.isEmpty() ? QVariant() : QVariant(superior)});
    }
    void addPerson(const QString& id, const QString& name, const QString& ssn) {
        db.execute("INSERT INTO M_PERSON (IDCARD, NAME, SSN) VALUES (?,?,?)", {id, name, ssn});
    }
    // Registration numbers in the list, in list order.
    QStringList listed() const {
        QStringList out;
        // A closed query gives an empty list instead of reading rows.
        if (!w->ADOQuery_COP->isOpen()) return out;
        for (int r = 0; r < w->ADOQuery_COP->recordCount(); ++r)
            out << w->ADOQuery_COP->valueAt(r, 0).toString();
        return out;
    }
    // Seen through a connection of its own, so only what was committed counts.
    int countFromOutside(const QString& sql, const QVariantList& params = {}) {
        // A fresh connection on the same database file cannot see uncommitted work on the window's
        // connection. This is how tests detect a change that was left in an open transaction.
        store::Connection other;
        other.open(work.database());
        return other.scalar(sql, params).toInt();
    }
    void selectRows(std::initializer_list<int> rows) {
        // Clears first so that only the given rows end up selected; each index selects its whole
        // row.
        w->DBGrid1->clearSelection();
        for (int r : rows)
            w->DBGrid1->selectionModel()->select(w->DBGrid1->model()->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Button1Click is the list-all command; it ignores the search fields.
    void listAll() { w->Button1Click(); }

    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    testing_support::ModalRecorder modal;
    testing_support::TestNavigator nav;
    store::Connection db;
    std::unique_ptr<TForm_cop_query> w;
};
