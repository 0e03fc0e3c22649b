/*
 * Tests Drafts, which keeps one file per DraftIdentity in a drafts folder, and DraftLock, which
 * marks a draft as held by one running copy of the program. The Drafts tests start with a write
 * and read round trip. They then feed reads with damaged, foreign, non-regular and linked entries,
 * expecting MaruError or DraftsFolderError, with moveAside keeping a refused file under a new name
 * instead of deleting it. Modes are checked through stat. The lock tests write a lock file by
 * hand, naming a process id, an application name and this host, and set its modification time.
 * They then see what tryLock returns.
 */
#include "records/Drafts.h"

#include "TestSupport.h"
#include "platform/MaruError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DraftsTest : public ::testing::Test {
protected:
    // The folder sits two levels down in the temporary folder and does not exist yet, so the first
    // write or prepareFolder has to make it.
    DraftsTest() : drafts(dir.filePath(QStringLiteral("data/drafts"))) {}

    static Draft sample()
    {
        Draft d;
        d.identity = {DraftKind::Correction, QStringLiteral("20260001"), QStringLiteral("T100"),
                      QStringLiteral("http://127.0.0.1:8080/answers/20260001.xml")};
        d.written = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
        // Packet bytes of every kind: line breaks, a zero byte, code page 949 text.
        d.packet = QByteArray("<?xml version=\"1.0\"?>\r\n<DATAPACKET>\n\0\xb0\xa1</DATAPACKET>", 40);
        d.title = QStringLiteral("『어린 왕자』를 읽고");
        d.reportPoint = QStringLiteral("87");
        return d;
    }

    // Keeps only the permission bits; −1 when stat fails.
    static int modeOf(const QString &path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    }

    // What reading the sample's draft raises, or "" when it reads.
    QString readError(const DraftIdentity &identity)
    {
        try {
            // The returned draft is ignored; only whether reading raises, and with what message,
            // matters.
            drafts.read(identity);
        } catch (const MaruError &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir dir;
    Drafts drafts;
};

} // namespace

TEST_F(DraftsTest, WrittenDraftReadsBackAsItWas)
{
    const Draft d = sample();
    // With no file yet, read returns an empty optional rather than raising.
    EXPECT_FALSE(drafts.read(d.identity)) << "no draft yet";
    drafts.write(d);
    const std::optional<Draft> back = drafts.read(d.identity);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identity, d.identity);
    EXPECT_EQ(back->packet, d.packet);
    EXPECT_EQ(back->title, d.title);
    EXPECT_EQ(back->reportPoint, d.reportPoint);
    EXPECT_EQ(back->written, d.written);

    // A second write replaces the first; no temporary file stays behind.
    Draft later = d;
    later.packet = "other";
    // An invalid time is not stored as is: write stamps the draft with the time of writing, as the
    // next check shows.
    later.written = QDateTime();
    drafts.write(later);
    EXPECT_EQ(drafts.read(d.identity)->packet, QByteArray("other"));
    EXPECT_TRUE(drafts.read(d.identity)->written.isValid()) << "stamped with the time of writing";
    // The folder holds exactly the file named by identity.fileName(), so the replacement left no
    // temporary file.
    EXPECT_EQ(QDir(drafts.folder()).entryList(QDir::Files), QStringList{d.identity.fileName()});
}

TEST_F(DraftsTest, OnlyTheOwnerCanReadTheDraftAndTheFolderItMakes)
{
    drafts.write(sample());
    // Write makes the folder owner-only (0700) and the draft owner-only (0600).
    EXPECT_EQ(modeOf(drafts.folder()), 0700);
    EXPECT_EQ(modeOf(drafts.pathOf(sample().identity)), 0600);
}

TEST_F(DraftsTest, AFolderThatWasThereKeepsItsMode)
{
    // Not made by the program: its mode is the user's business.
    ASSERT_TRUE(QDir().mkpath(drafts.folder()));
    // The folder is given 0755 before any write, so keeping it shows write changes only folders it
    // makes itself.
    ASSERT_EQ(::chmod(QFile::encodeName(drafts.folder()).constData(), 0755), 0);
    drafts.write(sample());
    EXPECT_EQ(modeOf(drafts.folder()), 0755);
    EXPECT_EQ(modeOf(drafts.pathOf(sample().identity)), 0600)
        << "the draft itself is owner-only all the same";
}

TEST_F(DraftsTest, EachAnswerAndCorrectionHasItsOwnFile)
{
    const DraftIdentity base = sample().identity;
    struct Case {
        const char *what;
        DraftIdentity identity;
    };
    // Each case changes one part of the identity, and each must give a file name different from
    // base.
    const Case cases[] = {
        {"kind", {DraftKind::Answer, base.studentNo, base.teacherNo, base.answerUrl}},
        {"pupil", {base.kind, QStringLiteral("20260002"), base.teacherNo, base.answerUrl}},
        {"teacher", {base.kind, base.studentNo, QStringLiteral("T101"), base.answerUrl}},
        {"answer address", {base.kind, base.studentNo, base.teacherNo, base.answerUrl + QStringLiteral("?v=2")}},
        // The parts are kept apart: moving a character from one to the next is another draft.
        {"parts shifted", {base.kind, base.studentNo + QStringLiteral("T"), QStringLiteral("100"), base.answerUrl}},
    };
    EXPECT_EQ(base.fileName(), sample().identity.fileName()) << "the same identity, the same file";
    EXPECT_TRUE(base.fileName().endsWith(QStringLiteral(".draft")));
    for (const Case &c : cases)
        EXPECT_NE(c.identity.fileName(), base.fileName()) << c.what;
}

TEST_F(DraftsTest, DamagedFilesAreRefusedWithAClearMessage)
{
    const Draft d = sample();
    drafts.write(d);
    const QString path = drafts.pathOf(d.identity);
    const QByteArray good = testsupport::readFile(path);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    // Changes the third byte from the end, inside the packet, since the cut cases place the packet
    // after the header.
    flipped[flipped.size() - 3] = 'X';
    QByteArray badHeader = good;
    // Putting "::" after the kind key breaks the header's JSON syntax while keeping every other
    // byte.
    badHeader.replace("\"kind\"", "\"kind\"::");
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"not a draft", QByteArray("<?xml version=\"1.0\"?><DATAPACKET/>")},
        {"cut in the header", good.left(30)},
        {"cut in the packet", good.left(good.size() - 5)},
        {"a byte of the packet changed", flipped},
        {"header not JSON", badHeader},
        {"bytes added", good + "more"},
    };
    for (const Case &c : cases) {
        testsupport::writeFile(path, c.bytes);
        const QString error = readError(d.identity);
        // Every damaged case must give a message containing both fragments, so a user sees the
        // same explanation whatever the damage.
        EXPECT_TRUE(error.contains(QStringLiteral("손상"))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("첨삭"))) << c.what << ": " << error.toStdString();
    }
}

TEST_F(DraftsTest, ADraftOfAnotherAnswerIsNotTaken)
{
    Draft other = sample();
    other.identity.kind = DraftKind::Answer;
    other.identity.teacherNo.clear();
    other.identity.studentNo = QStringLiteral("20269999");
    drafts.write(other);
    // The other pupil's file put in place of this one's.
    const DraftIdentity mine{DraftKind::Answer, QStringLiteral("20260001"), QString(), other.identity.answerUrl};
    ASSERT_TRUE(QFile::copy(drafts.pathOf(other.identity), drafts.pathOf(mine)));
    const QString error = readError(mine);
    EXPECT_EQ(error, QStringLiteral("저장하지 않은 답안 파일이 지금 연 답안의 것이 아닙니다."));
}

TEST_F(DraftsTest, RemoveAndMoveAside)
{
    const Draft d = sample();
    // With nothing on disk, remove returns false and moveAside returns an empty path.
    EXPECT_FALSE(drafts.remove(d.identity));
    EXPECT_EQ(drafts.moveAside(d.identity), QString()) << "nothing to move";

    drafts.write(d);
    const QByteArray bytes = testsupport::readFile(drafts.pathOf(d.identity));
    const QString first = drafts.moveAside(d.identity);
    EXPECT_FALSE(QFileInfo::exists(drafts.pathOf(d.identity)));
    // The new name is the draft's path plus ".rejected-" and a suffix, and the bytes move
    // unchanged.
    EXPECT_TRUE(first.startsWith(drafts.pathOf(d.identity) + QStringLiteral(".rejected-"))) << first.toStdString();
    EXPECT_EQ(testsupport::readFile(first), bytes) << "kept as it was";

    // Moved aside twice at once: neither is lost.
    drafts.write(d);
    // Two more move-asides in quick succession must get names distinct from each other and from
    // the first, with all three files still there.
    const QString second = drafts.moveAside(d.identity);
    drafts.write(d);
    const QString third = drafts.moveAside(d.identity);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_TRUE(QFileInfo::exists(first) && QFileInfo::exists(second) && QFileInfo::exists(third));
    EXPECT_FALSE(drafts.read(d.identity)) << "a moved draft is not offered again";

    drafts.write(d);
    EXPECT_TRUE(drafts.remove(d.identity));
    EXPECT_FALSE(drafts.read(d.identity));
}

TEST_F(DraftsTest, AFolderThatCannotBeMadeRaises)
{
    // A regular file where the parent folder should be makes creating blocked/drafts fail.
    testsupport::writeFile(dir.filePath(QStringLiteral("blocked")), "a file where the folder should be");
    const Drafts blocked(dir.filePath(QStringLiteral("blocked/drafts")));
    EXPECT_THROW(blocked.write(sample()), MaruError);
    // An empty folder path is refused the same way.
    EXPECT_THROW(Drafts(QString()).write(sample()), MaruError);
}

TEST_F(DraftsTest, ALinkedDraftsFolderIsRefusedAndLeftAsItIs)
{
    // A shared folder that others may read, and the drafts folder a link to it.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(drafts.folder()).absolutePath()));
    // The drafts folder is now a symbolic link to a world-writable folder that already holds a
    // valid draft.
    ASSERT_TRUE(QFile::link(shared, drafts.folder()));
    const Draft d = sample();
    // A draft someone put there.
    testsupport::writeFile(QDir(shared).filePath(d.identity.fileName()), Drafts::encode(d));

    // Every operation raises DraftsFolderError except remove, which returns false.
    EXPECT_THROW(drafts.prepareFolder(), DraftsFolderError);
    EXPECT_THROW(drafts.write(d), DraftsFolderError);
    EXPECT_THROW(drafts.read(d.identity), DraftsFolderError);
    EXPECT_THROW(drafts.moveAside(d.identity), DraftsFolderError);
    EXPECT_FALSE(drafts.remove(d.identity));
    // The message is inspected here; if write did not raise, the EXPECT_THROW above has already
    // reported it.
    try {
        drafts.write(d);
    } catch (const DraftsFolderError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("링크"))) << e.message().toStdString();
    }
    EXPECT_EQ(modeOf(shared), 0777) << "the linked folder's mode is not the program's to change";
    EXPECT_EQ(QDir(shared).entryList(QDir::Files), QStringList{d.identity.fileName()})
        << "nothing added or removed";
}

TEST_F(DraftsTest, OnlyRegularFilesAreReadAndNothingWaits)
{
    const Draft d = sample();
    // The folder is made first, so each case can put a non-regular entry at the draft's own path.
    ASSERT_NO_THROW(drafts.prepareFolder());
    const QString path = drafts.pathOf(d.identity);
    const QByteArray where = QFile::encodeName(path);
    struct Case {
        const char *what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(where.constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"a link to a draft",
            [&] {
                const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.draft"));
                testsupport::writeFile(elsewhere, Drafts::encode(d));
                ASSERT_TRUE(QFile::link(elsewhere, path));
            }},
        {"a link that leads nowhere",
            [&] { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), path)); }},
    };
    for (const Case &c : cases) {
        c.make();
        // A read that waits on the FIFO is let go by a writer that opens it, so that the test
        // can fail instead of hanging.
        auto reading = std::async(std::launch::async, [&] { return readError(d.identity); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the read waits";
            // Opening a FIFO for writing without blocking releases a reader waiting in open; with
            // no reader it simply fails, and the negative descriptor is ignored.
            const int fd = ::open(where.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        // After the ready check or the release above, get returns instead of waiting.
        const QString error = reading.get();
        EXPECT_TRUE(error.contains(QStringLiteral("일반 파일이 아닙니다")))
            << c.what << ": " << error.toStdString();

        // Set aside like any damaged draft, never deleted.
        const QString aside = drafts.moveAside(d.identity);
        EXPECT_FALSE(aside.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.what;
        EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink()) << c.what;
    }
}

// On a real full file system the draft written before stays whole, and the message says why.
TEST_F(DraftsTest, AFullDiskKeepsThePreviousDraft)
{
    // The small file system is mounted on the drafts folder itself, so filling it leaves no room
    // for a new draft.
    testsupport::SmallDisk disk(drafts.folder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    const Draft d = sample();
    drafts.write(d);
    const QByteArray before = testsupport::readFile(drafts.pathOf(d.identity));
    disk.fill();

    Draft longer = d;
    // The longer packet makes sure the new draft needs more space than the old one.
    longer.packet += "a few more letters";
    const QString error = [&] {
        try {
            drafts.write(longer);
        } catch (const MaruError &e) {
            return e.message();
        }
        return QString();
    }();
    EXPECT_TRUE(error.startsWith(QStringLiteral("첨삭을 임시 저장하지 못했습니다. 저장 공간이 부족합니다.")))
        << error.toStdString();
    // The file on disk is byte for byte the one written before the disk was filled.
    EXPECT_EQ(testsupport::readFile(drafts.pathOf(d.identity)), before);
    EXPECT_EQ(drafts.read(d.identity)->packet, d.packet);
}

// A stand-in for another copy of the program: a lock of the form QLockFile writes, naming a
// process (a real one, or one that is gone).
class DraftLockTest : public ::testing::Test {
protected:
    QString lockPath() const { return dir.filePath(QStringLiteral("answer.draft.lock")); }
    // Writes three newline-ended lines (process id, application name, this machine's host name),
    // then sets the modification time to changed, which defaults to now.
    void writeLock(qint64 pid, const QString &app, const QDateTime &changed = QDateTime::currentDateTimeUtc())
    {
        testsupport::writeFile(lockPath(),
            QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
                + '\n');
        QFile file(lockPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
};

TEST_F(DraftLockTest, ARunningCopyHoldsItAndAGoneOneDoesNot)
{
    // A live sleep process gives a real process id and application name for a lock to name.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char *what;
        qint64 pid;
        QString app;
        QDateTime changed;
        DraftLock::Result result;
    };
    // Held elsewhere needs a live process with the named application and a lock newer than
    // kStaleMs. A refresh kRefreshMs ago still counts. A wrong name, or a lock a minute past
    // kStaleMs, is taken over.
    const Case cases[] = {
        {"a running copy", other.processId(), QStringLiteral("sleep"), now, DraftLock::Result::HeldElsewhere},
        {"a running copy that refreshes its lock", other.processId(), QStringLiteral("sleep"),
            now.addMSecs(-DraftLock::kRefreshMs), DraftLock::Result::HeldElsewhere},
        // Its number taken by another program after a crash.
        {"a number another program has now", other.processId(), QStringLiteral("maruclass"), now,
            DraftLock::Result::Held},
        {"a lock nobody refreshed for long", other.processId(), QStringLiteral("sleep"),
            now.addMSecs(-DraftLock::kStaleMs - 60000), DraftLock::Result::Held},
    };
    for (const Case &c : cases) {
        writeLock(c.pid, c.app, c.changed);
        // Each case builds a new lock after rewriting the file, and a lock that is held releases
        // it when it goes at the end of the iteration.
        DraftLock lock(lockPath());
        EXPECT_EQ(lock.tryLock(), c.result) << c.what;
    }

    // The copy ends (a crash, kill -9): its lock is taken over at once.
    writeLock(other.processId(), QStringLiteral("sleep"));
    other.kill();
    // Waiting for the end makes sure the named process is gone before tryLock looks.
    ASSERT_TRUE(other.waitForFinished());
    DraftLock lock(lockPath());
    EXPECT_EQ(lock.tryLock(), DraftLock::Result::Held);
    EXPECT_TRUE(lock.isLocked());
}

TEST_F(DraftLockTest, TheHolderKeepsItFreshAndLetsItGo)
{
    {
        DraftLock lock(lockPath());
        ASSERT_EQ(lock.tryLock(), DraftLock::Result::Held);
        QFile file(lockPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The modification time is set back an hour, so refresh must bring it within the last 60
        // seconds.
        ASSERT_TRUE(file.setFileTime(
            QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        lock.refresh();
        EXPECT_LT(QFileInfo(lockPath()).lastModified().secsTo(QDateTime::currentDateTime()), 60);
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath())) << "released when it goes";
}

// After a crash on a full disk the dead copy's lock cannot be cleared away (that takes a guard
// file): it must not keep the answer locked all the same.
TEST_F(DraftLockTest, ADeadCopysLockHoldsNothingOnAFullDisk)
{
    testsupport::SmallDisk disk(dir.path(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    QProcess gone;
    // A process that exits at once gives the id of a finished process to name in the lock.
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    writeLock(pid, QStringLiteral("true"));
    // The disk is filled after the lock is written, so nothing more can be created beside it.
    disk.fill();
    DraftLock lock(lockPath());
    // The dead copy's lock is not reported as held elsewhere; tryLock reports NotPossible.
    EXPECT_EQ(lock.tryLock(), DraftLock::Result::NotPossible);
}
