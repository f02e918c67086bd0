/*
 * A dialog for entering a new person or correcting a stored one, with its employer, coded choices
 * and up to five institution slots. The constructor opens the connection, creates the Repository
 * whose two tables back the screen, opens the lookup lists and puts both tables into insert mode.
 * openNew and openStored switch between a fresh row and a located person, and they set mode_,
 * which the save's checks use. Typing a registration number looks up the employer and applies its
 * fee rules. Leaving the dialog or starting a new person first offers to save whatever was
 * modified.
 */
#include "person/TForm_per_info.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "reports/TForm_print1.h"
#include "store/DatabaseFactory.h"
#include "store/Error.h"
#include "ui/Dialogs.h"
#include "ui/ExitNotifier.h"
#include "ui/Guard.h"
#include "ui/KeyPreview.h"
#include "ui/Navigator.h"
#include "ui/Placement.h"

TForm_per_info::TForm_per_info(ui::Navigator* navigator, QWidget* parent)
    : QDialog(parent), navigator_(navigator) {
    setObjectName("Form_per_info");
    setWindowTitle("个人信息查询编辑");
    // The connection is opened before the Repository and the queries below are built on it.
    ADOConnection1.open(store::workingDatabasePath());

    // The Repository owns both tables. ADOTable_PERSON and ADOTable_DDYLJG point into it and are
    // valid only while repository_ lives.
    repository_ = std::make_unique<person::Repository>(ADOConnection1);
    ADOTable_PERSON = &repository_->persons();
    ADOTable_DDYLJG = &repository_->institutions();
    ADOQuery_Corpinfo = new store::Query(&ADOConnection1, this);
    ADOQuery_HOS = new store::Query(&ADOConnection1, this);
    ADOQuery_HOS->setSql("select code,short_name,hos_level from d_hos");

    auto list = [this](const QString& sql) {
        auto* q = new store::Query(&ADOConnection1, this);
        q->setSql(sql);
        return q;
    };
    ADOQuery_SEX = list("select * from D_SEX");
    ADOQuery_MZ = list("select * from D_NATION");
    ADOQuery_JFRYLB = list("select * from D_FeePsnType");
    ADOQuery_YBCBRYLB = list("select * from D_MedPsnType");
    ADOQuery_HYZK = list("select * from D_MARRIAGE");
    ADOQuery_HKXZ = list("select * from D_ResidentType");
    ADOQuery_WHCD = list("select * from D_Education");
    ADOQuery_GRSF = list("select * from D_PsnStatus");
    ADOQuery_XZZW = list("select * from D_AdminDuty");
    ADOQuery_ZYJSZC = list("select * from D_SpecDuty");
    ADOQuery_GRJSDJ = list("select * from D_TechLevel");
    // The retirement category list offers only code '1'.
    ADOQuery_LTXRYLB = list("select * from D_RetireType where code in ('1')");
    ADOQuery_LXJFFS = list("select * from D_PsnSRetFeeType");
    ADOQuery_GRCDJFFS = list("select * from D_PsnDeleFeeType");
    ADOQuery_GRZHGLZT = list("select * from D_PsnAcctManageState");
    ADOQuery_JFZQ = list("select * from D_FEEPERIOD");
    ADOQuery_none = new store::Query(&ADOConnection1, this);

    ADOTable_PERSON->open();
    ADOTable_DDYLJG->open();

    buildControls();
    setTabOrderOfControls();
    connectHandlers();
    openLists();
    // The duty box starts disabled; getFieldValues enables it when the stored person already has a
    // duty.
    setAdminDutyEnabled(false);

    // Until a caller starts or loads a person, typing must not change a stored row.
    ADOTable_PERSON->insert();
    ADOTable_DDYLJG->insert();
}

void TForm_per_info::setTabOrderOfControls() {
    const QList<QWidget*> order = {Edit_SHBXDJZBM,
                                   DBEdit_NAME,
                                   DBEdit_GMSFZ,
                                   DBLookupComboBox_NATION,
                                   DBLookupComboBox_JFRYLB,
                                   DBLookupComboBox_YBCBRYLB,
                                   DBEdit_CSD,
                                   DBLookupComboBox_HYZK,
                                   DBLookupComboBox_HKXZ,
                                   DBLookupComboBox_WHCD,
                                   DBLookupComboBox_GRSF,
                                   DBEdit_CJGZRQ,
                                   DBLookupComboBox_XZZW,
                                   DBLookupComboBox_ZYJSZC,
                                   DBLookupComboBox_GRJSDJ,
                                   DBEdit_LTXRQ,
                                   DBLookupComboBox_LTXRYLB,
                                   DBEdit_HKSZQXJX,
                                   DBEdit_HKSZD,
                                   DBEdit_XJZDDZ,
                                   DBEdit_JZDYZBM,
                                   DBEdit_CBRDH,
                                   DBEdit_LXRXM,
                                   DBEdit_LXRDH,
                                   DBEdit_DDYLJG[0],
                                   DBEdit_DDYLJG[1],
                                   DBEdit_DDYLJG[2],
                                   DBEdit_DDYLJG[3],
                                   DBEdit_DDYLJG[4],
                                   Edit_hosinput,
                                   DBGrid1,
                                   Button1,
                                   DBLookupComboBox_LXJFFS,
                                   Button_SAVE,
                                   Button_print,
                                   Button_Insert,
                                   Button_close,
                                   Edit_DWMC,
                                   Button_preview};
    // Each widget is chained after the one before it, so the list's order is the Tab order.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // The disabled and inert controls are never reached; keep them out of the chain's way.
    for (QWidget* w :
         {static_cast<QWidget*>(DBLookupComboBox_SEX), static_cast<QWidget*>(DBEdit_CSRQ),
          static_cast<QWidget*>(DBLookupComboBox_GRZHGLZT), static_cast<QWidget*>(DBEdit_JKKH),
          static_cast<QWidget*>(DBLookupComboBox_GWYXSBS), static_cast<QWidget*>(DBLookupComboBox_GWYJFFS)})
        w->setFocusPolicy(Qt::NoFocus);
}

void TForm_per_info::connectHandlers() {
    keyPreview_ = new ui::KeyPreview(this, Button_close);
    // F1 anywhere in the dialog runs saveByF1.
    keyPreview_->setF1Handler([this] { saveByF1(); });
    keyPreview_->setKeyHandler([this](QWidget* target, int key, Qt::KeyboardModifiers mods) {
        return keyPressed(target, key, mods);
    });
    exits_ = new ui::ExitNotifier(this);
    // These handlers run when focus leaves the ID field or the contributor category.
    exits_->onExit(DBEdit_GMSFZ, [this] { DBEdit_GMSFZExit(); });
    exits_->onExit(DBLookupComboBox_JFRYLB, [this] { DBLookupComboBox_JFRYLBExit(); });

    // textChanged also fires on setText from code, which getFieldValues and openNew rely on.
    connect(Edit_SHBXDJZBM, &QLineEdit::textChanged, this, &TForm_per_info::Edit_SHBXDJZBMChange);
    // Each change of the contributor list's current row runs its handler, including changes made
    // from code.
    connect(ADOQuery_JFRYLB, &store::Dataset::afterScroll, this, &TForm_per_info::ADOQuery_JFRYLBAfterScroll);
    connect(Button_Insert, &QPushButton::clicked, this, &TForm_per_info::Button_InsertClick);
    connect(Button_SAVE, &QPushButton::clicked, this, &TForm_per_info::Button_SAVEClick);
    connect(Button_print, &QPushButton::clicked, this, &TForm_per_info::Button_printClick);
    connect(Button_preview, &QPushButton::clicked, this, &TForm_per_info::Button_previewClick);
    connect(Button_close, &QPushButton::clicked, this, &TForm_per_info::Button_closeClick);
    connect(Edit_hosinput, &QLineEdit::textChanged, this, &TForm_per_info::Edit_hosinputChange);
    connect(Button1, &QPushButton::clicked, this, &TForm_per_info::Button1Click);
    // On a row, below the rows or in an empty grid.
    connect(DBGrid1, &ui::DBGrid::gridDoubleClicked, this, &TForm_per_info::DBGrid1DblClick);
}

void TForm_per_info::openLists() {
    // Only these lists are opened here; the employer and institution queries are filled on demand.
    for (store::Query* q : {ADOQuery_SEX, ADOQuery_MZ, ADOQuery_JFRYLB, ADOQuery_YBCBRYLB, ADOQuery_HYZK,
                            ADOQuery_HKXZ, ADOQuery_WHCD, ADOQuery_GRSF, ADOQuery_XZZW, ADOQuery_ZYJSZC,
                            ADOQuery_GRJSDJ, ADOQuery_LTXRYLB, ADOQuery_LXJFFS, ADOQuery_GRCDJFFS})
        q->open();
}

// Returning true consumes the key, and false lets it reach the focused control.
bool TForm_per_info::keyPressed(QWidget* target, int key, Qt::KeyboardModifiers) {
    // Esc in the search panel leaves the panel, not the window.
    if (key == Qt::Key_Escape && Panel_hos->isVisible() && Panel_hos->isAncestorOf(target)) {
        closeHosPanel();
        return true;
    }
    if (target == Edit_hosinput) return Edit_hosinputKeyDown(key);
    return false;
}

bool TForm_per_info::Edit_hosinputKeyDown(int key) {
    // Only Down is taken, moving focus from the search text into the result grid; every other key
    // goes on to the edit.
    if (key != Qt::Key_Down) return false;
    DBGrid1->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TForm_per_info::DBEdit_JZDYZBMKeyPress(const QString& typed) {
    // Control characters (Backspace among them) pass; any other non-digit is dropped.
    if (typed.isEmpty() || typed[0].unicode() < 0x20 || typed[0].unicode() == 0x7f) return false;
    for (QChar c : typed) {
        // A single non-digit blocks the whole keystroke, so pasted-in "5a" is dropped entirely.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            ui::dialogs().beep();
            return true;
        }
    }
    return false;
}

bool TForm_per_info::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the widgets listed in digitsOnly_ are tested, and a blocked key never
    // reaches the widget.
    if (event->type() == QEvent::KeyPress && digitsOnly_.contains(static_cast<QWidget*>(watched)) &&
        DBEdit_JZDYZBMKeyPress(static_cast<QKeyEvent*>(event)->text()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TForm_per_info::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The dialog is centred on screen only when it has no parent.
    if (!parentWidget()) ui::centreOnScreen(this);
    FormShow();
}

void TForm_per_info::FormShow() {
    Panel_hos->hide();
    // When the registration field is disabled, focus goes to the new-person button instead.
    if (Edit_SHBXDJZBM->isEnabled())
        Edit_SHBXDJZBM->setFocus(Qt::OtherFocusReason);
    else
        Button_Insert->setFocus(Qt::OtherFocusReason);
}

void TForm_per_info::closeEvent(QCloseEvent* e) {
    // The frame's close button takes the road of "关闭", with its question.
    e->ignore();
    Button_closeClick();
}

QVariant TForm_per_info::corpValue(const QString& field) const {
    // With the query closed or with no current row, this returns a null value, so the employer's
    // fields read as null.
    if (!ADOQuery_Corpinfo->isOpen() || ADOQuery_Corpinfo->recNo() < 0) return {};
    return ADOQuery_Corpinfo->value(field);
}

void TForm_per_info::Edit_SHBXDJZBMChange() {
    ui::guarded(this, [this] {
        // The employer name is cleared first. A number that is not 12 characters long therefore
        // leaves no name, and the check refuses it.
        Edit_DWMC->clear();
        const QString ssn = Edit_SHBXDJZBM->text();
        if (ssn.trimmed().size() != 12) return;
        // The employer's type and fee rules are applied only when a row is found; otherwise the
        // operator is told that no such employer exists.
        person::Repository::findEmployer(*ADOQuery_Corpinfo, ssn);
        if (ADOQuery_Corpinfo->recordCount() > 0) {
            Edit_DWMC->setText(ADOQuery_Corpinfo->value("name").toString());
            corpSRetFeeType_ = ADOQuery_Corpinfo->value("CorpSRetFeeType").toString();
            checkLxFeeMethod();
            checkAdminDuty();
        } else {
            ui::dialogs().message(this, person::kNoSuchEmployer);
            Edit_DWMC->clear();
        }
    });
}

void TForm_per_info::ClearScreen() {
    // The two boxes getFieldValues does not load, GWYJFFS and GWYXSBS, stay empty after this.
    for (ui::DBLookupComboBox* c :
         {DBLookupComboBox_NATION, DBLookupComboBox_JFRYLB, DBLookupComboBox_YBCBRYLB, DBLookupComboBox_HYZK,
          DBLookupComboBox_HKXZ, DBLookupComboBox_WHCD, DBLookupComboBox_GRSF, DBLookupComboBox_XZZW,
          DBLookupComboBox_GRJSDJ, DBLookupComboBox_ZYJSZC, DBLookupComboBox_LTXRYLB,
          DBLookupComboBox_GWYJFFS, DBLookupComboBox_GWYXSBS, DBLookupComboBox_LXJFFS, DBLookupComboBox_SEX})
        c->setValue(QString());
    for (QLineEdit* e : Edit_HOSNAME) e->clear();
}

void TForm_per_info::openNew() {
    // Closing and reopening reads both tables again before the fresh rows are inserted.
    ADOTable_PERSON->close();
    ADOTable_DDYLJG->close();
    ADOTable_PERSON->open();
    ADOTable_DDYLJG->open();
    ADOTable_PERSON->insert();
    ADOTable_DDYLJG->insert();
    ClearScreen();
    // This fires Edit_SHBXDJZBMChange, which clears the employer name and stops because the text
    // is empty.
    Edit_SHBXDJZBM->setText(QString());
    Edit_DWMC->setText(QString());
    mode_ = person::Mode::New;
}

void TForm_per_info::openStored(const QString& psnsn, const QString& ssn, const QString& corpName) {
    ClearScreen();
    getFieldValues(psnsn, ssn, corpName);
    // If locatePerson throws, edit and the mode change are never reached, and the exception leaves
    // openStored.
    ADOTable_PERSON->edit();
    ADOTable_DDYLJG->edit();
    mode_ = person::Mode::Stored;
}

void TForm_per_info::setFieldValues() {
    // The screen is read through record() and copied into the person row by the Repository.
    repository_->setFieldValues(record());
}

person::Record TForm_per_info::record() const {
    auto choice = [](const ui::DBLookupComboBox* l) { return person::Choice{l->code(), l->text()}; };
    auto stored = [this](const char* column) {
        const QVariant v = ADOTable_PERSON->value(QString::fromLatin1(column));
        // A null column reads as empty text, so the check refuses an empty birth date, while an
        // empty work date passes its future-date test.
        return v.isNull() ? QString() : v.toString();
    };
    person::Record r;
    r.ssn = Edit_SHBXDJZBM->text();
    r.corpName = Edit_DWMC->text();
    // Without a current employer row, the record has no employer, so a veteran fails the
    // affiliation test and no duty is allowed.
    if (ADOQuery_Corpinfo->isOpen() && ADOQuery_Corpinfo->recNo() >= 0)
        r.employer =
            person::Employer{corpValue("corpsn"), corpValue("corptype").toString(), corpValue("Belong")};
    r.name = DBEdit_NAME->text();
    r.idCard = DBEdit_GMSFZ->text();
    // Dates as the row holds them.
    r.birth = stored("BIRTH");
    r.workDate = stored("WORKDATE");
    r.retireDate = stored("RETIREDATE");
    r.address = DBEdit_XJZDDZ->text();
    r.zip = DBEdit_JZDYZBM->text();
    r.tel = DBEdit_CBRDH->text();
    for (int i = 0; i < 5; ++i) r.hospitals[i] = DBEdit_DDYLJG[i]->text();
    r.sex = choice(DBLookupComboBox_SEX);
    r.nation = choice(DBLookupComboBox_NATION);
    r.feePsnType = choice(DBLookupComboBox_JFRYLB);
    r.medPsnType = choice(DBLookupComboBox_YBCBRYLB);
    r.marriage = choice(DBLookupComboBox_HYZK);
    r.residentType = choice(DBLookupComboBox_HKXZ);
    r.education = choice(DBLookupComboBox_WHCD);
    r.psnStatus = choice(DBLookupComboBox_GRSF);
    r.adminDuty = choice(DBLookupComboBox_XZZW);
    r.specDuty = choice(DBLookupComboBox_ZYJSZC);
    r.techLevel = choice(DBLookupComboBox_GRJSDJ);
    r.retireType = choice(DBLookupComboBox_LTXRYLB);
    r.retireFeeType = choice(DBLookupComboBox_LXJFFS);
    return r;
}

void TForm_per_info::loadLookup(ui::DBLookupComboBox* box, const QString& column) {
    const QVariant code = ADOTable_PERSON->value(column);
    store::Dataset* list = box->listSource();
    QString name;
    // The name is looked up only for a non-empty code in an open list; otherwise the box is left
    // empty.
    if (!code.isNull() && !code.toString().isEmpty() && list->isOpen())
        name = list->lookup("CODE", code, "NAME").toString();
    box->setValue(name);
}

void TForm_per_info::getFieldValues(const QString& psnsn, const QString& ssn, const QString& corpName) {
    // Reading again first lets locatePerson find rows stored elsewhere; a missing serial throws
    // here.
    repository_->requery();
    repository_->locatePerson(psnsn);
    // Emptying the field first makes setText fire textChanged even when it already held this
    // number, so the employer and its fee rules are read again.
    Edit_SHBXDJZBM->setText(QString());
    Edit_SHBXDJZBM->setText(ssn);
    Edit_DWMC->setText(corpName);

    loadLookup(DBLookupComboBox_NATION, "NATION");
    loadLookup(DBLookupComboBox_JFRYLB, "FEEPSNTYPE");
    loadLookup(DBLookupComboBox_YBCBRYLB, "MEDPSNTYPE");
    loadLookup(DBLookupComboBox_HYZK, "MARRIAGE");
    loadLookup(DBLookupComboBox_HKXZ, "RESIDENTTYPE");
    loadLookup(DBLookupComboBox_WHCD, "EDUCATION");
    loadLookup(DBLookupComboBox_GRSF, "PSNSTATUS");
    loadLookup(DBLookupComboBox_XZZW, "ADMINDUTY");
    if (!DBLookupComboBox_XZZW->text().isEmpty()) setAdminDutyEnabled(true);
    loadLookup(DBLookupComboBox_GRJSDJ, "TECHLEVEL");
    loadLookup(DBLookupComboBox_ZYJSZC, "SPECDUTY");
    loadLookup(DBLookupComboBox_LTXRYLB, "RETIRETYPE");
    loadLookup(DBLookupComboBox_LXJFFS, "PSNSRETFEETYPE");
    loadLookup(DBLookupComboBox_SEX, "SEX");

    // Without an institution row, the operator is told so before a fresh row is inserted.
    if (!repository_->locateInstitutions(psnsn)) {
        ui::dialogs().message(this, person::kNoInstitutionRow);
        // A fresh row for this person, so no other person's institutions are shown or changed.
        ADOTable_DDYLJG->insert();
    }
    // The five name fields are filled from the institution codes the located row holds.
    for (int i = 0; i < 5; ++i) Edit_HOSNAME[i]->setText(getHosName(DBEdit_DDYLJG[i]->text()));
}

bool TForm_per_info::saveIfModified() {
    // `stay` is set when the save fails. The function then returns false, as it does when guarded
    // caught an error, and callers go no further. Unmodified rows or a No answer return true.
    bool stay = false;
    const bool ran = ui::guarded(this, [&] {
        // Values still in an editor are written to the rows before `modified` is asked.
        flushBoundFields();
        if (!ADOTable_PERSON->modified() && !ADOTable_DDYLJG->modified()) return;
        if (!ui::dialogs().confirm(this, "数据已经修改，要保存吗？\r\r保存选 Yes,不保存选 No")) return;
        if (!save()) stay = true;
    });
    return ran && !stay;
}

void TForm_per_info::Button_InsertClick() {
    if (!saveIfModified()) return;
    ui::guarded(this, [this] {
        // Cancelling drops any unsaved changes the operator chose not to keep before the new rows
        // are inserted.
        ADOTable_PERSON->cancel();
        ADOTable_DDYLJG->cancel();
        ADOTable_PERSON->insert();
        ADOTable_DDYLJG->insert();
        Edit_SHBXDJZBM->setFocus(Qt::OtherFocusReason);
        ClearScreen();
        mode_ = person::Mode::New;
    });
}

void TForm_per_info::Button_closeClick() {
    if (!saveIfModified()) return;
    // Both rows are cancelled so that no pending insert or edit remains open when the dialog ends.
    ADOTable_PERSON->cancel();
    ADOTable_DDYLJG->cancel();
    done(QDialog::Rejected);
}

void TForm_per_info::printPerson(bool preview) {
    TForm_print1* reports = navigator_ ? navigator_->reports() : nullptr;
    if (!reports) {
        ui::dialogs().error(this, "打印模块未创建，无法打印");
        return;
    }
    // Nothing is stored first: the form shows what is stored under the number shown.
    const auto rows = TForm_print1::Rows::person(DBEdit_GMSFZ->text());
    ui::guarded(this, [&] {
        // The same rows go to either preview or print; a failure is handled by guarded.
        if (preview)
            reports->previewPersonForm(rows);
        else
            reports->printPersonForm(rows);
    });
}

void TForm_per_info::Button_printClick() {
    printPerson(false);
}

void TForm_per_info::Button_previewClick() {
    printPerson(true);
}
