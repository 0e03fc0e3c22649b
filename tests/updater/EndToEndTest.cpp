#include "platform/Base64.h"
#include "TestKeys.h"
#include "TestSupport.h"
#include "UpdateServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// The built Geulmaru_Update in a folder of its own beside an old main program, against a
// stand-in server.
class UpdaterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QDir(tmp.path()).filePath(QStringLiteral("수업 프로그램"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(GEULMARU_UPDATE), path("Geulmaru_Update")));
        testsupport::writeFile(path("maruclass"), oldProgram);
        QFile::setPermissions(path("maruclass"), QFile::permissions(path("maruclass")) | QFileDevice::ExeOwner);
        launchFile = QDir(tmp.path()).filePath(QStringLiteral("launch files/pupil 01 launch.txt"));
        testsupport::writeFile(launchFile, "S001");
        server.setVersion("1.0.0.0-new");
        server.setProgram(newProgram);
    }

    QString path(const char *name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }

    void writeIni(const QByteArray &extra = QByteArray())
    {
        testsupport::writeFile(path("maruclass.ini"),
                               "[CONFIG]\r\nUPDATE=" + Base64::encode(server.url("/version").toLatin1())
                                   + "\r\nEXE=" + Base64::encode(server.url("/maruclass").toLatin1()) + "\r\n" + extra);
    }

    // Runs the updater to its end; the main program it starts writes "launched.txt".
    void runUpdater()
    {
        QProcess updater;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        updater.setProcessEnvironment(env);
        updater.start(path("Geulmaru_Update"), {launchFile});
        ASSERT_TRUE(updater.waitForFinished(20000)) << updater.readAllStandardError().toStdString();
        EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(updater.exitCode(), 0);
    }

    // What the started main program received, once it has written it.
    QByteArray launched(int waitMs) const
    {
        const QDeadlineTimer deadline(waitMs);
        while (!QFile::exists(path("launched.txt")) && !deadline.hasExpired())
            QThread::msleep(20);
        return QFile::exists(path("launched.txt")) ? testsupport::readFile(path("launched.txt")) : QByteArray();
    }

    QTemporaryDir tmp;
    QString folder;
    QString launchFile;
    UpdateServer server;
    const QByteArray oldProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_OLD));
    const QByteArray newProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_NEW));
};

TEST_F(UpdaterProgram, ReplacesTheOldProgramAndStartsTheNewOneWithTheLaunchFile)
{
    const TestKey key("ED25519");
    writeIni("UPDATEKEY=" + Base64::encode(key.publicPem()) + "\r\n");
    server.setSignature(key.sign(newProgram));

    runUpdater();
    EXPECT_EQ(testsupport::readFile(path("maruclass")), newProgram);
    EXPECT_EQ(testsupport::readFile(path("maruclass.bak")), oldProgram);
    EXPECT_EQ(launched(5000), "1\n" + QFile::encodeName(launchFile) + "\n");
}

TEST_F(UpdaterProgram, ARefusedDownloadLeavesTheOldProgramAndStartsIt)
{
    // A transfer cut off without a length under today's settings (no key), and a file signed
    // by a stranger under a key: either way the intact program is what the pupil gets.
    const TestKey key("ED25519");
    const TestKey stranger("ED25519");
    struct Case {
        const char *name;
        QByteArray iniExtra;
        UpdateServer::Program way;
    };
    const Case cases[] = {
        {"cut off without a length, no key", QByteArray(), UpdateServer::Program::CutWithoutLength},
        {"signed by another key", "UPDATEKEY=" + Base64::encode(key.publicPem()) + "\r\n", UpdateServer::Program::Whole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("launched.txt"));
        writeIni(c.iniExtra);
        server.setProgram(newProgram, c.way);
        server.setSignature(stranger.sign(newProgram));

        runUpdater();
        EXPECT_TRUE(testsupport::readFile(path("maruclass")) == oldProgram);
        EXPECT_FALSE(QFile::exists(path("maruclass.bak")));
        EXPECT_EQ(launched(5000), "1\n" + QFile::encodeName(launchFile) + "\n");
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.removeAll(QStringLiteral("launched.txt"));
        EXPECT_EQ(files.size(), 3) << files.join(' ').toStdString(); // updater, program, INI
    }
}
