/*
 * Builds and runs the dialog that takes a new twelve-digit registration number in place of an
 * existing one. ask() stores the old number, clears any earlier result and shows the dialog
 * modally. Each showing the program requests refills the read-only old number and empties the new
 * field through FormShow. Typed keys are held to digits, only Button1Click sets the result before
 * accepting, and done() drops it on any other close, so ask returns a number only after a
 * confirmation.
 */
#include "employer/TForm_XGSBDJZH.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "ui/Dialogs.h"
#include "ui/FieldTable.h"
#include "ui/KeyPreview.h"
#include "ui/Modal.h"
#include "ui/Placement.h"

namespace {
// Used both by setFixedSize and by the placement at the first showing.
const QSize kOuterSize(302, 179);  // frame included
}

TForm_XGSBDJZH::TForm_XGSBDJZH(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_XGSBDJZH");
    setWindowTitle("修改社保登记证号码");

    ui::FieldGrid form(this, nullptr);
    // The fields take what the described size leaves beside their labels.
    form.build({
        {.control = &Edit1, .name = "Edit1", .row = 0, .col = 0, .label = "原社保登记证号码", .chars = 0},
        {.control = &Edit2, .name = "Edit2", .row = 1, .col = 0, .label = "新社保登记证号码", .chars = 0},
    });
    form.addButtons(2, {{&Button1, "Button1", "确定"}, {&Button2, "Button2", "取消"}}, true);
    Label1 = form.labelOf(Edit1);
    Label2 = form.labelOf(Edit2);
    Edit1->setReadOnly(true);
    Edit1->setEnabled(false);
    Edit2->setMaxLength(12);
    // Typed keys are filtered below (with a beep); this keeps pasted text to digits too.
    Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit2));
    Edit2->installEventFilter(this);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setFixedSize(kOuterSize);
    ui::centreOnScreen(this);

    connect(Button1, &QPushButton::clicked, this, &TForm_XGSBDJZH::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm_XGSBDJZH::Button2Click);
    keyPreview_ = new ui::KeyPreview(this, Button2);
}

void TForm_XGSBDJZH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring from minimised; they must
    // not wipe what the user has typed.
    if (e->spontaneous()) return;
    if (!placed_) {
        placed_ = true;
        ui::placeWithOuterSize(this, kOuterSize, ui::Sizing::Fixed);
    }
    FormShow();
}

std::optional<QString> TForm_XGSBDJZH::ask(const QString& oldSsn) {
    setOldNumber(oldSsn);
    newSsn_.reset();
    ui::showModal(this);
    return newSsn_;
}

void TForm_XGSBDJZH::FormShow() {
    newSsn_.reset();
    Edit1->setText(oldSsn_);
    Edit2->clear();
    Edit2->setFocus(Qt::OtherFocusReason);
}

bool TForm_XGSBDJZH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        // Only typed characters are judged; moves, Delete and shortcuts pass.
        const bool typed = !t.isEmpty() && t.at(0).isPrint() && !(ke->modifiers() & Qt::ControlModifier);
        // A single digit passes; any other printable text, including multi-character input, is
        // swallowed with a beep.
        if (typed && !(t.size() == 1 && t.at(0) >= '0' && t.at(0) <= '9')) {
            ui::dialogs().beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_XGSBDJZH::Button1Click() {
    // Input is already digits only with a maximum of twelve, so this refuses only short numbers:
    // eleven digits shows the message and keeps the dialog open.
    if (Edit2->text().trimmed().size() != 12) {
        ui::dialogs().message(this, "请输入12位社保登记证号码");
        Edit2->setFocus(Qt::OtherFocusReason);
        return;
    }
    newSsn_ = Edit2->text();
    accept();
}

void TForm_XGSBDJZH::Button2Click() {
    newSsn_.reset();
    reject();
}

void TForm_XGSBDJZH::done(int r) {
    // Escape, the title-bar close and reject() all arrive here, so a result set earlier never
    // survives any close except accept.
    if (r != QDialog::Accepted) newSsn_.reset();
    QDialog::done(r);
}
