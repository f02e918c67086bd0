// The checks before an employer is stored, and the save, new-employer and
// close flows that run them.
#include <QApplication>

#include "employer/EmployerRules.h"
#include "employer/TForm_cop_info.h"
#include "platform/Clock.h"
#include "store/Error.h"
#include "store/ErrorText.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

namespace {

const QString kSaveQuestion = QStringLiteral("数据已经修改，要保存吗？\r\r保存选 Yes,不保存选 No");

}  // namespace

bool TForm_cop_info::failCheck(const QString& message, QWidget* control) {
    if (!message.isEmpty()) ui::dialogs().message(this, message);
    if (control->isEnabled()) focusControl(control);
    return true;
}

bool TForm_cop_info::checkInput() {
    // Text still being typed in a bound field goes into the row first, so the
    // date checks below judge what would be stored.
    for (ui::DBEdit* e : findChildren<ui::DBEdit*>()) {
        try {
            e->updateRecord();
        } catch (const store::Error& err) {
            ui::dialogs().error(this, store::errorText(err));
            return failCheck(QString(), e);
        }
    }
    const auto finding = employer::checkInput(record(), mode_, *repository_, platform::today());
    if (!finding) return false;
    if (finding->box == employer::Finding::Box::Error) {
        ui::dialogs().error(this, finding->text);
        return failCheck(QString(), controlFor(finding->field));
    }
    return failCheck(finding->text, controlFor(finding->field));
}

bool TForm_cop_info::saveRecord() {
    if (checkInput()) return false;
    repository_->store(record());
    QWidget* from = QApplication::focusWidget();
    // Disabling the focused number field must not count as leaving it.
    exitNotifier->setSuspended(true);
    Edit_BXDJZBM->setEnabled(false);
    exitNotifier->setSuspended(false);
    ADOTable_corporation->edit();
    ui::dialogs().message(this, "数据保存成功");
    mode_ = employer::Mode::Stored;
    focusControl(Button_insert, from);
    return true;
}

void TForm_cop_info::Button_saveClick() {
    ui::guarded(this, [this] { saveRecord(); });
}

void TForm_cop_info::Button_insertClick() {
    ui::guarded(this, [this] {
        if (!ADOTable_corporation->isOpen()) ADOTable_corporation->open();
        ui::updateRecords(this);
        if (ADOTable_corporation->modified() && ui::dialogs().confirm(this, kSaveQuestion)) {
            if (checkInput()) return;
            if (!saveRecord()) return;
        }
        clearScreen();
        ADOTable_corporation->cancel();
        ADOTable_corporation->insert();
        Edit_BXDJZBM->setEnabled(true);
        Edit_BXDJZBM->clear();
        focusControl(Edit_BXDJZBM);
        showPage(TabSheet1);
        mode_ = employer::Mode::New;
    });
}

void TForm_cop_info::Button_CLOSEClick() {
    ui::guarded(this, [this] {
        // The field being typed in counts as changed, as if it had been left.
        if (ADOTable_corporation->isOpen()) ui::updateRecords(this);
        if (ADOTable_corporation->isOpen() && ADOTable_corporation->modified() &&
            ui::dialogs().confirm(this, kSaveQuestion)) {
            if (checkInput()) return;
            if (!saveRecord()) return;
        }
        Edit_BXDJZBM->setEnabled(false);
        if (ADOTable_corporation->isOpen()) ADOTable_corporation->cancel();
        reject();
    });
}
