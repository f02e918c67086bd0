/*
 * Measures benchmark runs either inside this process (wall time, getrusage CPU time, write_bytes
 * from /proc/self/io, peak memory and an optional stall watch) or as a spawned child reaped with
 * wait4, and puts each floor run beside a program run. interleave alternates the two sides,
 * calling the optional prepare before each, and collects the results as Run values in a Pairs.
 * report turns each pair into a program-to-floor ratio and prints medians, the min-max spread and
 * goal verdicts, then returns the median ratio. parseSizes reads the command line the benchmarks
 * share.
 */
#include "Pairs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "Measure.h"

extern char** environ;

namespace bench {

namespace {

// Returns 0 when /proc/self/io cannot be opened or holds no write_bytes line, so both sides then
// report 0 bytes written; mid(12) skips the 12 characters of "write_bytes:".
qint64 writeBytes() {
    QFile f("/proc/self/io");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("write_bytes:")) return line.mid(12).trimmed().toLongLong();
    return 0;
}

// Adds user and system time: for example 1 s and 0 s plus 200 µs and 300 µs give 1000 + 0.5 =
// 1000.5 ms.
double cpuMs(const rusage& u) {
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1000.0 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1000.0;
}

}  // namespace

// A value after "--pairs" is clamped to at least 1, so "--pairs 0" or a non-number gives 1; every
// other argument becomes a number (0 if not numeric). Employers and persons change only when
// exactly two numbers remain; one or three keep the defaults.
Sizes parseSizes(const QStringList& args) {
    Sizes sizes;
    QList<int> numbers;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--pairs" && i + 1 < args.size())
            sizes.pairs = qMax(1, args[++i].toInt());
        else
            numbers.append(args[i].toInt());
    }
    if (numbers.size() == 2) {
        sizes.employers = numbers[0];
        sizes.persons = numbers[1];
    }
    return sizes;
}

// v is taken by value, so sorting leaves the caller's vector alone; an empty vector gives 0, and
// an even count averages the middle two, e.g. {4,1,3,2} sorts to 1,2,3,4 and gives 2.5.
double median(QVector<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Run inProcess(const std::function<void()>& f, bool window) {
    Run r;
    std::optional<StallWatch> watch;
    // The stall watch runs only with a window; without one stallMs stays -1, which report treats
    // as not measured.
    if (window) {
        watch.emplace();
        watch->start();
    }
    // Peak memory is reset and the counters are read just before the timer starts, so only f is
    // counted.
    resetPeakMemory();
    const qint64 written = writeBytes();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    // An exception marks the run failed but its times and counters are still taken, so the pair
    // keeps a sample.
    try {
        f();
    } catch (const std::exception& e) {
        r.ok = false;
        std::printf("  failed: %s\n", e.what());
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    r.cpuMs = cpuMs(after) - cpuMs(before);
    r.bytesWritten = writeBytes() - written;
    r.peakMB = peakMemoryMB();
    if (watch) r.stallMs = watch->stop();
    return r;
}

Run child(const QString& program, const QStringList& args, const QStringList& extraEnv) {
    Run r;
    // Standard error of the child goes to this temporary file so it can be printed if the child
    // fails.
    QTemporaryFile err;
    if (!err.open()) throw std::runtime_error("no temporary file");
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString& a : args) argv.append(a.toLocal8Bit());
    QList<QByteArray> env;
    // An inherited entry is dropped when its name (text before the first '=') matches one in
    // extraEnv, and extraEnv is appended after, so extraEnv overrides; "LANG=C" drops "LANG=..."
    // but keeps "LANGUAGE=..." because the match includes '='.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        for (const QString& x : extraEnv)
            replaced = replaced || entry.startsWith(x.section('=', 0, 0).toLocal8Bit() + "=");
        if (!replaced) env.append(entry);
    }
    for (const QString& x : extraEnv) env.append(x.toLocal8Bit());
    // argp and envp point into the argv and env byte arrays, which must stay alive and unchanged
    // until posix_spawn returns.
    std::vector<char*> argp, envp;
    for (QByteArray& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err.handle(), STDERR_FILENO);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    // posix_spawn does no PATH search, so program must name the executable's path.
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.toStdString());
    int status = 0;
    rusage u{};
    // Retries when a signal interrupts wait4; the rusage it fills belongs to this child alone.
    while (wait4(pid, &status, 0, &u) < 0 && errno == EINTR) {
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.cpuMs = cpuMs(u);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB; ru_oublock counts 512-byte
    // blocks.
    r.peakMB = double(u.ru_maxrss) / 1024.0;
    r.bytesWritten = qint64(u.ru_oublock) * 512;
    // Only a normal exit with status 0 counts as success; a child killed by a signal prints -1 as
    // its status and at most 2000 bytes of its standard error.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) {
        err.seek(0);
        std::printf("  %s exited with %d: %s\n", qPrintable(program),
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.read(2000).constData());
    }
    return r;
}

// prepare runs before the floor and again before the program, so both sides start from the same
// state.
Pairs interleave(int rounds, const std::function<Run()>& floor, const std::function<Run()>& program,
                 const std::function<void()>& prepare) {
    Pairs p;
    for (int i = 0; i < rounds; ++i) {
        if (prepare) prepare();
        const Run f = floor();
        if (prepare) prepare();
        const Run g = program();
        p.add(f, g);
        std::fflush(stdout);
    }
    return p;
}

double report(const char* what, const Pairs& pairs, double goal) {
    QVector<double> ratios, cpuRatios, fms, pms, fbytes, pbytes, peaks;
    // Starts at -1 so the stall stays unmeasured unless some program run had a window.
    qint64 stall = -1;
    bool ok = true;
    for (qsizetype i = 0; i < pairs.floor.size(); ++i) {
        const Run& f = pairs.floor[i];
        const Run& p = pairs.program[i];
        ok = ok && f.ok && p.ok;
        ratios.append(p.ms / f.ms);
        // A floor with no measurable CPU time gives a CPU ratio of 0 instead of a division by
        // zero.
        cpuRatios.append(f.cpuMs > 0 ? p.cpuMs / f.cpuMs : 0);
        fms.append(f.ms);
        pms.append(p.ms);
        fbytes.append(double(f.bytesWritten));
        pbytes.append(double(p.bytesWritten));
        peaks.append(p.peakMB);
        stall = qMax(stall, p.stallMs);
    }
    const double ratio = median(ratios);
    // Min and max of the ratios give the printed spread; both are guarded for an empty set of
    // pairs.
    const auto [lo, hi] = std::minmax_element(ratios.cbegin(), ratios.cend());
    std::printf("  %-48s %8.0f ms  floor %8.0f ms  ratio %5.2f (%.2f-%.2f, %lld pairs)  goal %.1fx  %s%s\n",
                what, median(pms), median(fms), ratio, ratios.isEmpty() ? 0.0 : *lo,
                ratios.isEmpty() ? 0.0 : *hi, qlonglong(ratios.size()), goal,
                ratio <= goal ? "met" : "NOT MET", ok ? "" : "  (A RUN FAILED)");
    const double peak = median(peaks);
    std::printf("  %-48s cpu ratio %5.2f  written %7.0f MB (floor %7.0f MB)  peak %5.0f MB%s", "",
                median(cpuRatios), mb(qint64(median(pbytes))), mb(qint64(median(fbytes))), peak,
                peak < 300 ? "" : " (goal < 300: NOT MET)");
    if (stall >= 0)
        std::printf("  longest stall %lld ms%s", qlonglong(stall),
                    stall < 250 ? "" : " (goal < 250: NOT MET)");
    std::printf("\n");
    std::fflush(stdout);
    return ratio;
}

}  // namespace bench
