// Startup (the ten windows with their open datasets) and the person tables'
// requery of "人员增加", over 10,000 employers and 100,000 persons.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "RegisterGenerator.h"
#include "app/Startup.h"
#include "app/Windows.h"
#include "person/TForm_per_info.h"
#include "platform/Settings.h"
#include "store/DatabaseFactory.h"
#include "store/Table.h"

namespace {
// Resident memory in kB, taken from the VmRSS line of /proc/self/status. std::stol skips the
// spaces after the prefix. The result is 0 when the file or the line is missing.
long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the windows be created with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sizes are taken from the arguments only when both are given. With just one argument, both
    // defaults are used.
    const int employers = argc > 2 ? std::atoi(argv[1]) : 10000;
    const int persons = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    bench::prepareWorkingDirectory(dir.path(), employers, persons);
    std::printf("generated %d employers, %d persons in %.2f s\n", employers, persons, t.elapsed() / 1000.0);

    const long rss0 = residentKb();
    t.restart();
    app::createWindows();
    const double startup = t.nsecsElapsed() / 1e6;
    const long rss1 = residentKb();
    TForm_per_info* person = app::windows()->Form_per_info;

    double best = 1e9;
    long extra = 0;
    // Five rounds: the time kept is the fastest, and the memory kept is the largest growth in any
    // one round.
    for (int i = 0; i < 5; ++i) {
        const long before = residentKb();
        t.restart();
        // What 人员增加 does before it shows the window.
        person->openNew();
        best = std::min(best, t.nsecsElapsed() / 1e6);
        extra = std::max(extra, residentKb() - before);
        // Cancelling both tables returns them to their state before openNew, so every round starts
        // the same way.
        person->ADOTable_PERSON->cancel();
        person->ADOTable_DDYLJG->cancel();
    }
    std::printf("startup (ten windows): %8.1f ms  (+%ld KB)   target < 500 ms\n", startup, rss1 - rss0);
    std::printf("person tables requery: %8.1f ms  (+%ld KB)   target < 50 ms, < 10240 KB\n", best, extra);
    std::printf("person rows: %d, institution rows: %d\n", person->ADOTable_PERSON->recordCount(),
                person->ADOTable_DDYLJG->recordCount());
    app::destroyWindows();
    return 0;
}
