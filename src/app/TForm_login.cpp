/*
 * Builds the login dialog over the operator table M_UserManager of the working database and checks
 * a typed user name and password against it. The constructor opens the connection and the table,
 * lays out two fields and two buttons through a field grid, and makes the dialog taller only when
 * the register still holds just its default operator with the default password, adding a
 * first-login hint. Button1Click compares the stored password and accepts the dialog on a match;
 * Button2Click rejects it. loginOK carries the result to whoever showed the dialog.
 */
#include "app/TForm_login.h"

#include <QGridLayout>

#include "store/DatabaseFactory.h"
#include "ui/Dialogs.h"
#include "ui/FieldTable.h"
#include "ui/Guard.h"
#include "ui/Placement.h"

TForm_login::TForm_login(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_login");
    setWindowTitle("Veyra登录");
    // The connection and the operator table are opened while the dialog is built, before it is
    // ever shown, so the first-login test below can read them.
    ADOConnection1.open(store::workingDatabasePath());
    ADOTable1 = new store::Table(&ADOConnection1, "M_UserManager", this);
    ADOTable1->open();

    ui::FieldGrid form(this, nullptr);
    form.build({
        {.control = &Edit_username, .name = "Edit_username", .row = 0, .col = 0, .label = "用户名"},
        {.control = &Edit_password, .name = "Edit_password", .row = 1, .col = 0, .label = "密码"},
    });
    form.addButtons(2, {{&Button1, "Button1", "登录"}, {&Button2, "Button2", "退出"}});
    QGridLayout* grid = form.grid();
    StaticText1 = form.labelOf(Edit_username);
    StaticText1->setObjectName("StaticText1");
    StaticText2 = form.labelOf(Edit_password);
    StaticText2->setObjectName("StaticText2");
    Edit_username->setText("admin");
    Edit_password->setEchoMode(QLineEdit::Password);
    Edit_password->setStyleSheet("lineedit-password-character: 42;");  // '*', whatever the style's own
    // Screen readers name the fields after their labels.
    Edit_username->setAccessibleName(StaticText1->text());
    Edit_password->setAccessibleName(StaticText2->text());
    setTabOrder(Edit_username, Edit_password);
    setTabOrder(Edit_password, Button1);
    setTabOrder(Button1, Button2);

    // A fresh register: its one operator still has the password written in
    // the documentation, which a newcomer has not read.
    Label_firstLogin = new QLabel(this);
    Label_firstLogin->setObjectName("Label_firstLogin");
    Label_firstLogin->setWordWrap(true);
    Label_firstLogin->setVisible(false);
    // 136 is the fixed height without the hint; with it, the height grows by the grid's vertical
    // spacing plus the hint's wrapped height at the dialog's 227-pixel width less the grid's left
    // and right margins.
    int height = 136;
    const QString id = store::defaultOperatorId(), password = store::defaultOperatorPassword();
    // The hint appears only when exactly one operator row exists and the default operator's stored
    // password still equals the default one; a second operator or a changed password keeps it
    // hidden.
    if (ADOTable1->recordCount() == 1 &&
        ADOTable1->lookup("User_Id", id, "Password").toString() == password) {
        Label_firstLogin->setText(
            QString("首次使用：用户名 %1，密码 %2。登录后请在“用户管理 › 编辑维护”中修改密码。")
                .arg(id, password));
        Label_firstLogin->setVisible(true);
        Edit_password->setAccessibleDescription(Label_firstLogin->text());
        grid->addWidget(Label_firstLogin, 3, 0, 1, 2);
        const QMargins m = grid->contentsMargins();
        height += grid->verticalSpacing() + Label_firstLogin->heightForWidth(227 - m.left() - m.right());
    }
    setFixedSize(227, height);
    ui::centreOnScreen(this);

    connect(Button1, &QPushButton::clicked, this, &TForm_login::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm_login::Button2Click);
    keys_ = new ui::KeyPreview(this, Button2);
    exits_ = new ui::ExitNotifier(this);
    // Leaving the password field runs the same check as the login button.
    exits_->onExit(Edit_password, [this] { Button1Click(); });
}

void TForm_login::Button1Click() {
    ui::guarded(this, [this] {
        // Whole value, first row; the current row stays where it is.
        const QVariant stored = ADOTable1->lookup("User_Id", Edit_username->text(), "Password");
        // A null column and a stored empty password both give an empty string, which never
        // matches, so an unknown user name or an operator without a password is refused.
        const QString password = stored.isNull() ? QString() : stored.toString();
        if (!password.isEmpty() && password == Edit_password->text()) {
            loginOK_ = true;
            accept();
            return;
        }
        ui::dialogs().message(this, "登录有误，请核对用户名和密码");
        // After a refusal the cursor goes back to the user name, the password keeping its text.
        Edit_username->setFocus(Qt::OtherFocusReason);
    });
}

void TForm_login::Button2Click() {
    // Cleared explicitly, so a dialog shown again after a successful login reports no login when
    // it is left with 退出.
    loginOK_ = false;
    reject();
}
