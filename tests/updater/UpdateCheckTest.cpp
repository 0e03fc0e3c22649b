/*
 * Drives UpdateCheck end to end against a local UpdateServer and a temporary folder that holds the
 * program, its backup and an INI file. Each test writes the INI with Base64-encoded addresses,
 * installs one of the fake programs and sets what the server answers. It then calls run(), which
 * reads UpdateSettings from the folder, runs the check with a launcher that only records its
 * calls, and keeps the check's detail text. Assertions look at the outcome, the bytes on disk, the
 * backup, the recorded launches, the dialogs captured by the RecordingDialogs member and the
 * server's request counters. Looping tests call reset() or clear state by hand so that one case's
 * launches, dialogs, backup or server replies do not carry into the next.
 */
#include "platform/Base64.h"
#include "platform/Dialogs.h"
#include "updater/FileVersion.h"
#include "net/HttpTransfer.h"
#include "TestKeys.h"
#include "TestSupport.h"
#include "updater/UpdateCheck.h"
#include "UpdateServer.h"

#include "platform/IniFile.h"
#include "platform/MaruError.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <filesystem>

#include <sys/stat.h>

namespace {

// One recorded call of the launcher, compared later against exe() and the launch path.
struct Launch {
    QString program;
    QStringList arguments;
};

// Launch argument whose folder name has a space and non-Latin characters, so tests show it reaches
// the launcher as one unchanged argument.
const QString kLaunchPath = QStringLiteral("/home/pupil/내 문서/launch file 01.txt");

} // namespace

// gtest builds a new fixture for every test, so each test starts with its own empty temporary
// folder, its own server thread and empty counters.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Path of a name inside the temporary folder, which run() hands to UpdateSettings::read as the
    // program's folder.
    QString file(const char *name) const { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    QString exe() const { return file("maruclass"); }
    QString backup() const { return file("maruclass.bak"); }

    // The default Ini{} writes both addresses and no key. key is copied into the file verbatim, so
    // tests can write an empty, blank or malformed UPDATEKEY as well as a valid one.
    struct Ini {
        bool update = true;
        bool program = true;
        std::optional<QByteArray> key; // the UPDATEKEY value as written (already Base64)
    };
    void writeIni(const Ini &ini)
    {
        // URL is always written, and UPDATE and EXE point at this test's server. Lines end in CRLF
        // here, while the refused-connection case writes bare LF, so both line endings go through
        // the INI reader.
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
        // The owner execute bit is set so the replacement test can check that the new file keeps
        // it.
        QFile::setPermissions(exe(), QFile::permissions(exe()) | QFileDevice::ExeOwner);
    }

    UpdateOutcome run(const QString &launchPath = kLaunchPath)
    {
        HttpTransfer http;
        UpdateCheck check(http, [this](const QString &program, const QStringList &arguments) {
            launches.append({program, arguments});
            // Returning launcherWorks lets a test make starting fail without a real process.
            return launcherWorks;
        });
        const UpdateOutcome outcome = check.run(UpdateSettings::read(tmp.path()), launchPath);
        // detail is copied before check goes out of scope, so assertions can print why an outcome
        // was chosen.
        detail = check.detail();
        return outcome;
    }

    // Files the update left in its folder besides the program, its backup and the INI.
    QStringList leftovers() const
    {
        // Hidden entries and folders are listed too, so a temporary download or staging folder
        // left behind makes the list non-empty.
        QStringList names = QDir(tmp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("maruclass"));
        names.removeAll(QStringLiteral("maruclass.bak"));
        names.removeAll(QStringLiteral("maruclass.ini"));
        return names;
    }

    // For failures that stop before launching: the old bytes remain, the launcher was never called
    // and no extra files exist.
    void expectOldProgramKeptAndNothingStarted()
    {
        EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
        EXPECT_TRUE(launches.isEmpty());
        EXPECT_EQ(leftovers(), QStringList());
    }

    // Which of the test's programs the bytes are, for readable failures.
    std::string which(const QByteArray &bytes) const
    {
        if (bytes == oldProgram)
            return "old program";
        if (bytes == newProgram)
            return "new program";
        if (bytes == bareProgram)
            return "program without version";
        // Anything else is named only by its size, so an empty download reads "0 other bytes".
        return std::to_string(bytes.size()) + " other bytes";
    }
    std::string installedNow() const { return which(testsupport::readFile(exe())); }

    // A refused download: the installed program stays as it was and is started as it is.
    void expectInstalledKeptAndStarted(const QByteArray &installed)
    {
        EXPECT_EQ(installedNow(), which(installed));
        // Every caller either ran reset() or has no backup from before, so a backup here would
        // show that replacement had begun.
        EXPECT_FALSE(QFile::exists(backup()));
        ASSERT_EQ(launches.size(), 1);
        EXPECT_EQ(launches[0].program, exe());
        EXPECT_EQ(launches[0].arguments, QStringList{kLaunchPath});
        EXPECT_EQ(leftovers(), QStringList());
    }

    // Per-case cleanup for loops. Signature and digest go back to absent, so both answer 404
    // unless the case sets them again. The version and program replies are left for each case to
    // set.
    void reset()
    {
        launches.clear();
        dialogs.shown.clear();
        QFile::remove(backup());
        server.setSignature(std::nullopt);
        server.setDigest(std::nullopt);
    }

    QTemporaryDir tmp;
    UpdateServer server;
    RecordingDialogs dialogs;
    QList<Launch> launches;
    // False makes the recording launcher report that starting failed.
    bool launcherWorks = true;
    QString detail;
    const QByteArray oldProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_OLD));
    const QByteArray newProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_NEW));
    const QByteArray bareProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_BARE));
    // Version carried inside the new fake program. Serving it as the version text is how the
    // replacing tests make an update due.
    const QString newVersion = FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_NEW));
};

TEST_F(UpdateCheckTest, ReplacesTheProgramWhenTheVersionsDifferKeepingTheOldOneAsBackup)
{
    writeIni({});
    install(oldProgram);
    // A stale backup is written first, to show that the update overwrites it with the program
    // being replaced.
    testsupport::writeFile(backup(), "an older backup");
    server.setVersion(newVersion.toLatin1());
    server.setProgram(newProgram);

    // detail is streamed so a failing outcome shows the check's own explanation.
    EXPECT_EQ(run(), UpdateOutcome::StartedUpdated) << detail.toStdString();
    EXPECT_EQ(testsupport::readFile(exe()), newProgram);
    EXPECT_EQ(testsupport::readFile(backup()), oldProgram);
    // The installed replacement must stay executable for its owner.
    EXPECT_TRUE(QFile::permissions(exe()) & QFileDevice::ExeOwner);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, exe());
    EXPECT_EQ(launches[0].arguments, QStringList{kLaunchPath});
    EXPECT_EQ(server.signatureRequests, 0); // no key configured and a length: today's server needs nothing more
    EXPECT_EQ(server.digestRequests, 0);
    // A successful update shows no dialog at all.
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
        // Each case starts from a clean slate. Program, backup and launches are removed, and
        // downloads are counted relative to the count before the case.
        QFile::remove(exe());
        QFile::remove(backup());
        launches.clear();
        const int downloadsBefore = server.programRequests;
        // installed stays empty for None, so the backup check below only compares against real
        // program bytes.
        const QByteArray installed = c.installed == Old ? oldProgram : c.installed == Bare ? bareProgram : QByteArray();
        if (c.installed != None)
            install(installed);
        writeIni({});
        server.setVersion(c.reply);
        server.setProgram(newProgram);

        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome, c.downloads ? UpdateOutcome::StartedUpdated : UpdateOutcome::StartedInstalled);
        EXPECT_EQ(server.programRequests - downloadsBefore, c.downloads ? 1 : 0);
        // The launcher runs once in every case, even when no program file exists.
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
    // Listening and then closing yields a local port with no listener, which the refused case
    // points UPDATE at.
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
        // The status is unused in the refused case, because the INI is then rewritten to point
        // UPDATE at the closed port, without URL and with LF line ends.
        server.setVersion("1.0.0.0", c.status);
        if (c.refused) {
            const QByteArray url = QStringLiteral("http://127.0.0.1:%1/version").arg(closedPort).toLatin1();
            testsupport::writeFile(file("maruclass.ini"), "[CONFIG]\nUPDATE=" + Base64::encode(url) + "\nEXE="
                                       + Base64::encode(server.url("/maruclass").toLatin1()) + "\n");
        }
        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome, UpdateOutcome::CheckFailed);
        // A failed check keeps the window open.
        EXPECT_FALSE(closesWindow(outcome));
        ASSERT_EQ(dialogs.errors().size(), 1);
        EXPECT_FALSE(dialogs.errors()[0].isEmpty());
        // In the refused case inMessage is empty and always contained, so only the non-empty
        // message above is checked there.
        EXPECT_TRUE(dialogs.errors()[0].contains(QString::fromLatin1(c.inMessage))) << dialogs.errors()[0].toStdString();
        // The counter is never reset, so zero here means no case in the loop asked for the
        // program.
        EXPECT_EQ(server.programRequests, 0);
        EXPECT_FALSE(QFile::exists(backup()));
        expectOldProgramKeptAndNothingStarted();
    }
}

TEST_F(UpdateCheckTest, OnlyADownloadShownToBeWholeReplacesTheProgram)
{
    // What shows that the bytes are the ones the server meant: nothing but the transfer's own
    // length (today's servers), a digest file beside the program, or a signature under the
    // configured key.
    enum Assurance { LengthOnly, Digest, Key, kAssurances };
    const char *assuranceNames[] = {"length only", "digest", "key"};
    const TestKey key("ED25519");
    using Way = UpdateServer::Program;
    struct Case {
        const char *name;
        QByteArray served;
        Way way;
        bool replaces[kAssurances];
    };
    QByteArray objectFile = newProgram;
    // Bytes 16-17 are the ELF e_type field, little-endian. Setting it to 1 makes the file a
    // relocatable object instead of an executable.
    objectFile[16] = 1; // ET_REL
    objectFile[17] = 0;
    QByteArray otherProcessor = newProgram;
    // Bytes 18-19 are e_machine. The file is otherwise whole, so rejecting it rests on the
    // architecture check even when a digest or signature matches.
    otherProcessor[18] = char(183); // EM_AARCH64
    otherProcessor[19] = 0;
    // Chunked and gzip transfers carry no length for the raw bytes, so only a digest or signature
    // can vouch for them. Every cut transfer, and every download with wrong content, is refused
    // under all three assurances.
    const Case cases[] = {
        {"whole with its length", newProgram, Way::Whole, {true, true, true}},
        {"cut off after announcing its length", newProgram, Way::CutWithLength, {false, false, false}},
        {"cut off without a length", newProgram, Way::CutWithoutLength, {false, false, false}},
        {"chunked, complete", newProgram, Way::ChunkedWhole, {false, true, true}},
        {"chunked, cut off", newProgram, Way::ChunkedCut, {false, false, false}},
        {"gzip, complete", newProgram, Way::Gzip, {false, true, true}},
        {"a program for another processor", otherProcessor, Way::Whole, {false, false, false}},
        {"an object file", objectFile, Way::Whole, {false, false, false}},
        {"server error", newProgram, Way::ErrorStatus, {false, false, false}},
        {"an error page with status 200", "<html><body>점검 중입니다</body></html>", Way::Whole, {false, false, false}},
        {"empty file", QByteArray(), Way::Whole, {false, false, false}},
    };
    for (const Case &c : cases) {
        for (int a = 0; a < kAssurances; ++a) {
            SCOPED_TRACE(std::string(c.name) + ", " + assuranceNames[a]);
            reset();
            install(oldProgram);
            // Only the Key assurance writes UPDATEKEY. The other two run with no key configured.
            writeIni({true, true, a == Key ? std::optional(Base64::encode(key.publicPem())) : std::nullopt});
            server.setVersion(newVersion.toLatin1());
            server.setProgram(c.served, c.way);
            // Digest and signature are made over exactly the served bytes, so refusals of the
            // object file, the foreign processor, the error page and the empty file come from
            // content checks, not from a mismatch.
            if (a == Digest)
                server.setDigest(UpdateServer::digestOf(c.served));
            if (a == Key)
                server.setSignature(key.sign(c.served));

            const UpdateOutcome outcome = run();
            // Both a replacement and a refused download end with the installed program started, so
            // the window closes either way.
            EXPECT_TRUE(closesWindow(outcome));
            EXPECT_TRUE(dialogs.shown.isEmpty());
            if (c.replaces[a]) {
                EXPECT_EQ(outcome, UpdateOutcome::StartedUpdated) << detail.toStdString();
                EXPECT_EQ(installedNow(), which(c.served));
                EXPECT_EQ(which(testsupport::readFile(backup())), "old program");
                EXPECT_EQ(launches.size(), 1);
                EXPECT_EQ(leftovers(), QStringList());
            } else {
                EXPECT_EQ(outcome, UpdateOutcome::DownloadRejected);
                EXPECT_FALSE(detail.isEmpty());
                expectInstalledKeptAndStarted(oldProgram);
            }
        }
    }
}

TEST_F(UpdateCheckTest, ADigestVouchesOnlyWhenItIsWellFormedAndMatches)
{
    // The lower-case hex form, which the cases reshape: with a file name, upper case, or cut to 63
    // digits.
    const QByteArray hex = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256).toHex();
    struct Case {
        const char *name;
        QByteArray digestFile;
        bool replaces;
    };
    const Case cases[] = {
        {"as sha256sum writes it", hex + "  maruclass\n", true},
        {"upper case, no file name", hex.toUpper(), true},
        {"digest of other bytes", UpdateServer::digestOf(oldProgram), false},
        {"one digit short", hex.left(63), false},
        {"not hex", QByteArray(64, 'z'), false},
        {"an error page with status 200", "<html>점검 중</html>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        install(oldProgram);
        writeIni({});
        server.setVersion(newVersion.toLatin1());
        // Chunked, so the transfer length cannot vouch by itself and the digest file alone
        // decides.
        server.setProgram(newProgram, UpdateServer::Program::ChunkedWhole);
        server.setDigest(c.digestFile);

        EXPECT_EQ(run(), c.replaces ? UpdateOutcome::StartedUpdated : UpdateOutcome::DownloadRejected)
            << detail.toStdString();
        EXPECT_EQ(installedNow(), c.replaces ? "new program" : "old program");
        EXPECT_EQ(launches.size(), 1);
    }
}

TEST_F(UpdateCheckTest, WithAKeyAnOlderSignedBuildCannotComeBack)
{
    // The version checked is the one inside the signed bytes: a server (or whoever stands in
    // its way) can announce any version text, but cannot change what the build carries.
    const TestKey key("ED25519");
    struct Case {
        const char *name;
        QByteArray installed;
        QByteArray offered;
        bool withKey;
        bool replaces;
    };
    const Case cases[] = {
        {"older signed build over a newer one", newProgram, oldProgram, true, false},
        {"newer signed build over an older one", oldProgram, newProgram, true, true},
        {"the same version again", newProgram, newProgram, true, true},
        {"installed program without a version", bareProgram, oldProgram, true, true},
        {"signed build without a version", newProgram, bareProgram, true, false},
        {"older build without a key: the server decides", newProgram, oldProgram, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        install(c.installed);
        writeIni({true, true, c.withKey ? std::optional(Base64::encode(key.publicPem())) : std::nullopt});
        // This text never equals any installed version, so a download always happens and the
        // decision rests on the version inside the signed bytes.
        server.setVersion("9.9.9.9"); // differs from every installed version
        server.setProgram(c.offered);
        // The signature is always valid for the offered bytes, so a refusal can only come from the
        // version comparison.
        server.setSignature(key.sign(c.offered));

        const UpdateOutcome outcome = run();
        if (c.replaces) {
            EXPECT_EQ(outcome, UpdateOutcome::StartedUpdated) << detail.toStdString();
            EXPECT_EQ(installedNow(), which(c.offered));
            EXPECT_EQ(launches.size(), 1);
        } else {
            EXPECT_EQ(outcome, UpdateOutcome::DownloadRejected);
            expectInstalledKeptAndStarted(c.installed);
        }
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(UpdateCheckTest, ARefusedDownloadWithNothingInstalledSaysWhyNothingStarts)
{
    writeIni({});
    server.setVersion(newVersion.toLatin1());
    // A transfer with no length and no chunks cannot be shown to be complete, so it is refused.
    server.setProgram(newProgram, UpdateServer::Program::CutWithoutLength);
    // With nothing installed, starting after the refusal fails, and the single error dialog must
    // give the refusal's reason.
    launcherWorks = false; // as for a program file that is not there

    EXPECT_EQ(run(), UpdateOutcome::StartFailed);
    ASSERT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.errors()[0].contains(QStringLiteral("끝까지 받았는지 확인할 수 없습니다")))
        << dialogs.errors()[0].toStdString();
    // A refused download never creates the program file.
    EXPECT_FALSE(QFile::exists(exe()));
}

TEST_F(UpdateCheckTest, WithAKeyConfiguredOnlyACorrectlySignedProgramReplacesTheOldOne)
{
    const TestKey key("ED25519");
    const TestKey stranger("ED25519");
    const QByteArray keyValue = Base64::encode(key.publicPem());
    // Replaces and Refuses end without dialogs. RefusesTellingWhy gives KeyUnusable and one error
    // dialog naming UPDATEKEY.
    enum class Then { Replaces, Refuses, RefusesTellingWhy };
    struct Case {
        const char *name;
        QByteArray iniKey;
        std::optional<QByteArray> signature;
        Then then;
    };
    const Case cases[] = {
        {"signed by the key", keyValue, key.sign(newProgram), Then::Replaces},
        {"signed by another key", keyValue, stranger.sign(newProgram), Then::Refuses},
        {"signature of other bytes", keyValue, key.sign(oldProgram), Then::Refuses},
        {"no signature on the server", keyValue, std::nullopt, Then::Refuses},
        {"empty signature", keyValue, QByteArray(), Then::Refuses},
        // A key entry that is there but cannot be used never turns the check off.
        {"empty key value", "", key.sign(newProgram), Then::RefusesTellingWhy},
        {"key value of blanks", "   ", key.sign(newProgram), Then::RefusesTellingWhy},
        {"key value not Base64", "!!not base64!!", key.sign(newProgram), Then::RefusesTellingWhy},
        {"key value not a key", Base64::encode("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
         key.sign(newProgram), Then::RefusesTellingWhy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        install(oldProgram);
        // iniKey is wrapped in an optional here, so even the empty string writes an "UPDATEKEY="
        // line: a key entry that is present but empty.
        writeIni({true, true, c.iniKey});
        server.setVersion(newVersion.toLatin1());
        server.setProgram(newProgram);
        // A nullopt signature makes the server answer 404 for the signature file.
        server.setSignature(c.signature);

        const UpdateOutcome outcome = run();
        switch (c.then) {
        case Then::Replaces:
            EXPECT_EQ(outcome, UpdateOutcome::StartedUpdated) << detail.toStdString();
            EXPECT_EQ(testsupport::readFile(exe()), newProgram);
            EXPECT_EQ(testsupport::readFile(backup()), oldProgram);
            EXPECT_EQ(launches.size(), 1);
            EXPECT_TRUE(dialogs.shown.isEmpty());
            break;
        case Then::Refuses:
            EXPECT_EQ(outcome, UpdateOutcome::DownloadRejected);
            expectInstalledKeptAndStarted(oldProgram);
            EXPECT_TRUE(dialogs.shown.isEmpty());
            break;
        case Then::RefusesTellingWhy:
            // An unusable key still starts the installed program and closes the window, after
            // telling the user why no update happened.
            EXPECT_EQ(outcome, UpdateOutcome::KeyUnusable);
            EXPECT_TRUE(closesWindow(outcome));
            expectInstalledKeptAndStarted(oldProgram);
            ASSERT_EQ(dialogs.errors().size(), 1);
            EXPECT_TRUE(dialogs.errors()[0].contains(QStringLiteral("UPDATEKEY"))) << dialogs.errors()[0].toStdString();
            EXPECT_TRUE(dialogs.errors()[0].contains(QStringLiteral("설치된 프로그램을 실행합니다")));
            break;
        }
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
    // Replacement stops before touching the program: the window stays open and nothing is started.
    EXPECT_EQ(outcome, UpdateOutcome::ReplaceFailed);
    EXPECT_FALSE(closesWindow(outcome));
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
    EXPECT_TRUE(launches.isEmpty());
    // The downloaded file must be removed again when the backup step fails.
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
    // leftovers() drops the name "maruclass" whether it is a file or a folder, so this only
    // catches other files left behind.
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateCheckTest, TheNewFileIsClosedBeforeItMovesAndAFailedMoveLeavesTheOldProgram)
{
    // Windows cannot move a file that is still open; here the move looks at this process's
    // open files at the moment it is asked to move.
    const auto descriptorsOn = [](const QString &path) {
        // By the file itself (device and inode): a descriptor may name it otherwise.
        struct stat file {};
        // Returns -1 when the path cannot be stat'd, so a missing source never counts as zero open
        // descriptors.
        if (::stat(QFile::encodeName(path).constData(), &file) != 0)
            return -1;
        int count = 0;
        std::error_code error;
        // stat follows each /proc/self/fd link to the file it names, so descriptors are matched by
        // device and inode rather than by path text.
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            struct stat open {};
            if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
                ++count;
        }
        return count;
    };
    enum class Mover { Real, FailsLeavingTheOldFile, FailsAfterRemovingTheOldFile };
    struct Case {
        const char *name;
        Mover mover;
    };
    const Case cases[] = {
        {"move succeeds", Mover::Real},
        {"move fails", Mover::FailsLeavingTheOldFile},
        {"move fails half-way, the program gone", Mover::FailsAfterRemovingTheOldFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        install(oldProgram);
        // Stays -1 if the mover is never called, which fails the check that it equals 0.
        int openWhenMoved = -1;
        QString movedFrom;
        // Records the source and the descriptors open on it at the moment of the move, then moves
        // for real or fails as the case says.
        const FileMover mover = [&](const QString &from, const QString &to, QString &error) {
            movedFrom = from;
            openWhenMoved = descriptorsOn(from);
            switch (c.mover) {
            case Mover::Real:
                return moveFileOver(from, to, error);
            case Mover::FailsAfterRemovingTheOldFile:
                // Removing the destination before failing means replaceProgram must put the old
                // program back from its backup for "old program" to be installed afterwards.
                QFile::remove(to);
                [[fallthrough]];
            case Mover::FailsLeavingTheOldFile:
                error = QStringLiteral("sharing violation");
                return false;
            }
            return false;
        };
        bool failed = false;
        try {
            // Calls replaceProgram directly with bytes already in hand, so only the staging,
            // backup and move steps run.
            replaceProgram(UpdateSettings::read(tmp.path()), newProgram, mover);
        } catch (const MaruError &e) {
            failed = true;
            EXPECT_TRUE(e.message().contains(QStringLiteral("sharing violation")));
        }
        EXPECT_EQ(openWhenMoved, 0) << "the new file is still open when it is moved";
        // The staged file must sit in the program's own folder, so the move never crosses disks.
        EXPECT_EQ(QFileInfo(movedFrom).absolutePath(), tmp.path()) << "beside the program, on the same disk";
        EXPECT_EQ(failed, c.mover != Mover::Real);
        EXPECT_EQ(installedNow(), c.mover == Mover::Real ? "new program" : "old program");
        // The backup holds the old program in every case, so it is made before the move is tried.
        EXPECT_EQ(which(testsupport::readFile(backup())), "old program");
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(UpdateCheckTest, WithoutUpdateAddressesTheInstalledProgramStartsUnasked)
{
    // Each INI lacks UPDATE, EXE or both, and every one must start the installed program without
    // contacting the server.
    for (const Ini ini : {Ini{false, true, {}}, Ini{true, false, {}}, Ini{false, false, {}}}) {
        launches.clear();
        install(oldProgram);
        writeIni(ini);
        EXPECT_EQ(run(), UpdateOutcome::StartedInstalled);
        EXPECT_EQ(launches.size(), 1);
    }
    // Zero across all three INIs: no version was even asked for.
    EXPECT_EQ(server.versionRequests, 0);
    EXPECT_EQ(server.programRequests, 0);
    EXPECT_EQ(testsupport::readFile(exe()), oldProgram);
}

TEST_F(UpdateCheckTest, AProgramThisUserCannotReplaceIsLeftToTheAdministratorAndStarted)
{
    writeIni({});
    // The INI is loaded once and paired with other folders through fromIni, so only the program's
    // location differs between cases.
    const IniFile ini = IniFile::load(file("maruclass.ini"));
    server.setVersion("9.9.9.9\r\n");
    server.setProgram(newProgram);
    const struct {
        const char *what;
        QString dir;
        const char *says;
    } cases[] = {
        // The package's files belong to the package manager, whoever runs the updater (root too).
        {"a package below /usr", QStringLiteral("/usr/lib/maruclass"), "시스템 패키지"},
        {"a folder it cannot write to", file("없는 폴더"), "쓸 수 없어"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // The dir is either under /usr or a folder that does not exist, and both must be judged
        // not replaceable before any download.
        const UpdateSettings settings = UpdateSettings::fromIni(c.dir, ini);
        HttpTransfer http;
        UpdateCheck check(http, [this](const QString &program, const QStringList &arguments) {
            launches.append({program, arguments});
            return true;
        });
        const UpdateOutcome outcome = check.run(settings, kLaunchPath);
        EXPECT_EQ(outcome, UpdateOutcome::NotReplaceable) << check.detail().toStdString();
        EXPECT_TRUE(closesWindow(outcome));
        // Reported as one notice, not an error, since the installed program still starts.
        ASSERT_EQ(dialogs.notices().size(), 1);
        const QString notice = dialogs.notices()[0];
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.says))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("새 버전(9.9.9.9)은 컴퓨터 관리자가 설치해야 합니다"))) << notice.toStdString();
        EXPECT_TRUE(dialogs.errors().isEmpty());
        ASSERT_EQ(launches.size(), 1);
        EXPECT_EQ(launches[0].program, settings.exePath);
        EXPECT_EQ(launches[0].arguments, QStringList{kLaunchPath});
    }
    // Not replaceable is decided before downloading, so the program is never fetched.
    EXPECT_EQ(server.programRequests, 0);
}

TEST_F(UpdateCheckTest, AProgramInstalledForOneUserUpdatesWithTheConfigurationOfItsPrefix)
{
    // cmake --install --prefix ~/.local: the programs in lib/maruclass, the configuration in
    // etc/maruclass; the user owns both.
    const QString programs = file("local/lib/maruclass");
    writeIni({});
    // The INI goes under etc/maruclass of the same prefix, not beside the programs.
    testsupport::writeFile(file("local/etc/maruclass/maruclass.ini"), testsupport::readFile(file("maruclass.ini")));
    testsupport::writeFile(QDir(programs).filePath(QStringLiteral("maruclass")), oldProgram);
    server.setVersion(newVersion.toLatin1());
    server.setProgram(newProgram);

    // Settings are read from the programs folder, yet must pick up the INI under the prefix's etc
    // folder, as updateUrl shows.
    const UpdateSettings settings = UpdateSettings::read(programs);
    EXPECT_EQ(settings.updateUrl, server.url("/version"));
    EXPECT_TRUE(settings.whyNotReplaceable().isEmpty()) << settings.whyNotReplaceable().toStdString();
    HttpTransfer http;
    UpdateCheck check(http, [this](const QString &program, const QStringList &arguments) {
        launches.append({program, arguments});
        return true;
    });
    EXPECT_EQ(check.run(settings, kLaunchPath), UpdateOutcome::StartedUpdated) << check.detail().toStdString();
    EXPECT_EQ(testsupport::readFile(settings.exePath), newProgram);
    EXPECT_EQ(testsupport::readFile(settings.backupPath()), oldProgram);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateCheckTest, StartingPassesTheLaunchPathAsOneArgumentAndReportsAFailure)
{
    writeIni({});
    install(oldProgram);
    // This equals the old program's version, so no download happens and only starting is tested.
    server.setVersion("0.9.8.70000");

    // An empty launch path must still be passed as one empty argument.
    EXPECT_EQ(run(QString()), UpdateOutcome::StartedInstalled);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList{QString()}); // an empty argument, not none

    // With starting made to fail, the outcome is StartFailed and exactly one error dialog is
    // shown.
    launcherWorks = false;
    EXPECT_EQ(run(), UpdateOutcome::StartFailed);
    EXPECT_EQ(dialogs.errors().size(), 1);
}
