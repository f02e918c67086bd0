/*
 * Runs the employer information window across three tab pages. It opens its own database
 * connection, a repository over the employer table, and the lookup lists that feed its combo
 * boxes. openNew inserts a blank row and sets the default choices. openStored locates a stored
 * employer by number, copies its row to the screen through getFieldValues, and puts the row into
 * edit mode. record() reads the screen back into an employer::Record, controlFor maps a field back
 * to its control, and closing cancels the pending row.
 */
#include "employer/TForm_cop_info.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabBar>

#include "employer/EmployerRules.h"
#include "employer/FeePeriod.h"
#include "reports/TForm_print1.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"
#include "ui/Placement.h"

TForm_cop_info::TForm_cop_info(ui::Navigator* navigator, QWidget* parent)
    : QDialog(parent), navigator_(navigator) {
    setObjectName("Form_cop_info");
    setWindowTitle("单位信息");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The connection must be open before the repository and every query and table below are
    // created on it.
    ADOConnection1.open(store::workingDatabasePath());
    repository_ = std::make_unique<employer::Repository>(ADOConnection1);
    ADOTable_corporation = &repository_->table();

    // Each query and table is parented to the window, so it lives as long as the window does; none
    // is opened here, because activeTables opens them all at first use.
    auto query = [this](const char* name, const char* sql) {
        auto* q = new store::Query(&ADOConnection1, this);
        q->setObjectName(QString::fromLatin1(name));
        q->setSql(QString::fromUtf8(sql));
        return q;
    };
    auto table = [this](const char* name, const char* tableName) {
        auto* t = new store::Table(&ADOConnection1, QString::fromLatin1(tableName), this);
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    ADOQuery_jfdq = query("ADOQuery_jfdq", "select * from D_feeArea order by code");
    ADOQuery_dwlx = query("ADOQuery_dwlx", "select * from D_CorpType order by code");
    ADOTable_lsgx = table("ADOTable_lsgx", "D_BELONG");
    ADOTable_KHYH = table("ADOTable_KHYH", "D_DEPUTYBANKNAME");
    ADOTable_ZZLX = table("ADOTable_ZZLX", "D_IncoLicenseType");
    ADOQuery_jjlx = query("ADOQuery_jjlx", "select * from D_Ecotype order by code");
    ADOQuery_dwlb = query("ADOQuery_dwlb", "select * from D_DELEGATECORPTYPE order by code");
    ADOTable_ISZGC = table("ADOTable_ISZGC", "D_ISZGC");
    ADOQuery_hyxt = query("ADOQuery_hyxt", "select * from D_trade order by code");
    ADOQuery_hyxz = query("ADOQuery_hyxz", "select * from D_TradeProperty order by code");
    ADOQuery_hydm = query("ADOQuery_hydm", "select  *  from D_tradecode order by code");
    ADOQuery_ssxzq = query("ADOQuery_ssxzq", "select * from D_DISTRICT order by code");
    ADOTable_ZFDQ = table("ADOTable_ZFDQ", "D_FEEAREA");
    ADOQuery_jffs = query("ADOQuery_jffs", "select * from D_feeMethod order by code");
    ADOQuery_JFXS = query("ADOQuery_JFXS", "select * from D_feeType order by code");
    ADOTable_JFZQ = table("ADOTable_JFZQ", "D_FEEPERIOD");
    // Only code 1 is read here. retireFlagName later decides which of the two names sharing that
    // code to show.
    ADOQuery_lxxsbz = query("ADOQuery_lxxsbz", "select * from D_CORPSRETFLAG where code = '1'");
    ADOQuery_lxjffs = query("ADOQuery_lxjffs", "select * from D_CORPSRETFEETYPE order by code");
    ADOTable_ZFKHYH = table("ADOTable_ZFKHYH", "D_DEPUTYBANKNAME");

    // The exit notifier first: the page-advance handling below relies on
    // seeing the focus change after it.
    exitNotifier = new ui::ExitNotifier(this);
    // The builders create the controls, so they must run before layOut and setKeyboardOrder use
    // them.
    buildTop();
    buildPage1();
    buildPage2();
    buildPage3();
    buildBottom();
    layOut();
    setKeyboardOrder();

    keyPreview = new ui::KeyPreview(this, Button_CLOSE);
    // F1 saves from anywhere in the window, and other keys are handed to keyRule with their target
    // control.
    keyPreview->setF1Handler([this] { Button_saveClick(); });
    keyPreview->setKeyHandler(
        [this](QWidget* target, int key, Qt::KeyboardModifiers mods) { return keyRule(target, key, mods); });
    // The fee area is emptied by Delete only, while the six lists below are emptied by Space or
    // Backspace.
    DBLookupComboBox_jfdq->setEmptiedBy({Qt::Key_Delete});
    for (ui::DBLookupComboBox* l : {DBLookupComboBox_jjlx, DBLookupComboBox_ISZGC, DBLookupComboBox_hyxt,
                                    DBLookupComboBox_ZFKHYHMC, DBLookupComboBox_ZZLX, DBLookupComboBox_SSXZQ})
        l->setEmptiedBy({Qt::Key_Space, Qt::Key_Backspace});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connect(PopupMenu1->addAction("打印预览表一"), &QAction::triggered, this, &TForm_cop_info::N1Click);
    connect(PopupMenu1->addAction("打印预览表二"), &QAction::triggered, this, &TForm_cop_info::N2Click);
    connect(PopupMenu1->addAction("打印表一"), &QAction::triggered, this, &TForm_cop_info::N3Click);
    connect(PopupMenu1->addAction("打印表二"), &QAction::triggered, this, &TForm_cop_info::N4Click);
    // A right-click anywhere in the window opens the print menu at the pointer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    // Run last, once every control and list it links already exists.
    connectRules();
}

void TForm_cop_info::setKeyboardOrder() {
    const QList<QWidget*> order = {
        Edit_BXDJZBM, DBLookupComboBox_jfdq,
        // page 1
        DBEdit_DWMC, DBEdit_DWDH, DBEdit_DWDZ, DBEdit_DWYB, DBLookupComboBox_ZZLX, DBEdit9, DBEdit_FZRQ,
        DBEdit_ZZYXQX, DBEdit_PZDW, DBEdit_PZRQ, DBEdit_PZWH, DBEdit_FRXM, DBEdit_FRSFZ, DBEdit_FRDH,
        DBEdit_ZGYXM, DBEdit_ZGYBM, DBEdit_ZGYDH, DBLookupComboBox_dwlx, DBLookupComboBox_lsgx, DBEdit20,
        DBLookupComboBox_khyh, Edit_KHYHDM, DBEdit_KHHM, DBEdit_YHZH, Button1,
        // page 2
        DBEdit_DWMC2, DBEdit_ZZJGDM, DBEdit_GSZCDZ, DBEdit_DWJC, DBLookupComboBox_jjlx, DBLookupComboBox_dwlb,
        DBEdit_DJZFZRQ, DBLookupComboBox_ISZGC, DBLookupComboBox_hyxt, DBLookupComboBox_hyxz,
        DBLookupComboBox_hydm, DBEdit_EJDJZBM, DBLookupComboBox_SSXZQ, DBEdit_FAX, DBEdit_URL, DBEdit_EMAIL,
        Button2,
        // page 3
        DBLookupComboBox_ZFDQ, DBLookupComboBox_jffs, DBLookupComboBox_JFXS, DBLookupComboBox_JFZQ,
        DBLookupComboBox_lxxsbz, DBLookupComboBox_lxjffs, DBLookupComboBox_ZFKHYHMC, Edit_ZFKHYHDM,
        DBEdit_ZFKHYHHM, DBEdit_ZFKHYHZH, Button3, Edit_BDQJFYS};
    // Links neighbours pairwise, so Tab walks the list in order across all three pages, with a
    // page button closing each page.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm_cop_info::setGreyed(QWidget* w, bool greyed) {
    w->setEnabled(!greyed);
    QPalette p = w->palette();
    // Only the disabled background changes, taking the button colour, so the field looks normal
    // again once it is enabled.
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Button));
    w->setPalette(p);
}

void TForm_cop_info::activeTables() {
    ADOQuery_jfdq->open();
    ADOQuery_lxxsbz->open();
    ADOQuery_lxjffs->open();
    ADOTable_KHYH->open();
    ADOQuery_jjlx->open();
    ADOQuery_dwlb->open();
    ADOQuery_hyxt->open();
    // Its first row refilters the industry codes, which are then open already.
    ADOQuery_hyxz->open();
    ADOQuery_hydm->open();
    ADOQuery_ssxzq->open();
    ADOQuery_jffs->open();
    ADOQuery_dwlx->open();
    ADOQuery_dwlx->last();
    ADOQuery_JFXS->open();
    ADOTable_ZFKHYH->open();
    ADOTable_corporation->open();
    ADOTable_lsgx->open();
    ADOTable_ZZLX->open();
    ADOTable_ZFDQ->open();
    ADOTable_ISZGC->open();
    ADOTable_JFZQ->open();
    // Set after every open call, so the whole set of lists is opened once per window, by whichever
    // of openNew or openStored runs first.
    tablesActive_ = true;
}

void TForm_cop_info::openNew() {
    if (!tablesActive_) activeTables();
    ADOTable_corporation->insert();
    Edit_BXDJZBM->setText(QString());
    PageControl1->setCurrentWidget(TabSheet1);
    clearScreen();
    // The number can be typed only for a new employer. done() disables the field again on every
    // close.
    Edit_BXDJZBM->setEnabled(true);
    // The mode decides which checks apply before a save and whether a typed number is tested
    // against the stored ones.
    mode_ = employer::Mode::New;
}

void TForm_cop_info::openStored(const QString& ssn) {
    if (!tablesActive_) activeTables();
    // The window was closed in between, which disables the number field.
    Edit_BXDJZBM->setEnabled(false);
    // The screen is cleared first, so a column that maps to no name leaves its list blank rather
    // than showing the previous employer. Then the row is located, copied to the screen and put
    // into edit mode for a later save.
    clearScreen();
    ADOTable_corporation->open();
    locateRecordByBXDJZH(ssn);
    getFieldValues();
    ADOTable_corporation->edit();
    PageControl1->setCurrentWidget(TabSheet1);
    mode_ = employer::Mode::Stored;
}

// Every list is emptied, then the five NewEmployerChoices are set. For a stored employer,
// getFieldValues overwrites all of these afterwards.
void TForm_cop_info::clearScreen() {
    const QList<ui::DBLookupComboBox*> lists = {
        DBLookupComboBox_jfdq,   DBLookupComboBox_dwlx,   DBLookupComboBox_lsgx,    DBLookupComboBox_khyh,
        DBLookupComboBox_ZZLX,   DBLookupComboBox_jjlx,   DBLookupComboBox_dwlb,    DBLookupComboBox_ISZGC,
        DBLookupComboBox_hyxt,   DBLookupComboBox_hyxz,   DBLookupComboBox_hydm,    DBLookupComboBox_SSXZQ,
        DBLookupComboBox_ZFDQ,   DBLookupComboBox_jffs,   DBLookupComboBox_JFXS,    DBLookupComboBox_JFZQ,
        DBLookupComboBox_lxxsbz, DBLookupComboBox_lxjffs, DBLookupComboBox_ZFKHYHMC};
    for (auto* l : lists) l->setValue(QString());
    const employer::NewEmployerChoices defaults;
    DBLookupComboBox_jffs->setValue(defaults.feeMethod);
    DBLookupComboBox_JFXS->setValue(defaults.feeType);
    DBLookupComboBox_lxxsbz->setValue(defaults.retireFlag);
    DBLookupComboBox_ISZGC->setValue(defaults.zgc);
    DBLookupComboBox_JFZQ->setValue(defaults.feePeriod);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Edit_SBDJJG, Edit_BDQJFYS, Edit_ZFKHYHDM,
                                                          Edit_KHYHDM, Edit_EJGSMC, Edit_EJGSZZJGDM})
        e->clear();
}

// Edit mode is entered only when isEditing does not already report it, so a pending change is not
// restarted.
void TForm_cop_info::ensureEditing() {
    if (!ADOTable_corporation->isEditing()) ADOTable_corporation->edit();
}

void TForm_cop_info::setFieldValues() {
    repository_->setFieldValues(record());
}

// Everything comes from the screen except the three dates, which come from the current row while
// the table is open and are empty otherwise. Each list gives a Choice with its code and its shown
// name.
employer::Record TForm_cop_info::record() const {
    auto choice = [](const ui::DBLookupComboBox* l) { return employer::Choice{l->code(), l->text()}; };
    auto stored = [this](const char* column) {
        const store::Table* t = ADOTable_corporation;
        return t->isOpen() ? t->value(QString::fromLatin1(column)).toString() : QString();
    };
    employer::Record r;
    r.ssn = Edit_BXDJZBM->text();
    r.name = DBEdit_DWMC->text();
    r.tel = DBEdit_DWDH->text();
    r.address = DBEdit_DWDZ->text();
    r.zip = DBEdit_DWYB->text();
    r.delegateName = DBEdit_FRXM->text();
    r.delegateIdNo = DBEdit_FRSFZ->text();
    r.delegateTel = DBEdit_FRDH->text();
    r.feeManager = DBEdit_ZGYXM->text();
    r.feeManagerTel = DBEdit_ZGYDH->text();
    r.feeBankAccName = DBEdit_KHHM->text();
    r.feeBankAccount = DBEdit_YHZH->text();
    r.orgCode = DBEdit_ZZJGDM->text();
    r.shortName = DBEdit_DWJC->text();
    r.superiorSsn = DBEdit_EJDJZBM->text();
    // Dates as the row holds them (the masked text is no date).
    r.licensedDate = stored("LICENSEDDATE");
    r.incoLicenseDate = stored("INCOLICENSEDATE");
    r.approveDate = stored("APPROVEDATE");
    r.feeArea = choice(DBLookupComboBox_jfdq);
    r.payArea = choice(DBLookupComboBox_ZFDQ);
    r.feeType = choice(DBLookupComboBox_JFXS);
    r.corpType = choice(DBLookupComboBox_dwlx);
    r.belong = choice(DBLookupComboBox_lsgx);
    r.ecoType = choice(DBLookupComboBox_jjlx);
    r.tradeProperty = choice(DBLookupComboBox_hyxz);
    r.tradeCode = choice(DBLookupComboBox_hydm);
    r.trade = choice(DBLookupComboBox_hyxt);
    r.incoLicenseType = choice(DBLookupComboBox_ZZLX);
    r.delegateCorpType = choice(DBLookupComboBox_dwlb);
    r.feeBank = choice(DBLookupComboBox_khyh);
    r.payBank = choice(DBLookupComboBox_ZFKHYHMC);
    r.district = choice(DBLookupComboBox_SSXZQ);
    r.feeMethod = choice(DBLookupComboBox_jffs);
    r.retireFlag = choice(DBLookupComboBox_lxxsbz);
    r.retireFeeType = choice(DBLookupComboBox_lxjffs);
    r.zgc = choice(DBLookupComboBox_ISZGC);
    r.feePeriod = choice(DBLookupComboBox_JFZQ);
    r.feeBankCode = Edit_KHYHDM->text();
    r.payBankCode = Edit_ZFKHYHDM->text();
    r.irregularMonths = Edit_BDQJFYS->text();
    return r;
}

// Maps a check's field to the control that shows it. The final nullptr is reached only by a value
// outside the listed cases.
QWidget* TForm_cop_info::controlFor(employer::Field field) const {
    using F = employer::Field;
    switch (field) {
        case F::Ssn:
            return Edit_BXDJZBM;
        case F::FeeArea:
            return DBLookupComboBox_jfdq;
        case F::Name:
            return DBEdit_DWMC;
        case F::Tel:
            return DBEdit_DWDH;
        case F::Address:
            return DBEdit_DWDZ;
        case F::Zip:
            return DBEdit_DWYB;
        case F::DelegateName:
            return DBEdit_FRXM;
        case F::DelegateIdNo:
            return DBEdit_FRSFZ;
        case F::DelegateTel:
            return DBEdit_FRDH;
        case F::FeeManager:
            return DBEdit_ZGYXM;
        case F::FeeManagerTel:
            return DBEdit_ZGYDH;
        case F::CorpType:
            return DBLookupComboBox_dwlx;
        case F::Belong:
            return DBLookupComboBox_lsgx;
        case F::FeeBank:
            return DBLookupComboBox_khyh;
        case F::FeeBankAccName:
            return DBEdit_KHHM;
        case F::FeeBankAccount:
            return DBEdit_YHZH;
        case F::OrgCode:
            return DBEdit_ZZJGDM;
        case F::ShortName:
            return DBEdit_DWJC;
        case F::DelegateCorpType:
            return DBLookupComboBox_dwlb;
        case F::LicensedDate:
            return DBEdit_DJZFZRQ;
        case F::IncoLicenseDate:
            return DBEdit_FZRQ;
        case F::ApproveDate:
            return DBEdit_PZRQ;
        case F::EcoType:
            return DBLookupComboBox_jjlx;
        case F::Zgc:
            return DBLookupComboBox_ISZGC;
        case F::TradeProperty:
            return DBLookupComboBox_hyxz;
        case F::TradeCode:
            return DBLookupComboBox_hydm;
        case F::SuperiorSsn:
            return DBEdit_EJDJZBM;
        case F::FeeMethod:
            return DBLookupComboBox_jffs;
        case F::RetireFlag:
            return DBLookupComboBox_lxxsbz;
        case F::RetireFeeType:
            return DBLookupComboBox_lxjffs;
        case F::FeePeriod:
            return DBLookupComboBox_JFZQ;
        case F::IrregularMonths:
            return Edit_BDQJFYS;
    }
    return nullptr;
}

// Each list is set to the name its stored code maps to. The name is empty when the code is empty
// or the list is not open.
void TForm_cop_info::getFieldValues() {
    store::Table* t = ADOTable_corporation;
    auto stored = [t](const char* column) { return t->value(QString::fromLatin1(column)).toString(); };
    auto nameFor = [](store::Dataset* list, const QString& code) {
        if (code.isEmpty() || !list->isOpen()) return QString();
        return list->lookup("CODE", code, "NAME").toString();
    };

    Edit_BXDJZBM->setText(stored("SSN"));
    DBLookupComboBox_jfdq->setValue(nameFor(ADOQuery_jfdq, stored("FEEAREACODE")));
    // Runs the fee area's exit handling on the loaded value, as leaving the field would.
    DBLookupComboBox_jfdqExit();

    DBLookupComboBox_ZFDQ->setValue(nameFor(ADOTable_ZFDQ, stored("PAYAREA")));
    DBLookupComboBox_JFXS->setValue(nameFor(ADOQuery_JFXS, stored("FEETYPE")));
    DBLookupComboBox_dwlx->setValue(nameFor(ADOQuery_dwlx, stored("CORPTYPE")));
    DBLookupComboBox_lsgx->setValue(nameFor(ADOTable_lsgx, stored("BELONG")));
    DBLookupComboBox_jjlx->setValue(nameFor(ADOQuery_jjlx, stored("ECOTYPE")));
    // Refilters the industry codes before the code is looked up among them.
    DBLookupComboBox_hyxz->setValue(nameFor(ADOQuery_hyxz, stored("TRADEPROPERTY")));
    DBLookupComboBox_hydm->setValue(nameFor(ADOQuery_hydm, stored("TRADECODE")));
    DBLookupComboBox_hyxt->setValue(nameFor(ADOQuery_hyxt, stored("TRADE")));
    DBLookupComboBox_ZZLX->setValue(nameFor(ADOTable_ZZLX, stored("INCOLICENSETYPE")));
    DBLookupComboBox_dwlb->setValue(nameFor(ADOQuery_dwlb, stored("DELEGATECORPTYPE")));
    DBLookupComboBox_khyh->setValue(nameFor(ADOTable_KHYH, stored("FEEBANK")));
    DBLookupComboBox_ZFKHYHMC->setValue(nameFor(ADOTable_ZFKHYH, stored("PAYBANK")));
    DBLookupComboBox_SSXZQ->setValue(nameFor(ADOQuery_ssxzq, stored("DISTRICTCODE")));

    // The months field stays greyed unless the stored period reads as the irregular word. In that
    // case the stored text itself is the months typed, which rowValues writes for an irregular
    // period, and it is shown there.
    setGreyed(Edit_BDQJFYS, true);
    const QString period = stored("FEEPERIOD");
    const QString word = feeperiod::wordForStored(period);
    if (word == feeperiod::kIrregular) {
        setGreyed(Edit_BDQJFYS, false);
        Edit_BDQJFYS->setText(period);
    }
    DBLookupComboBox_JFZQ->setValue(word);

    DBLookupComboBox_jffs->setValue(nameFor(ADOQuery_jffs, stored("FEEMETHOD")));
    const QString flag = stored("SRETFLAG");
    // The flag is worked out from the flag and the payment method together, because both names
    // share code 1. The last argument tells whether the list holds "不享受".
    DBLookupComboBox_lxxsbz->setValue(employer::retireFlagName(
        flag, stored("CORPSRETFEETYPE"), nameFor(ADOQuery_lxxsbz, flag),
        !ADOQuery_lxxsbz->lookup("NAME", QStringLiteral("不享受"), "NAME").isNull()));
    DBLookupComboBox_lxjffs->setValue(nameFor(ADOQuery_lxjffs, stored("CORPSRETFEETYPE")));
    DBLookupComboBox_ISZGC->setValue(nameFor(ADOTable_ISZGC, stored("ZGCCORP")));

    // Bank codes are found from the bank name now shown, in that bank's own list. An empty name
    // leaves the code empty.
    const QString feeBank = DBLookupComboBox_khyh->text();
    Edit_KHYHDM->setText(feeBank.isEmpty() ? QString()
                                           : ADOTable_KHYH->lookup("NAME", feeBank, "CODE").toString());
    const QString payBank = DBLookupComboBox_ZFKHYHMC->text();
    Edit_ZFKHYHDM->setText(payBank.isEmpty() ? QString()
                                             : ADOTable_ZFKHYH->lookup("NAME", payBank, "CODE").toString());

    // The second-level company's name and organisation code are filled only when its number is
    // found; otherwise they keep the empty text from clearScreen.
    if (const auto superior = repository_->find(DBEdit_EJDJZBM->text().trimmed())) {
        Edit_EJGSMC->setText(superior->name);
        Edit_EJGSZZJGDM->setText(superior->orgCode);
    }
}

void TForm_cop_info::locateRecordByBXDJZH(const QString& number) {
    repository_->locate(number);
}

// Without a report module, this shows an error and prints nothing. Otherwise the preview or print
// call runs inside ui::guarded.
void TForm_cop_info::printForm(bool preview, TForm_print1::Sheets sheets) {
    TForm_print1* reports = navigator_ ? navigator_->reports() : nullptr;
    if (!reports) {
        ui::dialogs().error(this, QStringLiteral("报表模块不可用"));
        return;
    }
    // The stored employer of the number shown: changes not saved yet are not printed.
    const auto rows = TForm_print1::Rows::employer(Edit_BXDJZBM->text());
    ui::guarded(this, [&] {
        if (preview)
            reports->previewEmployerForm(rows, sheets);
        else
            reports->printEmployerForm(rows, sheets);
    });
}

void TForm_cop_info::Button_printClick() {
    printForm(false, TForm_print1::Sheets::Both);
}
void TForm_cop_info::N1Click() {
    printForm(true, TForm_print1::Sheets::One);
}
void TForm_cop_info::N2Click() {
    printForm(true, TForm_print1::Sheets::Two);
}
void TForm_cop_info::N3Click() {
    printForm(false, TForm_print1::Sheets::One);
}
void TForm_cop_info::N4Click() {
    printForm(false, TForm_print1::Sheets::Two);
}

// The window is recentred on every showing. Focus is moved with the exit notifier suspended, so
// this focus change triggers no exit handling. A new employer starts at the number field and a
// stored one at the insert button.
void TForm_cop_info::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::centreOnScreen(this);
    exitNotifier->setSuspended(true);
    if (Edit_BXDJZBM->isEnabled())
        Edit_BXDJZBM->setFocus(Qt::OtherFocusReason);
    else
        Button_insert->setFocus(Qt::OtherFocusReason);
    exitNotifier->setSuspended(false);
}

// Cancelling the pending row drops any unsaved insert or edit. The disabled number field is the
// state that openStored expects and that openNew re-enables.
void TForm_cop_info::done(int r) {
    Edit_BXDJZBM->setEnabled(false);
    if (ADOTable_corporation->isOpen()) ADOTable_corporation->cancel();
    QDialog::done(r);
}
