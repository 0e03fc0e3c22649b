#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// No window system at all: a program that asked for one would stop with an error.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

testsupport::ProgramRun runMaruclass(const QStringList &args, const QProcessEnvironment &env)
{
    return testsupport::runProgram(QStringLiteral(MARU_BIN_DIR "/maruclass"), args, env, 20000);
}

TEST(MaruclassCommandLine, HelpAndVersionAnswerOnStandardOutputWithoutAWindow)
{
    const struct {
        const char *arg;
        QByteArray out; // what the output begins with
    } cases[] = {
        {"--help", QStringLiteral("사용법: maruclass 실행파일\n").toUtf8()},
        {"--version", "maruclass " MARU_PROJECT_VERSION "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        const testsupport::ProgramRun r = runMaruclass({QString::fromLatin1(c.arg)}, withoutDisplay());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // The usage names the configuration file the program would read.
    const testsupport::ProgramRun help = runMaruclass({QStringLiteral("--help")}, withoutDisplay());
    EXPECT_TRUE(help.out.contains("maruclass.ini")) << help.out.toStdString();
}

TEST(MaruclassCommandLine, ALaunchFileNamedLikeAnOptionIsOpened)
{
    // A launch file called "--help" in the working folder is a launch file: the program
    // opens its window on it (and prints no usage).
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("--help")), "X"); // no mode: an empty window
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("MARU_FIRST_PAINT"), QStringLiteral("1"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(MARU_BIN_DIR "/maruclass"), {QStringLiteral("--help")});
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    while (!out.contains("first paint") && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(out.contains("first paint")) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("사용법").toUtf8())) << out.toStdString();
}

} // namespace
