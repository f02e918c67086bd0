// The check before a person is stored, the ID field's exit, and the store.
#include "person/PersonRules.h"
#include "person/TForm_per_info.h"
#include "platform/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

void TForm_per_info::flushBoundFields() {
    ui::updateRecords(this);
}

QWidget* TForm_per_info::controlFor(person::Field field) const {
    using F = person::Field;
    switch (field) {
        case F::None:
            return nullptr;
        case F::Ssn:
            return Edit_SHBXDJZBM;
        case F::Name:
            return DBEdit_NAME;
        case F::IdCard:
            return DBEdit_GMSFZ;
        case F::Nation:
            return DBLookupComboBox_NATION;
        case F::FeePsnType:
            return DBLookupComboBox_JFRYLB;
        case F::MedPsnType:
            return DBLookupComboBox_YBCBRYLB;
        case F::Education:
            return DBLookupComboBox_WHCD;
        case F::AdminDuty:
            return DBLookupComboBox_XZZW;
        case F::WorkDate:
            return DBEdit_CJGZRQ;
        case F::RetireDate:
            return DBEdit_LTXRQ;
        case F::RetireType:
            return DBLookupComboBox_LTXRYLB;
        case F::Address:
            return DBEdit_XJZDDZ;
        case F::Zip:
            return DBEdit_JZDYZBM;
        case F::Tel:
            return DBEdit_CBRDH;
        case F::Slot1:
            return DBEdit_DDYLJG[0];
        case F::RetireFeeType:
            return DBLookupComboBox_LXJFFS;
    }
    return nullptr;
}

void TForm_per_info::showIdCardFindings(const QDate& birth, const QString& sexName) {
    if (birth.isValid()) {
        if (!ADOTable_PERSON->isEditing()) ADOTable_PERSON->edit();
        ADOTable_PERSON->setValue("BIRTH", birth);
    }
    if (!sexName.isEmpty()) DBLookupComboBox_SEX->setValue(sexName);
}

void TForm_per_info::DBEdit_GMSFZExit() {
    ui::guarded(this, [this] {
        const person::IdCardLeft left = person::idCardLeft(record(), mode_, *repository_);
        showIdCardFindings(left.birth, left.sexName);
        if (left.check) {
            if (left.check->box == person::Finding::Box::Error) {
                ui::dialogs().error(this, left.check->text);
                return;
            }
            ui::dialogs().message(this, left.check->text);
        }
        if (left.duplicate) ui::dialogs().message(this, *left.duplicate);
    });
}

bool TForm_per_info::rejects(person::Record& r) {
    const person::CheckResult result = person::checkInput(r, mode_, *repository_, platform::today());
    showIdCardFindings(result.birth, result.sexName);
    if (!r.adminDuty.empty() && result.record.adminDuty.empty()) {
        // Only an employer of that type may give a post: the stored post is emptied.
        DBLookupComboBox_XZZW->setValue(QString());
        setAdminDutyEnabled(false);
    }
    r = result.record;
    if (!result.finding) return false;
    const person::Finding& f = *result.finding;
    if (f.box == person::Finding::Box::Error)
        ui::dialogs().error(this, f.text);
    else
        ui::dialogs().message(this, f.text);
    if (QWidget* focus = controlFor(f.field)) focus->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TForm_per_info::checkInput() {
    flushBoundFields();
    person::Record r = record();
    return rejects(r);
}

bool TForm_per_info::save() {
    flushBoundFields();
    // The screen is read once: the check and the store see the same person.
    person::Record r = record();
    if (rejects(r)) return false;
    return storePerson(r);
}

bool TForm_per_info::storePerson(const person::Record& r) {
    if (repository_->store(r) == person::Repository::Stored::IdCardTaken) {
        // A stored person changed to another person's number: refused like a new one.
        ui::dialogs().message(this, person::kIdCardTaken);
        DBEdit_GMSFZ->setFocus(Qt::OtherFocusReason);
        return false;
    }
    ui::dialogs().message(this, "保存数据成功");
    ADOTable_PERSON->edit();
    ADOTable_DDYLJG->edit();
    Button_Insert->setFocus(Qt::OtherFocusReason);
    mode_ = person::Mode::Stored;
    return true;
}

void TForm_per_info::Button_SAVEClick() {
    ui::guarded(this, [this] { save(); });
    // The panel never covers the control the check (or the store) chose.
    if (Panel_hos->isVisible() && !Panel_hos->isAncestorOf(focusWidget())) Panel_hos->hide();
}

void TForm_per_info::saveByF1() {
    // Leaving the grid takes its row, as a click on "保存" does; taken later,
    // it would pull the focus back from the check's control into the panel.
    if (Panel_hos->isVisible() && focusWidget() == DBGrid1) DBGrid1DblClick();
    Button_SAVEClick();
}
