#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "person/PersonRecord.h"
#include "person/PersonRepository.h"
#include "person/PersonRules.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Table.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"

namespace ui {
class KeyPreview;
class ExitNotifier;
class Navigator;
}  // namespace ui

// Person registration window: one row of M_PERSON and its row of
// M_PSNAPPOINTEDHOSPITAL. Plain attributes are typed into bound fields; coded
// ones are chosen in lookup lists and reach the row only when it is stored.
class TForm_per_info : public QDialog {
    Q_OBJECT
  public:
    // The navigator reaches the report module (none: printing says so).
    explicit TForm_per_info(ui::Navigator* navigator = nullptr, QWidget* parent = nullptr);

    // Prepares the window for a new person (the main menu's "人员增加"): both
    // tables read again, new rows, every choice and the employer emptied.
    void openNew();
    // Prepares the window for a stored person (the query window's "编辑"): its
    // serial, and its employer's number and name as the list shows them.
    // Throws store::Error when the person cannot be opened.
    void openStored(const QString& psnsn, const QString& ssn, const QString& corpName);
    // New person or stored one; the callers that show the window set it.
    person::Mode mode() const { return mode_; }
    void setMode(person::Mode mode) { mode_ = mode; }
    void setNavigator(ui::Navigator* navigator) { navigator_ = navigator; }

    // Empties every lookup choice and the five institution names.
    void ClearScreen();
    // Lookup codes, employer serial and registration number into the person row.
    void setFieldValues();
    // Loads a stored person (the caller then puts both rows into edit state).
    void getFieldValues(const QString& psnsn, const QString& ssn, const QString& corpName);

    // true when the person is rejected (message shown, focus moved).
    bool checkInput();

    void checkLxFeeMethod();
    void checkAdminDuty();

    void findHos(const QString& text);
    QString getHosName(const QString& code);
    bool checkRepeatHos() const;
    int hosSlot() const { return hosSlot_; }

    const QString& corpSRetFeeType() const { return corpSRetFeeType_; }

    // Handlers (public so the menu, the query window and tests can drive them).
    void FormShow();
    void Edit_SHBXDJZBMChange();
    void Button_InsertClick();
    void Button_SAVEClick();
    // F1: as "保存", after the institution grid (when it has the focus) gave up its row.
    void saveByF1();
    void Button_printClick();
    void Button_previewClick();
    void Button_closeClick();
    void DBEdit_GMSFZExit();
    void ADOQuery_JFRYLBAfterScroll();
    void DBLookupComboBox_JFRYLBExit();
    void DBEdit_DDYLJGEnter(int slot);
    void Edit_hosinputChange();
    void DBGrid1DblClick();
    void Button1Click();
    // Esc in the search panel: the panel closes without taking a row, and
    // the focus goes on to "离休医疗统筹缴费方式" as at the end of the chain.
    void closeHosPanel();
    // Key handlers; true when the key is swallowed.
    bool Edit_hosinputKeyDown(int key);
    // Shared by the postcode and the five slots: digits and Backspace only.
    bool DBEdit_JZDYZBMKeyPress(const QString& typed);

    store::Connection ADOConnection1;
    store::Table* ADOTable_PERSON;  // the repository's tables
    store::Table* ADOTable_DDYLJG;
    store::Query* ADOQuery_Corpinfo;
    store::Query* ADOQuery_HOS;

    // Lists of the lookups.
    store::Query* ADOQuery_SEX;
    store::Query* ADOQuery_MZ;
    store::Query* ADOQuery_JFRYLB;
    store::Query* ADOQuery_YBCBRYLB;
    store::Query* ADOQuery_HYZK;
    store::Query* ADOQuery_HKXZ;
    store::Query* ADOQuery_WHCD;
    store::Query* ADOQuery_GRSF;
    store::Query* ADOQuery_XZZW;
    store::Query* ADOQuery_ZYJSZC;
    store::Query* ADOQuery_GRJSDJ;
    store::Query* ADOQuery_LTXRYLB;
    store::Query* ADOQuery_LXJFFS;
    store::Query* ADOQuery_GRCDJFFS;
    store::Query* ADOQuery_GRZHGLZT;  // never opened
    store::Query* ADOQuery_JFZQ;      // never opened
    store::Query* ADOQuery_none;      // the two lists without rows

    ui::LineEdit* Edit_SHBXDJZBM;
    QLineEdit* Edit_DWMC;

    ui::DBEdit* DBEdit_NAME;
    ui::DBEdit* DBEdit_GMSFZ;
    ui::DBEdit* DBEdit_CSRQ;
    ui::DBEdit* DBEdit_CSD;
    ui::DBEdit* DBEdit_CJGZRQ;
    ui::DBEdit* DBEdit_LTXRQ;
    ui::DBEdit* DBEdit_HKSZQXJX;
    ui::DBEdit* DBEdit_HKSZD;
    ui::DBEdit* DBEdit_XJZDDZ;
    ui::DBEdit* DBEdit_JZDYZBM;
    ui::DBEdit* DBEdit_CBRDH;
    ui::DBEdit* DBEdit_LXRXM;
    ui::DBEdit* DBEdit_LXRDH;
    ui::DBEdit* DBEdit_JKKH;
    ui::DBEdit* DBEdit_STJFNX;
    ui::DBEdit* DBEdit_DDYLJG[5];  // slot N is DBEdit_DDYLJG[N - 1]
    QLineEdit* Edit_HOSNAME[5];

    ui::DBLookupComboBox* DBLookupComboBox_SEX;
    ui::DBLookupComboBox* DBLookupComboBox_NATION;
    ui::DBLookupComboBox* DBLookupComboBox_JFRYLB;
    ui::DBLookupComboBox* DBLookupComboBox_YBCBRYLB;
    ui::DBLookupComboBox* DBLookupComboBox_HYZK;
    ui::DBLookupComboBox* DBLookupComboBox_HKXZ;
    ui::DBLookupComboBox* DBLookupComboBox_WHCD;
    ui::DBLookupComboBox* DBLookupComboBox_GRSF;
    ui::DBLookupComboBox* DBLookupComboBox_XZZW;
    ui::DBLookupComboBox* DBLookupComboBox_ZYJSZC;
    ui::DBLookupComboBox* DBLookupComboBox_GRJSDJ;
    ui::DBLookupComboBox* DBLookupComboBox_LTXRYLB;
    ui::DBLookupComboBox* DBLookupComboBox_LXJFFS;
    ui::DBLookupComboBox* DBLookupComboBox_GRZHGLZT;
    ui::DBLookupComboBox* DBLookupComboBox_GWYXSBS;
    ui::DBLookupComboBox* DBLookupComboBox_GWYJFFS;
    ui::DBLookupComboBox* DBLookupComboBox_GRCDJFFS;
    ui::DBLookupComboBox* DBLookupComboBox_JFZQ;

    QWidget* Panel_fields;  // the fields; they scroll where the screen is too small
    QLabel* Label_legend;   // what "*" and "△" before a label mean
    QWidget* Panel_buttons;
    QFrame* Panel_hos;
    QLineEdit* Edit_hosinput;
    QPushButton* Button1;
    ui::DBGrid* DBGrid1;

    QPushButton* Button_Insert;
    QPushButton* Button_SAVE;
    QPushButton* Button_print;
    QPushButton* Button_preview;
    QPushButton* Button_close;
    QMenu* PopupMenu1;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    // A designated institution slot (entering it opens the search panel) and the panel.
    ui::DBEdit* makeSlot(int slot, QWidget* parent);
    void buildHosPanel();
    void setTabOrderOfControls();
    void connectHandlers();
    void openLists();

    bool keyPressed(QWidget* target, int key, Qt::KeyboardModifiers mods);
    // Restricts a list: close, new SQL, open.
    static void restrictList(store::Query* list, const QString& sql);
    // A column of the employer the last lookup found; null when there is none.
    QVariant corpValue(const QString& field) const;
    void setAdminDutyEnabled(bool on);
    // The fee rules' steps on the lists.
    void runSteps(const QList<person::ListStep>& steps);
    // The person as the screen shows it, read once per save.
    person::Record record() const;
    QWidget* controlFor(person::Field field) const;
    // What the ID number gave, shown: the birth date into the row, the sex into its list.
    void showIdCardFindings(const QDate& birth, const QString& sexName);
    // The check on a reading of the screen: true when the person is rejected
    // (message shown, focus moved); r becomes the person as the check left it.
    bool rejects(person::Record& r);
    // The check and the store on one reading of the screen; false when either refused.
    bool save();
    // Loads a lookup's key from a stored code.
    void loadLookup(ui::DBLookupComboBox* box, const QString& column);
    // Bound fields write their pending text into the rows.
    void flushBoundFields();
    // Both rows in one transaction; on failure the rows are put back as they
    // were and the error is thrown on, except that another person's ID number
    // is refused with the message of its own (false then).
    bool storePerson(const person::Record& r);
    // Ask-and-save of "新增" and "关闭"; false when the window must stay as it is.
    bool saveIfModified();
    void takeHosRow();
    void printPerson(bool preview);

    std::unique_ptr<person::Repository> repository_;
    ui::Navigator* navigator_ = nullptr;
    person::Mode mode_ = person::Mode::New;
    ui::KeyPreview* keyPreview_;
    ui::ExitNotifier* exits_;
    QString corpSRetFeeType_;
    int hosSlot_ = 0;
    bool takingHosRow_ = false;
    QList<QWidget*> digitsOnly_;
};
