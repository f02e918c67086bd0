/*
 * Implements the employer window fixture. SetUp fixes today's date, builds TForm_cop_info,
 * prepares it for a new employer, then shows and activates it and forgets any dialogs raised so
 * far. The helpers fill every field with passing values and write or read M_CORPORATION through a
 * separate connection on the work directory's database. They also send keys to whichever widget
 * has focus; focus first switches to the tab page holding the widget so that a control on a hidden
 * page can take focus.
 */
#include "EmployerFixture.h"

#include "platform/Clock.h"

void EmployerWindowTest::SetUp() {
    // A fixed date makes date-dependent checks give the same result on every run.
    platform::setToday(QDate(2024, 6, 15));
    w = std::make_unique<TForm_cop_info>(&nav);
    startNewEmployer();
    w->show();
    QApplication::setActiveWindow(w.get());
    // Focus only follows setFocus and key clicks in an active window, so the keyboard helpers need
    // this to succeed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Dialogs raised while opening are cleared, so each test sees only the ones it causes.
    dialogs.clear();
}

void EmployerWindowTest::TearDown() {
    // Destroys the window explicitly before the fixture's other members are torn down.
    w.reset();
}

void EmployerWindowTest::startNewEmployer() {
    w->openNew();
}

void EmployerWindowTest::openStored(const QString& ssn) {
    w->openStored(ssn);
}

void EmployerWindowTest::fillValid() {
    w->Edit_BXDJZBM->setText(kSsn);
    w->DBLookupComboBox_jfdq->setValue("东城区");
    // Runs the combo's exit handler directly, as leaving the control would, because setValue does
    // not move focus.
    w->DBLookupComboBox_jfdqExit();
    w->DBEdit_DWMC->setFieldText("测试单位");
    w->DBEdit_DWDH->setFieldText("01065550000");
    w->DBEdit_DWDZ->setFieldText("东城区测试路1号");
    w->DBEdit_DWYB->setFieldText("100010");
    w->DBEdit_FRXM->setFieldText("张三");
    w->DBEdit_FRSFZ->setFieldText("11010519491231002X");
    w->DBEdit_FRDH->setFieldText("13800000000");
    w->DBEdit_ZGYXM->setFieldText("李四");
    w->DBEdit_ZGYDH->setFieldText("13900000000");
    w->DBLookupComboBox_dwlx->setValue("企业");
    w->DBLookupComboBox_lsgx->setValue("市");
    w->DBLookupComboBox_khyh->setValue("北京农村商业银行");
    w->Edit_KHYHDM->setText("12&");
    w->DBEdit_KHHM->setFieldText("测试单位");
    w->DBEdit_YHZH->setFieldText("6222000011112222");
    w->DBEdit_ZZJGDM->setFieldText("12345678-9");
    w->DBEdit_DWJC->setFieldText("测试");
    w->DBLookupComboBox_dwlb->setValue("企业法人");
    w->DBLookupComboBox_jjlx->setValue("国有企业");
    w->DBLookupComboBox_hyxz->setValue("农副食品加工业");
    w->DBLookupComboBox_hydm->setValue("谷物磨制");
    w->DBLookupComboBox_lxjffs->setValue("单位缴费");
}

void EmployerWindowTest::storeEmployer(const QVariantMap& columns) {
    store::Connection c;
    c.open(dir.database());
    QStringList names, marks;
    QVariantList values;
    // QVariantMap iterates in key order, and names, marks and values are filled in the same pass
    // so they stay aligned. For example, {NAME, SSN} gives "insert into M_CORPORATION (NAME,SSN)
    // values (?,?)".
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        marks << "?";
        values << it.value();
    }
    c.execute("insert into M_CORPORATION (" + names.join(',') + ") values (" + marks.join(',') + ")", values);
}

QVariant EmployerWindowTest::storedValue(const QString& ssn, const QString& column) {
    store::Connection c;
    c.open(dir.database());
    // Only the SSN is bound; the column name is joined into the SQL text, so it must be a real
    // column name.
    return c.scalar("select " + column + " from M_CORPORATION where SSN = ?", {ssn});
}

int EmployerWindowTest::storedCount() {
    store::Connection c;
    c.open(dir.database());
    return c.scalar("select count(*) from M_CORPORATION").toInt();
}

void EmployerWindowTest::key(int k, Qt::KeyboardModifiers mods) {
    // When nothing has focus, the key goes to the window itself.
    QWidget* target = focused() ? focused() : w.get();
    QTest::keyClick(target, Qt::Key(k), mods);
}

void EmployerWindowTest::focus(QWidget* wdg) {
    if (auto* page = wdg->parentWidget()) {
        // Walks up from the widget; if it or any ancestor is one of the three tab sheets, that
        // page is made current first.
        for (QWidget* p = wdg; p; p = p->parentWidget())
            if (p == w->TabSheet1 || p == w->TabSheet2 || p == w->TabSheet3)
                w->PageControl1->setCurrentWidget(p);
        (void)page;
    }
    wdg->setFocus(Qt::MouseFocusReason);
    // On failure the message names the widget by object name; the ASSERT ends only this helper,
    // not the calling test.
    ASSERT_EQ(focused(), wdg) << wdg->objectName().toStdString();
}

void EmployerWindowTest::type(const QString& text) {
    QTest::keyClicks(focused(), text);
}
