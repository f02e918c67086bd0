// The whole program over a temporary working directory, its windows driven
// as the operator drives them; modal windows run the script given for them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <map>

#include "app/Startup.h"
#include "app/TForm1.h"
#include "app/TForm_login.h"
#include "app/Windows.h"
#include "employer/TForm_XGSBDJZH.h"
#include "employer/TForm_cop_info.h"
#include "employer/TForm_cop_query.h"
#include "exchange/TForm_import.h"
#include "person/TForm_Person_query.h"
#include "person/TForm_per_info.h"
#include "platform/Clock.h"
#include "reports/ReportOutput.h"
#include "reports/TForm_print1.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "support/TestSupport.h"

// Readable QString values in failure messages (found beside QString, in the global namespace).
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace e2e {

// kSsn numbers the employer when it is first saved; kNewSsn is its number after renumbering.
const QString kSsn = "110000000007";
const QString kNewSsn = "110000000008";
const QString kId1 = "110105194912310011";  // a man born 1949-12-31
const QString kId2 = "110105195001010020";  // a woman born 1950-01-01

// Walks every page's items in order and returns the first Field item whose column matches ignoring
// case, or null when none does; fieldText then gives an empty QString.
inline const reports::PlacedItem* fieldItem(const reports::LaidOutDocument& d, const QString& column) {
    for (const reports::LaidOutPage& p : d.pages)
        for (const reports::PlacedItem& i : p.items)
            if (i.kind == reports::ItemKind::Field && i.column.compare(column, Qt::CaseInsensitive) == 0)
                return &i;
    return nullptr;
}

inline QString fieldText(const reports::LaidOutDocument& d, const QString& column) {
    const reports::PlacedItem* i = fieldItem(d, column);
    return i ? i->text : QString();
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The date is fixed so that date-named output, such as the 2024-06-15.mdb submission, has
        // a known name.
        platform::setToday(QDate(2024, 6, 15));
        // Every window shown modally during a test looks up its script in onShow; a window without
        // one fails the test and returns 0 as its result.
        modal.script = [this](QWidget* w) {
            auto it = onShow.find(w);
            if (it == onShow.end()) {
                ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
                return 0;
            }
            // The script is copied before it runs, because it may assign a new entry for the same
            // window and would otherwise destroy the function while it is executing.
            auto script = it->second;  // a script may replace itself
            return script();
        };
        app::createWindows();
    }
    void TearDown() override {
        app::destroyWindows();
        // The clock goes back to a null QDate, so the next test does not inherit the fixed date.
        platform::setToday(QDate());
    }

    void logIn() {
        app::windows()->Form_login->Edit_username->setText("admin");
        app::windows()->Form_login->Edit_password->setText("123456");
        app::windows()->Form_login->Button1Click();
        // A fatal assertion in a helper returns only from the helper, so callers wrap logIn in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(app::windows()->Form_login->loginOK());
    }
    // A new working directory beside the first, with its fresh database.
    QString freshWorkingDatabase(const QString& name) {
        const QString dir = work.file(name);
        QDir().mkpath(dir);
        // The directory is made first; createWorkingDirectory then fills it, and the returned path
        // points at the database inside it.
        store::createWorkingDirectory(dir);
        return dir + "/Enterprise.mdb";
    }
    // The program started afresh over another working database.
    static void restartOn(const QString& database) {
        // The windows are destroyed before the path changes and recreated after it, so every new
        // window opens over the new database.
        app::destroyWindows();
        store::setWorkingDatabasePath(database);
        app::createWindows();
    }
    static void showActive(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static void key(QWidget* window, int k) {
        QWidget* target = QApplication::focusWidget();
        // The key goes to the focused widget only when that widget belongs to this window;
        // otherwise the window gets it, so a stray focus elsewhere does not swallow the keystroke.
        QTest::keyClick(target && target->window() == window ? target : window, Qt::Key(k));
    }
    QStringList takeMessages() {
        // Taking and clearing together means each check sees only the messages raised since the
        // previous take.
        const QStringList t = dialogs.texts();
        dialogs.clear();
        return t;
    }
    int count(const QString& db, const QString& sql, const QVariantList& params = {}) {
        store::Connection c;
        c.open(db);
        // toInt of a missing or null result is 0, so an absent row counts as 0.
        return c.scalar(sql, params).toInt();
    }

    // The employer window as the operator fills it for a new employer; saved with F1.
    void fillEmployer(TForm_cop_info* f) {
        f->Edit_BXDJZBM->setText(kSsn);
        f->DBLookupComboBox_jfdq->setValue("东城区");
        // The exit handler is called by hand after the value is set, since setValue alone does not
        // leave the control.
        f->DBLookupComboBox_jfdqExit();
        f->DBEdit_DWMC->setFieldText("红星机械厂");
        f->DBEdit_DWDH->setFieldText("01065550000");
        f->DBEdit_DWDZ->setFieldText("东城区测试路1号");
        f->DBEdit_DWYB->setFieldText("100010");
        f->DBEdit_FRXM->setFieldText("张三");
        f->DBEdit_FRSFZ->setFieldText("11010519491231002X");
        f->DBEdit_FRDH->setFieldText("13800000000");
        f->DBEdit_ZGYXM->setFieldText("李四");
        f->DBEdit_ZGYDH->setFieldText("13900000000");
        f->DBLookupComboBox_dwlx->setValue("企业");
        f->DBLookupComboBox_lsgx->setValue("市");
        f->DBLookupComboBox_khyh->setValue("北京农村商业银行");
        // A plain edit gets setText, while the data-bound edits get setFieldText.
        f->Edit_KHYHDM->setText("12&");
        f->DBEdit_KHHM->setFieldText("红星机械厂");
        f->DBEdit_YHZH->setFieldText("6222000011112222");
        f->DBEdit_ZZJGDM->setFieldText("12345678-9");
        f->DBEdit_DWJC->setFieldText("红星");
        f->DBLookupComboBox_dwlb->setValue("企业法人");
        f->DBLookupComboBox_jjlx->setValue("国有企业");
        f->DBLookupComboBox_hyxz->setValue("农副食品加工业");
        f->DBLookupComboBox_hydm->setValue("谷物磨制");
        f->DBLookupComboBox_lxjffs->setValue("单位缴费");
    }

    static void choose(ui::DBLookupComboBox* box, const QString& name) {
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand to run the
        // handlers a real pick would run.
        Q_EMIT box->activated(i);
    }

    void fillPerson(TForm_per_info* f, const QString& id, const QString& name, const QString& hospital) {
        f->Edit_SHBXDJZBM->setText(kSsn);
        f->DBEdit_NAME->setFieldText(name);
        f->DBEdit_GMSFZ->setFieldText(id);
        f->DBEdit_GMSFZExit();
        f->DBLookupComboBox_NATION->setValue("汉族");
        // The category is chosen only when it is still empty, so a value already present is kept.
        if (f->DBLookupComboBox_JFRYLB->text().isEmpty()) choose(f->DBLookupComboBox_JFRYLB, "离休人员");
        f->DBLookupComboBox_YBCBRYLB->setValue("离休干部");
        f->DBLookupComboBox_WHCD->setValue("研究生");
        f->DBEdit_LTXRQ->setFieldText("1990-01-01");
        f->DBLookupComboBox_LTXRYLB->setValue("离休人员");
        f->DBEdit_XJZDDZ->setFieldText("东城区和平里1号");
        f->DBEdit_JZDYZBM->setFieldText("100010");
        f->DBEdit_CBRDH->setFieldText("65001234");
        f->DBEdit_DDYLJG[0]->setFieldText(hospital);
    }

    testing_support::WorkDir work;
    testing_support::RecordingDialogs dialogs;
    testing_support::ModalRecorder modal;
    // Window pointer to the script run when that window is shown modally; scripts may replace
    // entries, including from inside another script.
    std::map<QWidget*, std::function<int()>> onShow;
};

}  // namespace e2e
