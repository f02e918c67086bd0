// Fee rules of the person window: how the employer pays decides which
// contributor, medical and payment categories its persons may take. The rules
// themselves are the register's (PersonRules); here they reach the lists.
#include "person/PersonRules.h"
#include "person/TForm_per_info.h"
#include "ui/Guard.h"

void TForm_per_info::restrictList(store::Query* list, const QString& sql) {
    list->runQuery(sql);
}

void TForm_per_info::runSteps(const QList<person::ListStep>& steps) {
    for (const person::ListStep& step : steps) {
        store::Query* list = step.list == person::List::FeePsnType   ? ADOQuery_JFRYLB
                             : step.list == person::List::MedPsnType ? ADOQuery_YBCBRYLB
                                                                     : ADOQuery_LXJFFS;
        ui::DBLookupComboBox* box = step.list == person::List::FeePsnType   ? DBLookupComboBox_JFRYLB
                                    : step.list == person::List::MedPsnType ? DBLookupComboBox_YBCBRYLB
                                                                            : DBLookupComboBox_LXJFFS;
        restrictList(list, step.sql);
        if (!step.preset.isEmpty()) box->setValue(step.preset);
    }
}

void TForm_per_info::checkLxFeeMethod() {
    runSteps(person::employerFeeSteps(corpSRetFeeType_));
}

void TForm_per_info::ADOQuery_JFRYLBAfterScroll() {
    ui::guarded(this, [this] {
        if (!ADOQuery_JFRYLB->isOpen() || ADOQuery_JFRYLB->recNo() < 0) return;
        runSteps(person::feePsnTypeSteps(ADOQuery_JFRYLB->value(0).toString()));
    });
}

void TForm_per_info::DBLookupComboBox_JFRYLBExit() {
    DBLookupComboBox_LTXRYLB->setValue(person::retireTypeFor(DBLookupComboBox_JFRYLB->text()));
}

void TForm_per_info::setAdminDutyEnabled(bool on) {
    DBLookupComboBox_XZZW->setEnabled(on);
    // Window background when it may be chosen, menu grey when not.
    QPalette p = DBLookupComboBox_XZZW->palette();
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    p.setColor(QPalette::Button, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    DBLookupComboBox_XZZW->setPalette(p);
}

void TForm_per_info::checkAdminDuty() {
    if (!person::adminDutyAllowed(corpValue("corptype").toString())) {
        DBLookupComboBox_XZZW->setValue(QString());
        setAdminDutyEnabled(false);
    } else {
        setAdminDutyEnabled(true);
    }
}
