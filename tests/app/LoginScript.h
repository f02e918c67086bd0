#pragma once

#include <QDialog>

#include "app/TForm_login.h"

// A modal script for the login window: the operator logs in as admin. Any
// other window is closed at once.
inline int logInAsAdmin(QWidget* window) {
    auto* login = qobject_cast<TForm_login*>(window);
    if (!login) return QDialog::Rejected;
    login->Edit_username->setText("admin");
    login->Edit_password->setText("123456");
    login->Button1Click();
    return login->result();
}
