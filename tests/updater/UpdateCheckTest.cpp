#include "platform/Base64.h"
#include "platform/Dialogs.h"
#include "updater/FileVersion.h"
#include "net/HttpTransfer.h"
#include "TestKeys.h"
#include "TestSupport.h"
#include "updater/UpdateCheck.h"
#include "UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

const QString kLaunchPath = QStringLiteral("/home/pupil/내 문서/launch file 01.txt");

} // namespace

class UpdateCheckTest : public ::testing::Test {
protected:
    QString file(const char *name) const { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    QString exe() const { return file("maruclass"); }
    QString backup() const { return file("maruclass.bak"); }

    struct Ini {
        bool update = true;
        bool program = true;
        std::optional<QByteArray> key; // the UPDATEKEY value as written (already Base64)
    };
    void writeIni(const Ini &ini)
    {
        QByteArray text = "[CONFIG]\r\nURL=" + Base64::encode("http://course.example") + "\r\n";
        if (ini.update)
            text += "UPDATE=" + Base64::encode(server.url("/version").toLatin1()) + "\r\n";
        if (ini.program)
            text += "EXE=" + Base64::encode(server.url("/maruclass").toLatin1()) + "\r\n";
        if (ini.key)
            text += "UPDATEKEY=" + *ini.key + "\r\n";
        testsupport::writeFile(file("maruclass.ini"), text);
    }
    void install(const QByteArray &program)
    {
        testsupport::writeFile(exe(), program);
        QFile::setPermissions(exe(), QFile::permissions(exe()) | QFileDevice::ExeOwner);
    }

    UpdateOutcome run(const QString &launchPath = kLaunchPath)
    {
        HttpTransfer http;
        UpdateCheck check(http, [this](const QString &program, const QStringList &arguments) {
            launches.append({program, arguments});
            return launcherWorks;
        });
        const UpdateOutcome outcome = check.run(UpdateSettings::read(tmp.path()), launchPath);
        detail = check.detail();
        return outcome;
    }

    // Files the update left in its folder besides the program, its backup and the INI.
    QStringList leftovers() const
    {
        QStringList names = QDir(tmp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("maruclass"));
        names.removeAll(QStringLiteral("maruclass.bak"));
        names.removeAll(QStringLiteral("maruclass.ini"));
        return names;
    }

    void expectOldProgramKeptAndNothingStarted()
    {
        EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
        EXPECT_TRUE(launches.isEmpty());
        EXPECT_EQ(leftovers(), QStringList());
    }

    QTemporaryDir tmp;
    UpdateServer server;
    RecordingDialogs dialogs;
    QList<Launch> launches;
    bool launcherWorks = true;
    QString detail;
    const QByteArray oldProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_OLD));
    const QByteArray newProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_NEW));
    const QByteArray bareProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_BARE));
    const QString newVersion = FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_NEW));
};

TEST_F(UpdateCheckTest, ReplacesTheProgramWhenTheVersionsDifferKeepingTheOldOneAsBackup)
{
    writeIni({});
    install(oldProgram);
    testsupport::writeFile(backup(), "an older backup");
    server.setVersion(newVersion.toLatin1());
    server.setProgram(newProgram);

    EXPECT_EQ(run(), UpdateOutcome::StartedUpdated) << detail.toStdString();
    EXPECT_EQ(testsupport::readFile(exe()), newProgram);
    EXPECT_EQ(testsupport::readFile(backup()), oldProgram);
    EXPECT_TRUE(QFile::permissions(exe()) & QFileDevice::ExeOwner);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, exe());
    EXPECT_EQ(launches[0].arguments, QStringList{kLaunchPath});
    EXPECT_EQ(server.signatureRequests, 0); // no key configured: today's server needs none
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateCheckTest, TheVersionTextDecidesExactly)
{
    enum Installed { Old, Bare, None };
    struct Case {
        Installed installed;
        QByteArray reply;
        bool downloads;
    };
    const Case cases[] = {
        {Old, "0.9.8.70000", false},
        {Old, "0.9.8.70000\n", true},   // a trailing line break never matches
        {Old, "0.9.8.70000\r\n", true},
        {Old, " 0.9.8.70000", true},
        {Old, "0.9.8.7", true},
        {Bare, "", false},              // no version on either side
        {Bare, "1.0.0.0", true},
        {None, "", false},
        {None, "1.0.0.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString() + " installed " + std::to_string(int(c.installed)));
        QFile::remove(exe());
        QFile::remove(backup());
        launches.clear();
        const int downloadsBefore = server.programRequests;
        const QByteArray installed = c.installed == Old ? oldProgram : c.installed == Bare ? bareProgram : QByteArray();
        if (c.installed != None)
            install(installed);
        writeIni({});
        server.setVersion(c.reply);
        server.setProgram(newProgram);

        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome, c.downloads ? UpdateOutcome::StartedUpdated : UpdateOutcome::StartedInstalled);
        EXPECT_EQ(server.programRequests - downloadsBefore, c.downloads ? 1 : 0);
        EXPECT_EQ(launches.size(), 1);
        if (c.downloads)
            EXPECT_EQ(testsupport::readFile(exe()), newProgram);
        else if (c.installed != None)
            EXPECT_EQ(testsupport::readFile(exe()), installed);
        // A backup exists only of a program that was there and replaced.
        EXPECT_EQ(QFile::exists(backup()), c.downloads && c.installed != None);
        if (QFile::exists(backup()))
            EXPECT_EQ(testsupport::readFile(backup()), installed);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateCheckTest, AFailedVersionRequestShowsTheErrorAndTouchesNothing)
{
    install(oldProgram);
    server.setProgram(newProgram);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case {
        const char *name;
        int status;
        bool refused;
        const char *inMessage;
    };
    const Case cases[] = {
        {"not found", 404, false, "404"},
        {"server error", 500, false, "500"},
        {"connection refused", 200, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        writeIni({});
        server.setVersion("1.0.0.0", c.status);
        if (c.refused) {
            const QByteArray url = QStringLiteral("http://127.0.0.1:%1/version").arg(closedPort).toLatin1();
            testsupport::writeFile(file("maruclass.ini"), "[CONFIG]\nUPDATE=" + Base64::encode(url) + "\nEXE="
                                       + Base64::encode(server.url("/maruclass").toLatin1()) + "\n");
        }
        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome, UpdateOutcome::CheckFailed);
        EXPECT_FALSE(closesWindow(outcome));
        ASSERT_EQ(dialogs.errors().size(), 1);
        EXPECT_FALSE(dialogs.errors()[0].isEmpty());
        EXPECT_TRUE(dialogs.errors()[0].contains(QString::fromLatin1(c.inMessage))) << dialogs.errors()[0].toStdString();
        EXPECT_EQ(server.programRequests, 0);
        EXPECT_FALSE(QFile::exists(backup()));
        expectOldProgramKeptAndNothingStarted();
    }
}

TEST_F(UpdateCheckTest, ARefusedDownloadKeepsTheOldProgramAndStartsNothing)
{
    struct Case {
        const char *name;
        QByteArray served;
        UpdateServer::Program how;
    };
    const Case cases[] = {
        {"download breaks off", newProgram, UpdateServer::Program::BreaksOff},
        {"server error", newProgram, UpdateServer::Program::ErrorStatus},
        {"an error page with status 200", "<html><body>점검 중입니다</body></html>", UpdateServer::Program::Whole},
        {"empty file", QByteArray(), UpdateServer::Program::Whole},
        {"object file of this platform", [this] {
             QByteArray b = newProgram;
             b[16] = 1; // ET_REL
             b[17] = 0;
             return b;
         }(), UpdateServer::Program::Whole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni({});
        install(oldProgram);
        server.setVersion(newVersion.toLatin1());
        server.setProgram(c.served, c.how);

        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome, UpdateOutcome::DownloadRejected) << detail.toStdString();
        EXPECT_TRUE(closesWindow(outcome));
        EXPECT_FALSE(detail.isEmpty());
        EXPECT_TRUE(dialogs.shown.isEmpty()); // the updater closes without a message
        EXPECT_FALSE(QFile::exists(backup()));
        expectOldProgramKeptAndNothingStarted();
    }
}

TEST_F(UpdateCheckTest, WithAKeyConfiguredOnlyACorrectlySignedProgramReplacesTheOldOne)
{
    const TestKey key("ED25519");
    const TestKey stranger("ED25519");
    const QByteArray keyValue = Base64::encode(key.publicPem());
    struct Case {
        const char *name;
        QByteArray iniKey;
        std::optional<QByteArray> signature;
        bool replaces;
    };
    const Case cases[] = {
        {"signed by the key", keyValue, key.sign(newProgram), true},
        {"signed by another key", keyValue, stranger.sign(newProgram), false},
        {"signature of other bytes", keyValue, key.sign(oldProgram), false},
        {"no signature on the server", keyValue, std::nullopt, false},
        {"empty signature", keyValue, QByteArray(), false},
        {"key value not Base64", "!!not base64!!", key.sign(newProgram), false},
        {"key value not a key", Base64::encode("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
         key.sign(newProgram), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launches.clear();
        install(oldProgram);
        QFile::remove(backup());
        writeIni({true, true, c.iniKey});
        server.setVersion(newVersion.toLatin1());
        server.setProgram(newProgram);
        server.setSignature(c.signature);

        const UpdateOutcome outcome = run();
        if (c.replaces) {
            EXPECT_EQ(outcome, UpdateOutcome::StartedUpdated) << detail.toStdString();
            EXPECT_EQ(testsupport::readFile(exe()), newProgram);
            EXPECT_EQ(testsupport::readFile(backup()), oldProgram);
            EXPECT_EQ(launches.size(), 1);
        } else {
            EXPECT_EQ(outcome, UpdateOutcome::DownloadRejected);
            EXPECT_FALSE(QFile::exists(backup()));
            expectOldProgramKeptAndNothingStarted();
        }
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(UpdateCheckTest, ABackupThatCannotBeWrittenStopsTheReplacement)
{
    writeIni({});
    install(oldProgram);
    // "maruclass.bak" is a folder with something in it: it can be neither removed nor written.
    testsupport::writeFile(QDir(backup()).filePath(QStringLiteral("keep")), "x");
    server.setVersion(newVersion.toLatin1());
    server.setProgram(newProgram);

    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome, UpdateOutcome::ReplaceFailed);
    EXPECT_FALSE(closesWindow(outcome));
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
    EXPECT_TRUE(launches.isEmpty());
    QStringList rest = leftovers();
    EXPECT_EQ(rest, QStringList());
}

TEST_F(UpdateCheckTest, AProgramFileThatCannotBeReplacedIsReported)
{
    writeIni({});
    // The program's place is taken by a folder: the new file cannot be moved there.
    testsupport::writeFile(QDir(exe()).filePath(QStringLiteral("keep")), "x");
    server.setVersion(newVersion.toLatin1());
    server.setProgram(newProgram);

    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome, UpdateOutcome::ReplaceFailed);
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateCheckTest, WithoutUpdateAddressesTheInstalledProgramStartsUnasked)
{
    for (const Ini ini : {Ini{false, true, {}}, Ini{true, false, {}}, Ini{false, false, {}}}) {
        launches.clear();
        install(oldProgram);
        writeIni(ini);
        EXPECT_EQ(run(), UpdateOutcome::StartedInstalled);
        EXPECT_EQ(launches.size(), 1);
    }
    EXPECT_EQ(server.versionRequests, 0);
    EXPECT_EQ(server.programRequests, 0);
    EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
}

TEST_F(UpdateCheckTest, StartingPassesTheLaunchPathAsOneArgumentAndReportsAFailure)
{
    writeIni({});
    install(oldProgram);
    server.setVersion("0.9.8.70000");

    EXPECT_EQ(run(QString()), UpdateOutcome::StartedInstalled);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList{QString()}); // an empty argument, not none

    launcherWorks = false;
    EXPECT_EQ(run(), UpdateOutcome::StartFailed);
    EXPECT_EQ(dialogs.errors().size(), 1);
}
