#pragma once

#include "ui/Navigator.h"

class TForm1;
class TForm_cop_info;
class TForm_print1;
class TForm_per_info;
class TForm_cop_query;
class TForm_Person_query;
class TForm_login;
class TForm_user;
class TForm_XGSBDJZH;
class TForm_import;

namespace app {

// The program's ten windows, made once at start in their fixed order and kept
// until the end, and the navigator through which they open one another.
class Windows : public ui::Navigator {
  public:
    // Makes the windows in order; throws store::Error when one cannot connect
    // to the working database (the windows made so far are deleted again).
    Windows();
    ~Windows() override;
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    TForm1* Form1 = nullptr;
    TForm_cop_info* Form_cop_info = nullptr;
    TForm_print1* Form_print1 = nullptr;
    TForm_per_info* Form_per_info = nullptr;
    TForm_cop_query* Form_cop_query = nullptr;
    TForm_Person_query* Form_Person_query = nullptr;
    TForm_login* Form_login = nullptr;
    TForm_user* Form_user = nullptr;
    TForm_XGSBDJZH* Form_XGSBDJZH = nullptr;
    TForm_import* Form_import = nullptr;

    void openStoredEmployer(const QString& ssn) override;
    void openStoredPerson(const QString& psnsn, const QString& ssn, const QString& corpName) override;
    std::optional<QString> askNewRegistrationNumber(const QString& oldSsn) override;
    TForm_print1* reports() override;

  private:
    void destroy();
};

}  // namespace app
