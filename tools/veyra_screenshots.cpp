// veyra-screenshots OUTDIR: pictures of every window for the documentation,
// over a fresh database with a sample employer and person, on a desktop of
// 1280 × 800: at the default font ("-default"), at fonts half as large again
// ("-150": QT_FONT_DPI=144, which needs a process of its own, so the program
// runs itself once more for those) and in a dark palette ("-dark"). Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QPalette>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "app/Backups.h"
#include "app/Desktop.h"
#include "app/TForm1.h"
#include "app/TForm_login.h"
#include "app/TForm_user.h"
#include "employer/TForm_XGSBDJZH.h"
#include "employer/TForm_cop_info.h"
#include "employer/TForm_cop_query.h"
#include "exchange/TForm_import.h"
#include "person/TForm_Person_query.h"
#include "person/TForm_per_info.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "reports/PreviewDialog.h"
#include "reports/ReportOutput.h"
#include "reports/TForm_print1.h"
#include "reports/tools/SampleForms.h"
#include "store/Backup.h"
#include "store/Connection.h"
#include "store/DatabaseFactory.h"
#include "ui/Dialogs.h"

namespace {

// The dark look: dark windows and fields, light text, and a middle grey for disabled text so it
// still differs from enabled text.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(60, 60, 64));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(130, 130, 130));
    // Disabled fields take the window's colour instead of the darker field colour.
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(45, 45, 48));
    return p;
}

// A picture kept small: the 256 colours it uses most (the backgrounds, the
// text, the frames, all exact), every other pixel (the edges of smoothed
// text) in the nearest of them; the highest compression.
bool savePicture(const QImage& shot, const QString& path) {
    // RGB32 holds one 32-bit value per pixel, so a scan line can be read directly as QRgb values.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> uses;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) ++uses[line[x]];
    }
    QList<QRgb> byUse = uses.keys();
    std::sort(byUse.begin(), byUse.end(),
              [&](QRgb a, QRgb b) { return uses[a] > uses[b] || (uses[a] == uses[b] && a < b); });
    // A picture of 256 colours or fewer keeps every colour exactly.
    const QList<QRgb> palette = byUse.mid(0, 256);
    QHash<QRgb, int> index;
    auto nearest = [&](QRgb c) {
        int best = 0;
        long bestDistance = LONG_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const long dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                       db = qBlue(c) - qBlue(palette[i]);
            // Weighted squared distance, green counting most and blue least: pixel (100,100,100)
            // is 300 from (110,100,100) but 200 from (100,100,110), so the blue-off entry wins.
            const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    };
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette.toVector());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // index caches each source colour's slot, so the nearest search runs once per distinct
            // colour, not once per pixel.
            auto it = index.constFind(line[x]);
            if (it == index.constEnd()) it = index.insert(line[x], nearest(line[x]));
            out[x] = uchar(*it);
        }
    }
    return indexed.save(path, "PNG", 0);
}

// The messages of the commands run for the pictures (an export says "操作完毕！")
// go nowhere; the question is shown by the program's own dialogs.
class Quiet : public ui::Dialogs {
  public:
    void message(QWidget*, const QString&) override {}
    // Every question put through this seam answers No.
    bool confirm(QWidget*, const QString&) override { return false; }
    void error(QWidget*, const QString& text) override {
        // Errors are still printed so a failing command shows in the run's output.
        std::fprintf(stderr, "veyra-screenshots: %s\n", qPrintable(text));
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

class Shooter {
  public:
    Shooter(QString dir, QString look) : dir_(std::move(dir)), look_(std::move(look)) {}

    void shoot(QWidget* w, const QString& name) {
        // Events are processed so layout and painting finish before the grab.
        if (!w->isVisible()) w->show();
        QApplication::processEvents();
        const QString path = QStringLiteral("%1/%2-%3.png").arg(dir_, name, look_);
        if (!savePicture(w->grab().toImage(), path))
            std::fprintf(stderr, "veyra-screenshots: cannot write %s\n", qPrintable(path));
        // Each picture's path and size go to stdout, even when writing failed.
        std::printf("%s %dx%d\n", qPrintable(path), w->width(), w->height());
        // Hiding afterwards lets the same window be shot again in another state, as the person
        // form is.
        w->hide();
    }

    // A question of the program, as the dialogs seam shows it.
    void shootQuestion(QWidget* parent, const QString& text, const QString& name) {
        // The timer fires once the question's modal loop runs: it shoots the active message box,
        // then clicks its No button to end the wait. If no message box is up, nothing is shot.
        QTimer::singleShot(0, [this, name] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shoot(box, name);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "No") b->click();
        });
        parent->show();
        ui::Dialogs& quiet = ui::dialogs();
        // Quiet is set aside for this one question and restored right after, so the question comes
        // up as a real box for the timer to grab.
        ui::setDialogs(nullptr);
        ui::dialogs().confirm(parent, text);
        ui::setDialogs(&quiet);
        parent->hide();
    }

  private:
    QString dir_;
    QString look_;
};

void shootAll(const QString& out, const QString& look, const reports::samples::Sample& sample) {
    Shooter s(out, look);
    Quiet quiet;
    // Quiet stays installed for the whole set and is removed at the end, before it goes out of
    // scope.
    ui::setDialogs(&quiet);

    TForm1 main;
    s.shoot(&main, "main");
    TForm_login login;
    s.shoot(&login, "login");
    TForm_user user;
    s.shoot(&user, "operators");

    TForm_cop_info employer;
    employer.openNew();
    s.shoot(&employer, "employer");

    TForm_per_info person;
    person.openNew();
    s.shoot(&person, "person");
    // The institution search over the first slot.
    person.show();
    person.DBEdit_DDYLJGEnter(1);
    person.Edit_hosinput->setText("东城");
    s.shoot(&person, "person-institutions");
    s.shootQuestion(&person, "数据已经修改，要保存吗？\r\r保存选 Yes,不保存选 No", "question");

    TForm_cop_query employers;
    employers.show();
    employers.Button1Click();
    s.shoot(&employers, "employer-query");
    TForm_XGSBDJZH renumber;
    renumber.setOldNumber(sample.employerSsn);
    s.shoot(&renumber, "renumber");
    TForm_Person_query persons;
    persons.show();
    persons.Button_QueryAllClick();
    s.shoot(&persons, "person-query");

    TForm_import exchange;
    exchange.show();
    exchange.Button4Click();
    s.shoot(&exchange, "exchange");

    app::TForm_restore restore;
    restore.FormShow();
    s.shoot(&restore, "restore");

    TForm_print1 module;
    reports::CapturingOutput laid;
    // Report output goes to a capturing sink instead of a printer; first() needs at least one
    // captured job.
    module.setOutput(&laid);
    module.previewPersonForm(TForm_print1::Rows::person(sample.personIdCard));
    reports::PreviewDialog preview(laid.jobs.first().document);
    s.shoot(&preview, "preview");
    // The seam is cleared before quiet is destroyed on return.
    ui::setDialogs(nullptr);
}

// The pictures at 1.5: this program again, at QT_FONT_DPI=144.
int runLarge(const QString& out) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // 144 is 1.5 times the 96 logical DPI of the screen file.
    env.insert("QT_FONT_DPI", "144");
    child.setProcessEnvironment(env);
    // Forwarded channels put the child's printed paths and errors in this program's output.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child gets OUTDIR and --large, so it shoots only the -150 set.
    child.start(QCoreApplication::applicationFilePath(), {out, "--large"});
    child.waitForFinished(-1);
    // A crash counts as exit code 1; otherwise the child's exit code becomes this run's.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen, on a desktop of 1280 × 800.
    QTemporaryDir work;
    const QString screen = work.filePath("screen.json");
    // The screen file is written only for the offscreen platform; any other platform named in
    // QT_QPA_PLATFORM is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile f(screen);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 800,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        // Set before QApplication is constructed. The child started for the large set inherits
        // this value, so it skips this block and reads the parent's screen file, which exists
        // while the parent waits.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen));
    }
    QApplication app(argc, argv);
    // Fusion is set so the look does not depend on the platform's default style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QStringList args = QApplication::arguments();
    // arguments() includes the program: "veyra-screenshots out" has 2 entries and "out --large"
    // has 3.
    const bool large = args.size() == 3 && args[2] == "--large";
    if (args.size() != 2 && !large) {
        std::fprintf(stderr, "usage: veyra-screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QDir(args[1]).absolutePath();
    QDir().mkpath(out);
    // A fixed day and hour, so the pictures change only when the windows do.
    platform::setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
    platform::setToday(QDate(2026, 12, 10));
    platform::setSettingsFilePath(work.filePath("Veyra.ini"));
    platform::setShortDateFormat("yyyy-MM-dd");
    platform::writeSetting("DataDir", work.filePath("orvanta"));
    store::createWorkingDirectory(work.path());
    store::setWorkingDatabasePath(work.filePath(store::workingDatabaseFileName()));
    app::installQtTranslations();
    reports::samples::Sample sample;
    {
        store::Connection db;
        db.open(store::workingDatabasePath());
        // The sample's employer number and identity card number are used later by the renumber and
        // preview shots.
        sample = reports::samples::insertSample(db);
    }
    // A manual backup gives the restore window an entry to list.
    store::makeBackup(store::workingDatabasePath(), store::backupDirectory(), store::BackupReason::Manual,
                      {});

    if (large) {
        shootAll(out, "150", sample);
        return 0;
    }
    shootAll(out, "default", sample);
    // The dark palette stays set for the rest of this process; the large set runs in a new
    // process, which never sets it.
    QApplication::setPalette(darkPalette());
    shootAll(out, "dark", sample);
    return runLarge(out);
}
