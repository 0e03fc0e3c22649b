// Start-up: the program started on a launch file (a pupil's saved three-page answer on the
// stand-in course server, as tools/demo.sh starts it) until its main window is first painted,
// against a bare Qt Widgets window showing a page of Korean text in the answer grid's face
// (startup_peer --korean-text) started the same way, taken in turn. Both print "first paint"
// when MARU_FIRST_PAINT is set (platform/FirstPaint.h), once the pixels have reached the
// window system. At that moment the program's mapped libraries (/proc/<pid>/maps) must hold no
// part of the web engine and no OpenGL driver (no OpenGL context was made). Goal: at most
// 1.5 x the Korean-text window. For reference it also starts the bare empty window.
// It runs offscreen, then again on an X display of its own (Xvfb), where start-up costs what
// it costs users; each platform's ratios on lines of their own.

#include "BenchSupport.h"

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
    std::vector<std::string> openGlDrivers;      // the same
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
            const auto note = [](std::vector<std::string> &list, const QByteArray &line) {
                const std::string path = line.mid(line.indexOf('/')).toStdString();
                if (std::find(list.begin(), list.end(), path) == list.end())
                    list.push_back(path);
            };
            for (const QByteArray &line : maps.readAll().split('\n')) {
                if (line.contains("WebEngine") || line.contains("maru_webview"))
                    note(result.webEngineLibraries, line);
                // The dispatch libraries (libGLX, libEGL, libOpenGL) are linked by Qt's GUI
                // library; a driver is loaded only when a context is made.
                if (line.contains("_dri.so") || line.contains("libGLX_mesa") || line.contains("libEGL_mesa")
                    || line.contains("libgallium") || line.contains("libglapi"))
                    note(result.openGlDrivers, line);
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
        for (const char *file : {"maruclass", "maru_webview"}) {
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
    const std::vector<std::string> args(argv, argv + argc);
    const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const std::string where = chosen && qgetenv("QT_QPA_PLATFORM") == "xcb" ? "X" : chosen ? qgetenv("QT_QPA_PLATFORM").toStdString() : "offscreen";
    benchmark::Initialize(&argc, argv);
    if (!setup().ok) {
        std::fprintf(stderr, "could not set up the course server and the program\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    // Taken in turn, fastest of each, and the median.
    Setup &s = setup();
    constexpr int kRounds = 10;
    std::vector<double> program, bare, text;
    std::vector<std::string> webEngine, openGl;
    bool allPainted = true;
    const auto noteAll = [](std::vector<std::string> &into, const std::vector<std::string> &from) {
        for (const std::string &l : from)
            if (std::find(into.begin(), into.end(), l) == into.end())
                into.push_back(l);
    };
    for (int i = 0; i < kRounds; ++i) {
        const Start a = startUntilFirstPaint(s.program, {s.launch}, s.env);
        const Start b = startUntilFirstPaint(s.peer, {}, s.env);
        const Start c = startUntilFirstPaint(s.peer, {"--korean-text"}, s.env);
        allPainted = allPainted && a.painted && b.painted && c.painted;
        if (!allPainted)
            break;
        program.push_back(a.ms);
        bare.push_back(b.ms);
        text.push_back(c.ms);
        noteAll(webEngine, a.webEngineLibraries);
        noteAll(openGl, a.openGlDrivers);
    }
    if (!allPainted) {
        std::printf("%s: a start did not reach its first paint\n", where.c_str());
        return 1;
    }
    const auto minOf = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto medianOf = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("\n%s, taken in turn, %d each (ms, fastest / median): program %.1f / %.1f, window with a page of "
                "Korean text %.1f / %.1f, bare window %.1f / %.1f\n",
                where.c_str(), kRounds, minOf(program), medianOf(program), minOf(text), medianOf(text), minOf(bare),
                medianOf(bare));
    std::printf("start-up to the first painted main window / Korean-text window, %s = %.2f x (goal: at most 1.5 x)\n",
                where.c_str(), minOf(program) / minOf(text));
    std::printf("start-up to the first painted main window / bare window, %s = %.2f x (for reference, no goal)\n",
                where.c_str(), minOf(program) / minOf(bare));
    const auto list = [&](const char *what, const std::vector<std::string> &found) {
        if (found.empty()) {
            std::printf("%s at the first paint, %s: not loaded\n", what, where.c_str());
            return;
        }
        std::printf("%s at the first paint, %s: LOADED\n", what, where.c_str());
        for (const std::string &l : found)
            std::printf("  %s\n", l.c_str());
    };
    list("web engine", webEngine);
    list("OpenGL driver (a context made)", openGl);
    benchmark::Shutdown();
    int rc = webEngine.empty() && openGl.empty() ? 0 : 1;
    if (!chosen)
        rc |= runAgainOnX(args);
    return rc;
}
