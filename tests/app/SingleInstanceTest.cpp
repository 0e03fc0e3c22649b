/*
 * Tests SingleInstance in three areas: where its socket folder is chosen (socketPathIn), the
 * framing of a hand-off message (encode and decode), and the hand-off from a second start to a
 * listening instance, which reports each accepted path through pathReceived. The cross-user cases
 * fork a child through OtherUser that drops to uid 65534 and reports back over a pipe. These cases
 * need root and are skipped without it. The folder checks turn on owner and permission bits read
 * with lstat, so a symbolic link is judged as a link and not by its target.
 */
#include "app/SingleInstance.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used as both uid and gid of the other user; changing to it, or giving a file to it, needs root.
constexpr uid_t kNobody = 65534;

// Owner and permission bits of a file or folder, or nothing.
struct Mode {
    uid_t owner;
    mode_t bits;
};
// lstat reports a symbolic link itself and not its target. Masking with 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file type.
std::optional<Mode> modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Mode{st.st_uid, mode_t(st.st_mode & 07777)};
}

void setOwner(const QString &path, uid_t owner)
{
    // A group of -1 leaves the group unchanged, and lchown changes a link itself. The ASSERT ends
    // only this helper, not the calling test.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << std::strerror(errno);
}

// A program of another user (uid 65534) in a process of its own, talking on a local socket:
// as a squatter it listens at a path and answers "OK" as the program would; as an intruder it
// connects to a path and sends a hand-off. Either way it reports how many bytes came back to
// it. Needs root to drop to the other user.
class OtherUser {
public:
    enum class Role { Squatter, Intruder };

    // If pipe fails, m_pid stays -1 and ready() is false. The child closes the read end and leaves
    // through _exit, so no test or Qt clean-up runs in it. The parent closes the write end, so its
    // reads see end of stream once the child exits. A squatter counts as ready only after it sends
    // 'R', which it does after bind, listen and chmod succeed. An intruder only connects later, so
    // it is ready at once.
    OtherUser(Role role, const QString &socketPath, const QByteArray &message = QByteArray())
    {
        const QByteArray path = QFile::encodeName(socketPath);
        if (::pipe(m_report) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_report[0]);
            ::_exit(role == Role::Squatter ? squat(path) : intrude(path, message));
        }
        ::close(m_report[1]);
        if (role == Role::Squatter) {
            char ready = 0;
            m_ready = readAll(&ready, 1) && ready == 'R';
        } else {
            m_ready = true;
        }
    }
    // Kills and reaps the child only if bytesReceived has not already reaped it, which sets m_pid
    // to -1.
    ~OtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_report[0]);
    }

    bool ready() const { return m_pid > 0 && m_ready; }

    // Bytes the other side received (squatter) or got back (intruder); -1 when it failed.
    int bytesReceived()
    {
        // Reads the int the child writes last. For a squatter the 'R' byte was already taken in
        // the constructor, so these bytes are the count. If the child dies or stays silent for 15
        // seconds, the result is -1.
        int count = -1;
        if (!readAll(reinterpret_cast<char *>(&count), sizeof count))
            count = -1;
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return count;
    }

    bool finished()
    {
        // A zero timeout makes this a check that does not block. It turns true once the child has
        // written its report or closed its end.
        pollfd p{m_report[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    // The group is changed first, because once the uid is no longer root the process can no longer
    // change its group.
    static bool becomeNobody() { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

    static sockaddr_un address(const QByteArray &path)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copying at most size - 1 bytes into the zeroed address keeps the last byte zero, so an
        // over-long path is cut short instead of overrunning sun_path.
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        return a;
    }

    // Reads until the peer is done (end of stream or half a second of silence).
    static int drain(int s)
    {
        // Ends on end of stream, on a receive error or after 500 ms with nothing to read. A peer
        // that keeps the connection open but stays silent therefore costs half a second.
        int total = 0;
        char buffer[8192];
        for (;;) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 500) <= 0)
                return total;
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                return total;
            total += int(n);
        }
    }

    // Returning 2 or 3 ends the child without sending 'R', so the parent's ready() is false. The
    // squatter waits up to 10 seconds for one client, reads until the client falls silent, and
    // only then answers "OK". If no client comes, it reports 0.
    int squat(const QByteArray &path)
    {
        if (!becomeNobody())
            return 2;
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = address(path);
        if (::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 4) != 0)
            return 3;
        ::chmod(path.constData(), 0777); // open to everyone, as a squatter would make it
        ::write(m_report[1], "R", 1);
        pollfd p{s, POLLIN, 0};
        int received = 0;
        if (::poll(&p, 1, 10000) > 0) {
            const int c = ::accept(s, nullptr, nullptr);
            received = drain(c);
            ::send(c, "OK\n", 3, MSG_NOSIGNAL);
            ::close(c);
        }
        ::write(m_report[1], &received, sizeof received);
        return 0;
    }

    // received stays -1 when the connection is refused, which tells a refused connection apart
    // from an accepted one that got 0 bytes back.
    int intrude(const QByteArray &path, const QByteArray &message)
    {
        if (!becomeNobody())
            return 2;
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = address(path);
        int received = -1;
        if (::connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
            ::send(s, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
            received = drain(s);
        }
        ::write(m_report[1], &received, sizeof received);
        return 0;
    }

    // Loops over short reads. It gives up on 15 seconds of silence, end of stream or a read error.
    bool readAll(char *into, size_t size)
    {
        size_t got = 0;
        while (got < size) {
            pollfd p{m_report[0], POLLIN, 0};
            if (::poll(&p, 1, 15000) <= 0)
                return false;
            const ssize_t n = ::read(m_report[0], into + got, size - got);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }

    // Index 0 is the parent's read end and index 1 is the child's write end.
    int m_report[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_ready = false;
};

#define REQUIRE_ROOT()                                                                         \
    if (::geteuid() != 0)                                                                      \
    GTEST_SKIP() << "needs root to act as another user"

} // namespace

// The runtime folder is used only when it is ours and has mode 0700. Otherwise the folder
// maruclass-<euid> in the temporary folder is used, and it must end up ours with mode 0700, even
// when it was left at 0777. The result is an empty path when that folder already belongs to
// another user or is a symbolic link.
TEST(SingleInstanceFolder, OnlyAFolderOfThisUsersOwnThatNoOneElseCanEnterIsUsed)
{
    REQUIRE_ROOT();
    enum class Expect { Runtime, Fallback, None };
    struct Case {
        const char *what;
        std::function<void(const QString &runtime, const QString &fallback)> prepare;
        bool withRuntime;
        Expect expect;
    };
    const auto chmodTo = [](const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
    const Case cases[] = {
        {"the runtime folder", [&](const QString &r, const QString &) { chmodTo(r, 0700); }, true, Expect::Runtime},
        {"no runtime folder: one of our own in the temporary folder", [](const QString &, const QString &) {}, false,
         Expect::Fallback},
        {"a runtime folder others can enter", [&](const QString &r, const QString &) { chmodTo(r, 0755); }, true,
         Expect::Fallback},
        {"a runtime folder of another user", [&](const QString &r, const QString &) { chmodTo(r, 0700); setOwner(r, kNobody); },
         true, Expect::Fallback},
        {"our folder left open: made tight again",
         [&](const QString &, const QString &f) { QDir().mkpath(f); chmodTo(f, 0777); }, false, Expect::Fallback},
        {"the folder made first by another user",
         [&](const QString &, const QString &f) { QDir().mkpath(f); chmodTo(f, 0700); setOwner(f, kNobody); }, false,
         Expect::None},
        {"the folder a link to a folder of ours",
         [&](const QString &r, const QString &f) { chmodTo(r, 0700); QFile::link(r, f); }, false, Expect::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtime;
        QTemporaryDir temp; // stands for the shared temporary folder
        ::chmod(QFile::encodeName(temp.path()).constData(), 01777);
        const QString fallback = QDir(temp.path()).filePath(QStringLiteral("maruclass-%1").arg(::geteuid()));
        c.prepare(runtime.path(), fallback);

        // An empty runtime argument means there is no runtime folder, which the cases with
        // withRuntime false rely on.
        const QString path = SingleInstance::socketPathIn(c.withRuntime ? runtime.path() : QString(), temp.path());
        switch (c.expect) {
        case Expect::Runtime:
            EXPECT_EQ(QFileInfo(path).absolutePath(), runtime.path());
            break;
        case Expect::Fallback: {
            EXPECT_EQ(QFileInfo(path).absolutePath(), fallback);
            const auto mode = modeOf(fallback);
            ASSERT_TRUE(mode);
            EXPECT_EQ(mode->owner, ::geteuid());
            EXPECT_EQ(mode->bits, mode_t(0700));
            break;
        }
        case Expect::None:
            EXPECT_EQ(path, QString());
            break;
        }
    }
}

TEST(SingleInstanceFolder, TheProgramsSocketLivesInAFolderOnlyItsUserCanEnter)
{
    QTemporaryDir temp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Pointing TMPDIR at temp and removing XDG_RUNTIME_DIR sends defaultName to the fallback
    // folder under temp. Both are restored before any assertion, so a failed ASSERT cannot leave
    // them changed for later tests.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    SingleInstance running(nullptr, SingleInstance::defaultName());
    const bool listening = running.listen();
    const QString socket = running.fullServerName();
    qputenv("TMPDIR", savedTmp);
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);

    ASSERT_TRUE(listening);
    const QString folder = QFileInfo(socket).absolutePath();
    EXPECT_TRUE(folder.startsWith(temp.path() + QLatin1Char('/'))) << socket.toStdString();
    const auto mode = modeOf(folder);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->owner, ::geteuid());
    // Only the group and other bits are checked, so any owner bits pass.
    EXPECT_EQ(mode->bits & 077, mode_t(0)) << "others can enter " << folder.toStdString();
}

TEST(SingleInstanceUsers, ASocketOfAnotherUserGetsNoPath)
{
    // Another user bound the name first (in a folder open to all, as the temporary folder is)
    // and answers as the program would: this start must not give it the path of a launch
    // file, which holds the password, and must go on with a window of its own.
    REQUIRE_ROOT();
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    const QString name = QDir(shared.path()).filePath(QStringLiteral("maruclass-launch"));
    OtherUser squatter(OtherUser::Role::Squatter, name);
    ASSERT_TRUE(squatter.ready());

    // The hand-off must give up, returning false within 2000 ms, without writing a byte. The
    // squatter's count of 0 proves that the path never reached it.
    EXPECT_FALSE(SingleInstance::handOff(QStringLiteral("/home/pupil/launch.txt"), name, 2000));
    EXPECT_EQ(squatter.bytesReceived(), 0);
}

TEST(SingleInstanceUsers, ARunningProgramTakesNoPathFromAnotherUser)
{
    // The socket opened to everyone by mistake: the user check still turns the stranger away.
    REQUIRE_ROOT();
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    const QString name = QDir(shared.path()).filePath(QStringLiteral("maruclass-launch"));
    // The socket is opened to everyone after listen, so only the running instance's check of the
    // peer's user can turn the intruder away.
    SingleInstance running(nullptr, name);
    ASSERT_TRUE(running.listen());
    ::chmod(QFile::encodeName(name).constData(), 0777);
    QSignalSpy received(&running, &SingleInstance::pathReceived);

    OtherUser intruder(OtherUser::Role::Intruder, name, SingleInstance::encode(QStringLiteral("/tmp/evil launch.txt")));
    // Waits at most 1000 x 5 ms while the event loop runs, because the listening side answers from
    // it.
    for (int i = 0; i < 1000 && !intruder.finished(); ++i)
        QTest::qWait(5); // the running program answers from its event loop
    EXPECT_EQ(intruder.bytesReceived(), 0) << "no \"OK\" for a stranger";
    // Lets any queued signal arrive before checking that no path was emitted.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 0);
}

// decode returns Incomplete for any clean prefix, so a reader can wait for more bytes. It returns
// Invalid for bytes after a complete message, a wrong header, a relative path, a path over the
// length bound, a zero byte and broken or cut UTF-8.
TEST(SingleInstanceWire, OnlyAnAbsolutePathOfBoundedLengthIsTaken)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        SingleInstance::Parse result;
    };
    const QByteArray good = SingleInstance::encode("/tmp/launch 파일.txt");
    // A path of 5001 characters: '/' followed by 5000 'a'.
    QByteArray tooLong = SingleInstance::encode(QString(5000, 'a').prepend('/'));
    QByteArray withNul = SingleInstance::encode(QStringLiteral("/tmp/a"));
    // The message's last byte is overwritten, so the length stays the same but the content
    // changes.
    withNul[withNul.size() - 1] = '\0';
    QByteArray invalidUtf8 = SingleInstance::encode(QStringLiteral("/tmp/a"));
    invalidUtf8[invalidUtf8.size() - 1] = '\xff';
    // The path ends in the first two bytes of a three-byte character (the length counts them).
    QByteArray cutUtf8 = SingleInstance::encode(QStringLiteral("/tmp/파"));
    cutUtf8.chop(1);
    cutUtf8[15] = char(cutUtf8[15] - 1);
    const Case cases[] = {
        {"good", good, SingleInstance::Parse::Complete},
        {"half", good.left(good.size() - 3), SingleInstance::Parse::Incomplete},
        {"header only", good.left(10), SingleInstance::Parse::Incomplete},
        {"trailing bytes", good + "x", SingleInstance::Parse::Invalid},
        {"wrong magic", QByteArray("GET / HTTP/1.1\r\n"), SingleInstance::Parse::Invalid},
        {"relative", SingleInstance::encode("launch.txt"), SingleInstance::Parse::Invalid},
        {"too long", tooLong, SingleInstance::Parse::Invalid},
        {"zero byte", withNul, SingleInstance::Parse::Invalid},
        {"bad utf-8", invalidUtf8, SingleInstance::Parse::Invalid},
        {"utf-8 cut in a character", cutUtf8, SingleInstance::Parse::Invalid},
    };
    for (const auto &c : cases) {
        QString path;
        EXPECT_EQ(SingleInstance::decode(c.bytes, path), c.result) << c.what;
    }
    QString path;
    // The non-ASCII path comes back exactly as it was encoded.
    SingleInstance::decode(good, path);
    EXPECT_EQ(path, QStringLiteral("/tmp/launch 파일.txt"));
}

TEST(SingleInstanceWire, HandOffReachesTheRunningProgram)
{
    QTemporaryDir dir;
    // An empty runtime argument makes socketPathIn build the folder of its own under dir.
    const QString name = SingleInstance::socketPathIn(QString(), dir.path());
    ASSERT_FALSE(name.isEmpty());
    SingleInstance running(nullptr, name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathReceived);

    // The second start runs in another thread here, as it would in another process.
    bool accepted = false;
    // handOff blocks in its own thread while QSignalSpy::wait runs the event loop for the
    // listening side, for up to 100 x 50 ms. The join comes before accepted is read, because the
    // thread writes it.
    std::thread second([&] { accepted = SingleInstance::handOff("/tmp/some launch.txt", name, 5000); });
    for (int i = 0; i < 100 && received.isEmpty(); ++i)
        received.wait(50);
    second.join();
    EXPECT_TRUE(accepted);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toString(), QStringLiteral("/tmp/some launch.txt"));

    // Garbage is dropped without a path.
    QLocalSocket junk;
    junk.connectToServer(name);
    ASSERT_TRUE(junk.waitForConnected(2000));
    junk.write("rm -rf /\n");
    junk.flush();
    // Runs the event loop and the client socket in turn until the server hangs up, for up to about
    // 100 rounds of 20 ms each.
    for (int i = 0; i < 100 && junk.state() != QLocalSocket::UnconnectedState; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        junk.waitForDisconnected(20);
    }
    EXPECT_EQ(junk.state(), QLocalSocket::UnconnectedState) << "the running program hangs up on junk";
    EXPECT_EQ(received.size(), 1);

    // No server listens at this name, so the hand-off fails within its 200 ms limit.
    EXPECT_FALSE(SingleInstance::handOff("/tmp/x", name + "-nobody", 200));
}
