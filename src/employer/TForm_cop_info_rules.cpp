// Rules by which one employer field fills, clears or switches another. None
// of them holds the focus: their messages are warnings, the save refuses.
#include <QApplication>
#include <QFocusEvent>

#include "employer/EmployerRules.h"
#include "employer/TForm_cop_info.h"
#include "person/IdCardCheck.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

// Wires the three kinds of reaction: code-list row changes, control exits, and the page-advance
// controls. Each rule runs inside ui::guarded, so a store::Error inside one is reported and does
// not leave the signal.
void TForm_cop_info::connectRules() {
    auto rule = [this](store::Dataset* list, void (TForm_cop_info::*handler)()) {
        connect(list, &store::Dataset::afterScroll, this,
                [this, handler] { ui::guarded(this, [&] { (this->*handler)(); }); });
    };
    rule(ADOQuery_dwlx, &TForm_cop_info::ADOQuery_dwlxAfterScroll);
    rule(ADOQuery_hyxz, &TForm_cop_info::ADOQuery_hyxzAfterScroll);
    rule(ADOQuery_JFXS, &TForm_cop_info::ADOQuery_JFXSAfterScroll);
    rule(ADOQuery_lxxsbz, &TForm_cop_info::ADOQuery_lxxsbzAfterScroll);
    rule(ADOTable_JFZQ, &TForm_cop_info::ADOTable_JFZQAfterScroll);

    // onExit both records the handler in exitHandlers_, which focusControl consults, and asks
    // exitNotifier to call it when the operator leaves the control.
    onExit(Edit_BXDJZBM, &TForm_cop_info::Edit_BXDJZBMExit);
    onExit(DBLookupComboBox_jfdq, &TForm_cop_info::DBLookupComboBox_jfdqExit);
    onExit(DBLookupComboBox_khyh, &TForm_cop_info::DBLookupComboBox_khyhExit);
    onExit(Edit_KHYHDM, &TForm_cop_info::Edit_KHYHDMExit);
    onExit(DBLookupComboBox_ZFKHYHMC, &TForm_cop_info::DBLookupComboBox_ZFKHYHMCExit);
    onExit(Edit_ZFKHYHDM, &TForm_cop_info::Edit_ZFKHYHDMExit);
    onExit(DBEdit_YHZH, &TForm_cop_info::DBEdit_YHZHExit);
    onExit(DBEdit_FRSFZ, &TForm_cop_info::DBEdit_FRSFZExit);
    onExit(DBEdit_EJDJZBM, &TForm_cop_info::DBEdit_EJDJZBMExit);

    // Their focus events go through eventFilter first, which marks a Tab arrival as pending.
    for (QWidget* b :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3)})
        b->installEventFilter(this);
    // The page change waits for this signal, sent after the focus has settled; the pending control
    // must still be the one now focused, so a Tab arrival the program overrides at once does
    // nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now == pendingAdvance_) {
            pendingAdvance_ = nullptr;
            pageAdvance(now);
        }
    });
}

bool TForm_cop_info::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == Button1 || watched == Button2 || watched == Button3)) {
        // Only the keyboard walks through the page ends; a page shown by the
        // program may hand its remembered focus back to one, which is no move.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Shift+Tab onto Button1 or Button2 advances too, so backing into the end of a page still
        // moves to the next one.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            pendingAdvance_ = static_cast<QWidget*>(watched);
    }
    // The filter only notes arrivals; every event is passed on unchanged.
    return QDialog::eventFilter(watched, event);
}

// Example: Tab from DBEdit_YHZH reaches Button1; DBEdit_YHZHExit runs for that move, then this
// shows TabSheet2 with DBEdit_DWMC2 focused. Button3 instead focuses Button_save; Button3 has no
// exit handler, so none runs.
void TForm_cop_info::pageAdvance(QWidget* button) {
    if (button == Button3) {
        focusControl(Button_save, button);
        return;
    }
    QWidget* next = button == Button1 ? TabSheet2 : TabSheet3;
    QWidget* first = button == Button1 ? static_cast<QWidget*>(DBEdit_DWMC2) : DBLookupComboBox_ZFDQ;
    // Switching pages hides the focused control, and moving to the first field is a program move;
    // neither must raise an exit rule.
    exitNotifier->setSuspended(true);
    PageControl1->setCurrentWidget(next);
    first->setFocus(Qt::TabFocusReason);
    exitNotifier->setSuspended(false);
}

void TForm_cop_info::onExit(QWidget* control, void (TForm_cop_info::*handler)()) {
    exitHandlers_.insert(control, handler);
    exitNotifier->onExit(control, [this, handler] { ui::guarded(this, [&] { (this->*handler)(); }); });
}

// No-op when the page is already in front; the suspension covers the focus that Qt moves off the
// hidden page.
void TForm_cop_info::showPage(QWidget* page) {
    if (!page || PageControl1->currentWidget() == page) return;
    exitNotifier->setSuspended(true);
    PageControl1->setCurrentWidget(page);
    exitNotifier->setSuspended(false);
}

// The loop walks up to the top window; a control has at most one of the three pages among its
// ancestors, and a control outside them (the number, the bottom buttons) leaves page null and the
// pages as they are.
void TForm_cop_info::focusControl(QWidget* control, QWidget* from) {
    if (!from) from = QApplication::focusWidget();
    QWidget* page = nullptr;
    for (QWidget* w = control; w; w = w->parentWidget())
        if (w == TabSheet1 || w == TabSheet2 || w == TabSheet3) page = w;
    exitNotifier->setSuspended(true);
    if (page && PageControl1->currentWidget() != page) PageControl1->setCurrentWidget(page);
    control->setFocus(Qt::OtherFocusReason);
    exitNotifier->setSuspended(false);
    // As if the operator had moved: the control left runs its exit rule, once.
    if (from && from != control && from->window() == this && from->isEnabled() &&
        QApplication::focusWidget() == control) {
        // Only controls registered through onExit have a rule to run.
        if (auto it = exitHandlers_.find(from); it != exitHandlers_.end()) {
            auto handler = *it;
            ui::guarded(this, [&] { (this->*handler)(); });
        }
    }
}

// setFieldText is called only on a non-empty field, so emptying an empty one writes nothing to the
// row.
void TForm_cop_info::emptyField(ui::DBEdit* field) {
    if (!field->text().isEmpty()) field->setFieldText(QString());
}

// Returns true to swallow the key. For DBEdit_DWYB and Edit_BDQJFYS: '7' passes, 'a' (0x41) beeps
// and is dropped; keys from 0x01000000 up (arrows, Backspace) and Ctrl/Alt/Meta chords pass.
bool TForm_cop_info::keyRule(QWidget* target, int key, Qt::KeyboardModifiers mods) {
    if (target == DBEdit_DWYB || target == Edit_BDQJFYS) {
        const bool character = key >= 0x20 && key < 0x01000000 &&
                               !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (character && !(key >= Qt::Key_0 && key <= Qt::Key_9)) {
            ui::dialogs().beep();
            return true;
        }
        return false;
    }
    return false;
}

// A warning only: the focus moves on; checkInput refuses the save later.
void TForm_cop_info::Edit_BXDJZBMExit() {
    if (const auto warning = employer::numberWarning(Edit_BXDJZBM->text(), mode_, *repository_))
        ui::dialogs().message(this, *warning);
}

// Sets the registration authority and the reimbursement area from the chosen fee area; an empty
// fee area empties both.
void TForm_cop_info::DBLookupComboBox_jfdqExit() {
    if (DBLookupComboBox_jfdq->text().isEmpty()) {
        // No fee area, no authority.
        Edit_SBDJJG->clear();
        DBLookupComboBox_ZFDQ->setValue(QString());
        return;
    }
    // recNo() below zero means the list has no current row; the authority is then asked for with
    // an empty code.
    const QString code = ADOQuery_jfdq->recNo() >= 0 ? ADOQuery_jfdq->value(0).toString() : QString();
    Edit_SBDJJG->setText(repository_->registrationAuthority(code));
    // The reimbursement lookup is set by the fee area's shown name.
    DBLookupComboBox_ZFDQ->setValue(DBLookupComboBox_jfdq->text());
}

// An empty bank leaves the typed code as it is, unlike DBLookupComboBox_ZFKHYHMCExit, which clears
// its code.
void TForm_cop_info::DBLookupComboBox_khyhExit() {
    if (!DBLookupComboBox_khyh->text().isEmpty()) Edit_KHYHDM->setText(DBLookupComboBox_khyh->code());
}

// Normalises the typed code with employer::bankCodeAsLeft and writes the result back; a non-empty
// code chooses the bank whose CODE matches, by its NAME in the list.
void TForm_cop_info::bankCodeExit(QLineEdit* codeField, ui::DBLookupComboBox* bank, store::Dataset* banks) {
    const QString code = employer::bankCodeAsLeft(codeField->text());
    codeField->setText(code);
    if (code.isEmpty()) return;
    bank->setValue(banks->lookup("CODE", code, "NAME").toString());
}

void TForm_cop_info::Edit_KHYHDMExit() {
    bankCodeExit(Edit_KHYHDM, DBLookupComboBox_khyh, ADOTable_KHYH);
}

void TForm_cop_info::DBLookupComboBox_ZFKHYHMCExit() {
    if (DBLookupComboBox_ZFKHYHMC->text().isEmpty())
        Edit_ZFKHYHDM->clear();
    else
        Edit_ZFKHYHDM->setText(DBLookupComboBox_ZFKHYHMC->code());
}

void TForm_cop_info::Edit_ZFKHYHDMExit() {
    bankCodeExit(Edit_ZFKHYHDM, DBLookupComboBox_ZFKHYHMC, ADOTable_ZFKHYH);
}

// Leaving the collecting account copies bank, code, account name and account into the payment
// fields on page 3.
void TForm_cop_info::DBEdit_YHZHExit() {
    DBLookupComboBox_ZFKHYHMC->setValue(DBLookupComboBox_khyh->text());
    Edit_ZFKHYHDM->setText(Edit_KHYHDM->text());
    // Written only where it differs, so leaving the field again after a save
    // does not make the row look changed.
    const QString account = DBEdit_YHZH->text();
    const QString accountName = DBEdit_KHHM->text();
    if (DBEdit_ZFKHYHZH->text() != account) DBEdit_ZFKHYHZH->setFieldText(account);
    if (DBEdit_ZFKHYHHM->text() != accountName) DBEdit_ZFKHYHHM->setFieldText(accountName);
}

// The result is dropped: leaving the field only informs; the save's own checks decide.
void TForm_cop_info::DBEdit_FRSFZExit() {
    checkIdCard(DBEdit_FRSFZ->text());
}

// A failed check shows the error box and returns false; otherwise any message is shown and r.ok is
// returned, so a message can come with either answer.
bool TForm_cop_info::checkIdCard(const QString& number) {
    const idcard::IdCardResult r = idcard::checkEmployerIdCard(number);
    if (r.failed()) {
        ui::dialogs().error(this, r.errorText);
        return false;
    }
    if (!r.message.isEmpty()) ui::dialogs().message(this, r.message);
    return r.ok;
}

// A found second-level company fills its name and code; each warning is then shown in order, and
// its flags say whether the number, the shown name and code, or both are emptied.
void TForm_cop_info::DBEdit_EJDJZBMExit() {
    const employer::SecondLevel s =
        employer::secondLevelRule(DBEdit_EJDJZBM->text(), Edit_BXDJZBM->text(), *repository_);
    if (s.found) {
        Edit_EJGSMC->setText(s.name);
        Edit_EJGSZZJGDM->setText(s.orgCode);
    }
    for (const employer::SecondLevel::Warning& w : s.warnings) {
        ui::dialogs().message(this, w.message);
        if (w.clearNumber) emptyField(DBEdit_EJDJZBM);
        if (w.clearShown) {
            Edit_EJGSMC->clear();
            Edit_EJGSZZJGDM->clear();
        }
    }
}

// Column 1 of the unit-type row decides whether the economic type may stay; if not, it is emptied.
void TForm_cop_info::ADOQuery_dwlxAfterScroll() {
    if (!employer::keepsEconomicType(ADOQuery_dwlx->value(1).toString()))
        DBLookupComboBox_jjlx->setValue(QString());
}

// The industry codes are reloaded for the chosen nature (column 0), closed first so the new SQL
// and parameter take effect on reopening.
void TForm_cop_info::ADOQuery_hyxzAfterScroll() {
    const QString nature = ADOQuery_hyxz->value(0).toString();
    ADOQuery_hydm->close();
    ADOQuery_hydm->setSql(employer::Repository::industryCodesSql(), {nature});
    ADOQuery_hydm->open();
}

// Some fee forms rule out a second-level company: its number, name and code are emptied.
void TForm_cop_info::ADOQuery_JFXSAfterScroll() {
    if (!employer::clearsSecondLevel(ADOQuery_JFXS->value(0).toString())) return;
    emptyField(DBEdit_EJDJZBM);
    Edit_EJGSMC->clear();
    Edit_EJGSZZJGDM->clear();
}

// No answer leaves the retirement fee mode as it is; otherwise it is greyed or not, and emptied
// when greyed.
void TForm_cop_info::ADOQuery_lxxsbzAfterScroll() {
    const auto enabled = employer::retireFeeTypeEnabled(ADOQuery_lxxsbz->value(1).toString());
    if (!enabled) return;
    setGreyed(DBLookupComboBox_lxjffs, !*enabled);
    if (!*enabled) DBLookupComboBox_lxjffs->setValue(QString());
}

// When the fee period allows no month count, the field is greyed and emptied, so no hidden count
// stays behind.
void TForm_cop_info::ADOTable_JFZQAfterScroll() {
    if (employer::monthsEnabled(ADOTable_JFZQ->value(1).toString())) {
        setGreyed(Edit_BDQJFYS, false);
    } else {
        setGreyed(Edit_BDQJFYS, true);
        Edit_BDQJFYS->clear();
    }
}
