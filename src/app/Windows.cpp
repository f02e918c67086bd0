/*
 * Creates the program's windows in a fixed order, deletes them in the reverse order, and answers
 * the navigator's requests by passing each one to the window concerned. The main window and the
 * four employer and person windows receive this object; the others are made without it.
 */
#include "app/Windows.h"

#include "app/TForm1.h"
#include "app/TForm_login.h"
#include "app/TForm_user.h"
#include "employer/TForm_XGSBDJZH.h"
#include "employer/TForm_cop_info.h"
#include "employer/TForm_cop_query.h"
#include "exchange/TForm_import.h"
#include "person/TForm_Person_query.h"
#include "person/TForm_per_info.h"
#include "reports/TForm_print1.h"
#include "ui/Modal.h"

namespace app {

Windows::Windows() {
    try {
        Form1 = new TForm1(this);
        Form_cop_info = new TForm_cop_info(this);
        Form_print1 = new TForm_print1;
        Form_per_info = new TForm_per_info(this);
        Form_cop_query = new TForm_cop_query(this);
        Form_Person_query = new TForm_Person_query(this);
        Form_login = new TForm_login;
        Form_user = new TForm_user;
        Form_XGSBDJZH = new TForm_XGSBDJZH;
        Form_import = new TForm_import;
    } catch (...) {
        destroy();
        throw;
    }
}

Windows::~Windows() {
    destroy();
}

// Deletes in the reverse of the construction order, then nulls each member so that a later call
// deletes nothing twice.
void Windows::destroy() {
    delete Form_import;
    delete Form_XGSBDJZH;
    delete Form_user;
    delete Form_login;
    delete Form_Person_query;
    delete Form_cop_query;
    delete Form_per_info;
    delete Form_print1;
    delete Form_cop_info;
    delete Form1;
    Form_import = nullptr;
    Form_XGSBDJZH = nullptr;
    Form_user = nullptr;
    Form_login = nullptr;
    Form_Person_query = nullptr;
    Form_cop_query = nullptr;
    Form_per_info = nullptr;
    Form_print1 = nullptr;
    Form_cop_info = nullptr;
    Form1 = nullptr;
}

// The shared employer window is loaded with the stored employer first and only then shown.
void Windows::openStoredEmployer(const QString& ssn) {
    Form_cop_info->openStored(ssn);
    ui::showModal(Form_cop_info);
}

void Windows::openStoredPerson(const QString& psnsn, const QString& ssn, const QString& corpName) {
    Form_per_info->openStored(psnsn, ssn, corpName);
    ui::showModal(Form_per_info);
}

std::optional<QString> Windows::askNewRegistrationNumber(const QString& oldSsn) {
    return Form_XGSBDJZH->ask(oldSsn);
}

TForm_print1* Windows::reports() {
    return Form_print1;
}

}  // namespace app
