// Start-up: the program started on a launch file (a pupil's saved three-page answer on the
// stand-in course server, as tools/demo.sh starts it) until its main window is first painted,
// against a bare Qt Widgets window (startup_peer) started the same way, taken in turn. Both
// print "first paint" when MARU_FIRST_PAINT is set (platform/FirstPaint.h). At that moment
// the program's mapped libraries (/proc/<pid>/maps) must hold no part of the web engine.
// Goal: at most 1.5 x. For reference it also starts the bare window with a page of Korean text
// (startup_peer --korean-text), the share any window with Korean text pays.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double ms = 0;
    bool painted = false;
    std::vector<std::string> webEngineLibraries; // mapped when it painted
};

// Starts program with arguments and extra environment, waits (up to 30 s) for "first paint"
// on its standard output, reads its mapped files, then ends it.
Start startUntilFirstPaint(const std::string &program, const std::vector<std::string> &args,
                           const std::vector<std::string> &env)
{
    Start result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = env;
    for (char **e = environ; *e; ++e)
        envStrings.emplace_back(*e); // the first of equal names wins: the given ones
    std::vector<char *> envp;
    for (std::string &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return result;
    }
    std::string seen;
    while (seen.find("first paint\n") == std::string::npos) {
        const double left = 30000 - std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, size_t(n));
    }
    if (seen.find("first paint\n") != std::string::npos) {
        result.painted = true;
        result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : maps.readAll().split('\n')) {
                if (line.contains("WebEngine") || line.contains("maru_webview")) {
                    const std::string path = line.mid(line.indexOf('/')).toStdString();
                    if (std::find(result.webEngineLibraries.begin(), result.webEngineLibraries.end(), path)
                        == result.webEngineLibraries.end())
                        result.webEngineLibraries.push_back(path);
                }
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    return result;
}

QByteArray cp949(const QString &text)
{
    QStringEncoder encoder("windows-949");
    return encoder.encode(text);
}

// The stand-in server with its demo data, the program copied into a folder of its own with
// its INI, and the launch file of the demo's pupil case.
struct Setup {
    QTemporaryDir dir;
    pid_t server = 0;
    std::string program, peer, launch;
    std::vector<std::string> env;
    bool ok = false;

    Setup()
    {
        const QString bin = QStringLiteral(MARU_BIN_DIR);
        const QString work = dir.path();
        QDir().mkpath(work + "/app");
        QDir().mkpath(work + "/run");
        ::chmod(QFile::encodeName(work + "/run").constData(), 0700);
        for (const char *file : {"maruclass", "libmaru_webview.so"}) {
            if (QFile::exists(bin + "/" + file))
                QFile::copy(bin + "/" + file, work + "/app/" + file);
        }
        const std::string serverPath = (bin + "/courseserver").toStdString();
        const std::string db = (work + "/course.db").toStdString(), portFile = (work + "/port").toStdString();
        const char *serverArgs[] = {serverPath.c_str(), "--seed", "--db", db.c_str(), "--port-file", portFile.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&server, serverPath.c_str(), &actions, nullptr, const_cast<char **>(serverArgs), environ) != 0)
            server = 0;
        posix_spawn_file_actions_destroy(&actions);
        QByteArray port;
        for (int i = 0; i < 100 && port.isEmpty(); ++i) {
            QThread::msleep(100);
            QFile f(work + "/port");
            if (f.open(QIODevice::ReadOnly))
                port = f.readAll().trimmed();
        }
        if (port.isEmpty())
            return;
        const QString url = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port);
        QFile ini(work + "/app/maruclass.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write("[CONFIG]\nURL=" + cp949(url).toBase64() + "\ntitle="
                  + cp949(QString::fromUtf8("노을결 첨삭에디터 (체험)")).toBase64() + "\n");
        ini.close();
        const QStringList fields{"S001", "20260001", "demo", "1", "LK-START-20260001", url + "/answers/20260001.xml",
                                 "1", QString::fromUtf8("『어린 왕자』를 읽고"), "0", "0", url + "/discussion/book1"};
        QFile launchFile(work + "/launch.txt");
        launchFile.open(QIODevice::WriteOnly);
        launchFile.write(cp949(fields.join(QChar(3))));
        launchFile.close();
        program = (work + "/app/maruclass").toStdString();
        peer = (bin + "/startup_peer").toStdString();
        launch = (work + "/launch.txt").toStdString();
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        env = {"MARU_FIRST_PAINT=1", "XDG_RUNTIME_DIR=" + (work + "/run").toStdString(),
               "QTWEBENGINE_DISABLE_SANDBOX=1",
               "QT_QPA_PLATFORM=" + (platform.isEmpty() ? std::string("offscreen") : platform.toStdString())};
        ok = QFile::exists(work + "/app/maruclass") && QFile::exists(bin + "/startup_peer");
    }
    ~Setup()
    {
        if (server) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_StartProgram(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        const Start r = startUntilFirstPaint(s.program, {s.launch}, s.env);
        if (!r.painted) {
            state.SkipWithError("the program did not paint its window");
            break;
        }
        state.SetIterationTime(r.ms / 1000);
    }
}
BENCHMARK(BM_StartProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_StartBareWindow(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        const Start r = startUntilFirstPaint(s.peer, {}, s.env);
        if (!r.painted) {
            state.SkipWithError("the bare window did not paint");
            break;
        }
        state.SetIterationTime(r.ms / 1000);
    }
}
BENCHMARK(BM_StartBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!setup().ok) {
        std::fprintf(stderr, "could not set up the course server and the program\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    // Taken in turn, fastest of each.
    Setup &s = setup();
    constexpr int kRounds = 10;
    double program = 1e300, bare = 1e300, text = 1e300;
    std::vector<std::string> webEngine;
    bool allPainted = true;
    for (int i = 0; i < kRounds; ++i) {
        const Start a = startUntilFirstPaint(s.program, {s.launch}, s.env);
        const Start b = startUntilFirstPaint(s.peer, {}, s.env);
        const Start c = startUntilFirstPaint(s.peer, {"--korean-text"}, s.env);
        allPainted = allPainted && a.painted && b.painted && c.painted;
        if (a.painted)
            program = std::min(program, a.ms);
        if (b.painted)
            bare = std::min(bare, b.ms);
        if (c.painted)
            text = std::min(text, c.ms);
        for (const std::string &l : a.webEngineLibraries)
            if (std::find(webEngine.begin(), webEngine.end(), l) == webEngine.end())
                webEngine.push_back(l);
    }
    if (!allPainted) {
        std::printf("a start did not reach its first paint\n");
        return 1;
    }
    std::printf("\ntaken in turn, fastest of %d (ms): program %.1f, bare Qt Widgets window %.1f\n", kRounds, program, bare);
    std::printf("start-up to the first painted main window / bare window = %.2f x (goal: at most 1.5 x)\n",
                program / bare);
    std::printf("for reference: the bare window with a page of Korean text %.1f ms; the program / it = %.2f x "
                "(not the goal)\n",
                text, program / text);
    if (webEngine.empty()) {
        std::printf("web engine at the first paint: not loaded (no WebEngine library in /proc/<pid>/maps)\n");
    } else {
        std::printf("web engine at the first paint: LOADED\n");
        for (const std::string &l : webEngine)
            std::printf("  %s\n", l.c_str());
    }
    benchmark::Shutdown();
    return webEngine.empty() ? 0 : 1;
}
