// bench_memory_caps: the peak memory of the programs on each transfer path when the server
// sends a hostile reply of 2 GB, beside the peak of the same path with a normal reply.
//
// A server on 127.0.0.1 (this process) answers each path three ways: normally, with 2 GB
// announced by Content-Length, and with 2 GB sent without a length until the connection
// closes. Each run is a process of its own, so that its peak resident size (VmHWM) is its own:
// the real program on a launch file for the start-up downloads, and this tool itself for the
// save's reply, the discussion page and the updater. A run ends when its hostile reply is over
// (refused by the program, or sent whole) and two more seconds have passed. Processes the run
// starts (the web engine's) are sampled too and reported apart.
//
//   bench_memory_caps [--size BYTES] [--only PATH] [--maruclass PROGRAM]
// Prints one line per path and way, and whether each hostile peak stays within 150 MB of the
// normal one; exits 1 when one does not.
#include "app/TfrmMain.h"
#include "net/HttpTransfer.h"
#include "net/MultipartForm.h"
#include "net/ServerConfig.h"
#include "net/TfrmBro.h"
#include "net/Transfer.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "platform/RecordSet.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "updater/UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

constexpr qint64 kAllowedGrowth = 150ll * 1024 * 1024;

// ---- the server -------------------------------------------------------------------------

std::string smallAnswer()
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, QStringLiteral("P1"), QStringLiteral("책을 읽고 느낀 점"));
    return DataPacket::write(sheet).toStdString();
}

std::string emptyCorrection()
{
    return DataPacket::write(RecordSet(FieldLists::correction())).toStdString();
}

std::string fileBytes(const char *path)
{
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class Server {
public:
    explicit Server(qint64 hostileBytes)
        : m_hostileBytes(hostileBytes)
    {
        m_normal["answer"] = smallAnswer();
        m_normal["correction"] = emptyCorrection();
        m_normal["clientif"] = Cp949::encode(QStringLiteral("200 저장되었습니다.\x03KEY2")).toStdString();
        m_normal["discussion"] = "<!DOCTYPE html><html><body><h1>토의사항</h1><p>책 이야기</p></body></html>";
        m_normal["version"] = "9.9.9.9";
        m_normal["program"] = fileBytes("/bin/true");
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 64);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        std::thread([this] { accept(); }).detach();
    }

    int port = 0;
    // Hostile replies begun and over (refused by the client or sent whole).
    std::atomic<int> hostileBegun{0};
    std::atomic<int> hostileOver{0};

private:
    void accept()
    {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd >= 0)
                std::thread([this, fd] { serve(fd); }).detach();
        }
    }

    static bool readRequest(int fd, std::string &head)
    {
        char buffer[65536];
        size_t end = std::string::npos;
        while (end == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            head.append(buffer, size_t(n));
            end = head.find("\r\n\r\n");
        }
        // The body of a post is read and thrown away.
        std::string lower = head.substr(0, end);
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("content-length:");
        size_t left = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
        size_t have = head.size() - end - 4;
        while (have < left) {
            const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, left - have), 0);
            if (n <= 0)
                return false;
            have += size_t(n);
        }
        return true;
    }

    static bool sendAll(int fd, const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    void serve(int fd)
    {
        std::string head;
        if (readRequest(fd, head)) {
            // "GET /<way>/<what> HTTP/1.1": way n (normal), announced or close (hostile).
            const size_t start = head.find(' ') + 2;
            const std::string target = head.substr(start, head.find(' ', start) - start);
            const std::string way = target.substr(0, target.find('/'));
            std::string what = target.substr(target.rfind('/') + 1);
            if (way == "n") {
                const std::string body = m_normal[what];
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
                    + "\r\nConnection: close\r\n\r\n" + body;
                sendAll(fd, reply.data(), reply.size());
            } else {
                ++hostileBegun;
                std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
                if (way == "announced")
                    reply += "Content-Length: " + std::to_string(m_hostileBytes) + "\r\n";
                reply += "Connection: close\r\n\r\n";
                sendAll(fd, reply.data(), reply.size());
                const std::string block(1 << 20, 'x');
                for (qint64 sent = 0; sent < m_hostileBytes;) {
                    const size_t n = size_t(std::min<qint64>(qint64(block.size()), m_hostileBytes - sent));
                    if (!sendAll(fd, block.data(), n))
                        break;
                    sent += qint64(n);
                }
                ::shutdown(fd, SHUT_WR);
                ++hostileOver;
            }
        }
        ::close(fd);
    }

    qint64 m_hostileBytes;
    int m_listen = -1;
    std::map<std::string, std::string> m_normal;
};

// ---- measuring a process ------------------------------------------------------------------

qint64 statusKb(pid_t pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

pid_t parentOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // "pid (name) state ppid ...": the name may hold spaces, so from the last ')'.
    return pid_t(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toInt());
}

std::vector<pid_t> descendantsOf(pid_t root)
{
    std::vector<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok || pid == root)
            continue;
        for (pid_t p = parentOf(pid); p > 1; p = parentOf(p))
            if (p == root) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

struct Peak {
    qint64 ownKb = -1;     // VmHWM of the run's process
    qint64 helpersKb = 0;  // the largest resident size seen of a process it started
};

// Runs argv with env added, until the hostile reply (if any) is over and 2 s more, at most
// 90 s; returns its peak.
Peak measure(const std::vector<std::string> &args, const std::vector<std::string> &env, Server &server, bool hostile)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "XDG_RUNTIME_DIR" && name != "HOME" && name != "QT_QPA_PLATFORM")
            environment.push_back(entry);
    }
    for (const std::string &e : env)
        environment.push_back(e);
    // A place of its own for the single-instance hand-off: no run hands its launch to another.
    static int runs = 0;
    const QString runtime = QDir::temp().filePath(QStringLiteral("maru-memory-%1-%2").arg(::getpid()).arg(++runs));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.toStdString());
    std::vector<char *> envp;
    for (const std::string &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    const int overBefore = server.hostileOver.load();
    const int begunBefore = server.hostileBegun.load();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return {};
    }
    Peak peak;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point settledAt{};
    bool settled = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const bool done = !hostile || (server.hostileBegun.load() > begunBefore && server.hostileOver.load() > overBefore);
        if (done && !settled) {
            settled = true;
            settledAt = now + std::chrono::seconds(hostile ? 2 : 4);
        }
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            peak.ownKb = std::max(peak.ownKb, statusKb(pid, "VmHWM:"));
            for (pid_t helper : descendantsOf(pid))
                peak.helpersKb = std::max(peak.helpersKb, statusKb(helper, "VmRSS:"));
        }
        if (ended || (settled && now >= settledAt) || now - start > std::chrono::seconds(90)) {
            if (!ended) {
                for (pid_t helper : descendantsOf(pid))
                    ::kill(helper, SIGKILL);
                ::kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            QDir(runtime).removeRecursively();
            return peak;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---- the runs in this tool's own process ------------------------------------------------

int child(const QString &path, const QString &base, char *program)
{
    // The web engine reads the application's arguments as its own: it gets none of these.
    int argc = 1;
    char *argv[] = {program, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as the program does, for the web view
    QApplication app(argc, argv);
    registerKoreanFonts();
    RecordingDialogs dialogs; // errors are recorded, no box waits for a click
    QTemporaryDir dir;
    try {
        if (path == QLatin1String("save-reply")) {
            ServerConfig::setBaseUrl(base);
            MultipartForm form;
            form.addField(QStringLiteral("flag"), QStringLiteral("S002"));
            form.addFile(QStringLiteral("file"), QStringLiteral("multipart/form-data"), QStringLiteral("Editor"),
                         QByteArray::fromStdString(smallAnswer()));
            PostForm(form);
        } else if (path == QLatin1String("discussion")) {
            // Closed once the page had time to arrive.
            QTimer::singleShot(8000, [] {
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
            });
            ShowDiscussion(base + QStringLiteral("/discussion"));
        } else if (path == QLatin1String("updater-version") || path == QLatin1String("updater-program")) {
            UpdateSettings settings;
            settings.dir = dir.path();
            settings.exePath = dir.filePath(QStringLiteral("maruclass"));
            const bool program = path == QLatin1String("updater-program");
            const QString normal = QString(base).replace(QRegularExpression(QStringLiteral("/[a-z]+$")), QStringLiteral("/n"));
            settings.updateUrl = (program ? normal : base) + QStringLiteral("/version");
            settings.exeUrl = base + QStringLiteral("/program");
            HttpTransfer http;
            UpdateCheck check(http, [](const QString &, const QStringList &) { return true; });
            check.run(settings, QStringLiteral("launch.txt"));
        }
    } catch (const std::exception &e) {
        dialogs.error(errorMessage(std::current_exception()));
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(dialogs.errors().join(QLatin1Char('|')).left(200)));
    // Stays until the run is measured and ended.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

std::string launchFile(const QString &dir, const QStringList &fields, const char *name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Cp949::encode(fields.join(QChar(0x03))));
    return path.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[0]);

    qint64 size = 2ll * 1024 * 1024 * 1024;
    QString only;
    std::string program = QDir(QString::fromLocal8Bit(argv[0])).absoluteFilePath(QStringLiteral("../maruclass")).toStdString();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0)
            size = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--maruclass") == 0)
            program = argv[i + 1];
    }
    program = QFileInfo(QString::fromStdString(program)).absoluteFilePath().toStdString();
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();

    Server server(size);
    QTemporaryDir dir;
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1",
                                          "HOME=" + dir.path().toStdString()};

    struct Path {
        const char *name;
        // The run's command line for a server way ("n", "announced", "close").
        std::function<std::vector<std::string>(const std::string &base, const std::string &normal)> command;
    };
    int launches = 0;
    auto pupil = [&](const std::string &base, const std::string &) {
        const QStringList fields = {"S001", "P1", "pw", "1", "KEY", QString::fromStdString(base + "/answer"), "1",
                                    QStringLiteral("제목"), "0", "0"};
        return std::vector<std::string>{program, launchFile(dir.path(), fields, ("launch" + std::to_string(++launches)).c_str())};
    };
    auto teacher = [&](bool correctionHostile) {
        return [&, correctionHostile](const std::string &base, const std::string &normal) {
            const std::string answer = (correctionHostile ? normal : base) + "/answer";
            const std::string correction = (correctionHostile ? base : normal) + "/correction";
            const QStringList fields = {"T001", "T1", "pw", "1", "KEY", "P1", QString::fromStdString(answer),
                                        QString::fromStdString(correction), "1", QStringLiteral("제목"), "0"};
            return std::vector<std::string>{program, launchFile(dir.path(), fields, ("launch" + std::to_string(++launches)).c_str())};
        };
    };
    auto inTool = [&](const char *name) {
        return [&, name](const std::string &base, const std::string &) {
            return std::vector<std::string>{self, "--child", name, base};
        };
    };
    const Path paths[] = {
        {"save-reply", inTool("save-reply")},
        {"pupil-answer", pupil},
        {"teacher-answer", teacher(false)},
        {"teacher-correction", teacher(true)},
        {"discussion", inTool("discussion")},
        {"updater-version", inTool("updater-version")},
        {"updater-program", inTool("updater-program")},
    };

    const std::string root = "http://127.0.0.1:" + std::to_string(server.port);
    std::printf("%-20s %12s %18s %18s %14s\n", "path", "normal MB", "announced 2GB MB", "no length 2GB MB", "within 150 MB");
    bool allWithin = true;
    for (const Path &p : paths) {
        if (!only.isEmpty() && only != QLatin1String(p.name))
            continue;
        const Peak normal = measure(p.command(root + "/n", root + "/n"), env, server, false);
        const Peak announced = measure(p.command(root + "/announced", root + "/n"), env, server, true);
        const Peak unannounced = measure(p.command(root + "/close", root + "/n"), env, server, true);
        const qint64 worst = std::max(announced.ownKb, unannounced.ownKb);
        const bool within = normal.ownKb > 0 && worst - normal.ownKb <= kAllowedGrowth / 1024;
        allWithin = allWithin && within;
        std::printf("%-20s %12.1f %18.1f %18.1f %14s\n", p.name, normal.ownKb / 1024.0, announced.ownKb / 1024.0,
                    unannounced.ownKb / 1024.0, within ? "yes" : "NO");
        if (announced.helpersKb || unannounced.helpersKb || normal.helpersKb)
            std::printf("%-20s %12.1f %18.1f %18.1f   (largest process it started)\n", "", normal.helpersKb / 1024.0,
                        announced.helpersKb / 1024.0, unannounced.helpersKb / 1024.0);
        std::fflush(stdout);
    }
    return allWithin ? 0 : 1;
}
