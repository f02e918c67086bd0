/*
 * Provides what both query dialogs share. The constructor opens the dialog's own connection to the
 * working database and creates the list query, the scratch query and the top panel; the subclass
 * then fills the panel and must call finishLayout, which builds the grid over list_, lays out
 * panel and grid, chains the tab order and connects the common buttons to the virtual commands.
 * The first showing placed by the program sets the outer size; every such showing then calls the
 * subclass's FormShow. The grid, the count line and the row helpers all read the one list_.
 */
#include "ui/QueryWindow.h"

#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "store/DatabaseFactory.h"
#include "ui/Dialogs.h"
#include "ui/KeyPreview.h"
#include "ui/Placement.h"
#include "ui/ScreenFit.h"

namespace ui {

QueryWindow::QueryWindow(const char* objectName, const QString& title, const char* listName, QSize outerSize,
                         QWidget* parent)
    : QDialog(parent), outerSize_(outerSize) {
    setObjectName(objectName);
    setWindowTitle(title);
    ADOConnection1.open(store::workingDatabasePath());
    list_ = new store::KeyedQuery(&ADOConnection1, this);
    list_->setObjectName(listName);
    ADOQuery_temp = new store::Query(&ADOConnection1, this);
    ADOQuery_temp->setObjectName("ADOQuery_temp");
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    StatusBar1 = new QLabel(Panel1);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

QLabel* QueryWindow::note(const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), Panel1);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void QueryWindow::finishLayout(const QList<GridColumn>& columns, QList<QWidget*> tabOrder,
                               const CommonButtons& buttons) {
    // DBGrid1 stays null until this point, so no grid command may run before finishLayout.
    DBGrid1 = new ui::DBGrid(list_, columns, this);
    DBGrid1->setObjectName("DBGrid1");
    // "选择打印" prints what the operator selected, nothing before that.
    DBGrid1->setSelectionFollowsCurrent(false);
    DBGrid1->setColumnsFitContents(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
    outer->addWidget(DBGrid1, 1);

    ui::letButtonsNarrowToCaptions(Panel1);

    tabOrder.append(DBGrid1);
    // Links neighbouring pairs: for [a, b, grid] it sets a to b and then b to grid, while a list
    // holding only the grid sets nothing.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // No frame exists before the first show, so the outer size serves as the client size until
    // showEvent places the window properly.
    resize(outerSize_);
    centreOnScreen(this);

    // On a row, below the rows or in an empty grid: the edit command.
    connect(DBGrid1, &ui::DBGrid::gridDoubleClicked, this, [this] { DBGrid1DblClick(); });
    onClick({{buttons.query, [this] { Button_queryClick(); }},
             {buttons.edit, [this] { DBGrid1DblClick(); }},
             {buttons.remove, [this] { Button_deleteClick(); }},
             {buttons.print, [this] { Button_printClick(); }},
             {buttons.close, [this] { Button_closeClick(); }}});
    // queryOnEnterIn installs its handler on this object, so it must be called after finishLayout.
    keyPreview_ = new ui::KeyPreview(this, buttons.close);
}

void QueryWindow::onClick(const QList<std::pair<QPushButton*, std::function<void()>>>& commands) {
    for (const auto& [button, command] : commands) connect(button, &QPushButton::clicked, this, command);
}

void QueryWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events coming from the window system neither place the window nor run FormShow again.
    if (e->spontaneous()) return;
    if (!placed_) {
        // The frame is known only now; the size is the outer one. Later showings keep the operator's size.
        placed_ = true;
        ui::placeWithOuterSize(this, outerSize_);
    }
    FormShow();
}

void QueryWindow::startShowing(std::initializer_list<QLineEdit*> searchFields) {
    list_->close();
    StatusBar1->clear();
    for (QLineEdit* e : searchFields) e->clear();
    // Only the first field gets focus; an empty list leaves the focus where it was.
    if (searchFields.size() > 0) (*searchFields.begin())->setFocus(Qt::OtherFocusReason);
}

void QueryWindow::done(int r) {
    list_->close();
    QDialog::done(r);
}

void QueryWindow::Button_closeClick() {
    reject();
}

// A closed list and an open but empty one both return false, each with its own message.
bool QueryWindow::listReady() {
    if (list_->isOpen() && list_->recordCount() > 0) return true;
    // A query that found nothing is not a missing query.
    ui::dialogs().message(
        this, list_->isOpen() ? QStringLiteral("没有查到符合条件的记录") : QStringLiteral("请先查询"));
    return false;
}

void QueryWindow::queryOnEnterIn(QLineEdit* lastSearchField) {
    keyPreview_->setKeyHandler([this, lastSearchField](QWidget* target, int key, Qt::KeyboardModifiers mods) {
        // Returning false lets the key take its usual path, so Shift+Enter, other keys and other
        // fields keep their normal behaviour.
        if (target != lastSearchField || (key != Qt::Key_Return && key != Qt::Key_Enter) ||
            (mods & Qt::ShiftModifier))
            return false;
        Button_queryClick();
        return true;
    });
}

void QueryWindow::showCount() {
    // A closed list counts as zero rows, so the line then reads "显示条目：0 条".
    const int n = list_->isOpen() ? list_->recordCount() : 0;
    StatusBar1->setText("显示条目：" + QString::number(n) + " 条");
}

QString QueryWindow::textOf(int row, int column) const {
    const QVariant v = list_->valueAt(row, column);
    return v.isNull() ? QString() : v.toString();
}

void QueryWindow::dropCurrentRow() {
    // The count is read again after the removal, so a list of 5 rows then shows 4 条.
    list_->remove();
    showCount();
}

}  // namespace ui
