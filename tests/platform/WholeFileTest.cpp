/*
 * Tests replacing a whole file through a temporary file in the same folder, both as one call with
 * all the bytes (writeWholeFile) and as a stream (WholeFileWriter: open, write, then commit, or
 * finish and release). Each test checks that the target keeps its old contents until the new ones
 * are complete. It also checks that modes are either asked for or carried over, and that no
 * temporary file remains in the folder. Errors arrive as MaruError, and the tests match their
 * messages by fragment.
 */
#include "platform/WholeFile.h"

#include "TestSupport.h"
#include "platform/MaruError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Returns only the permission bits, or −1 when stat fails, so a missing file never matches an
// expected mode such as 0600.
int modeOf(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// The message a call raises, or "" when it returns.
template <typename F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const MaruError &e) {
        // Only MaruError is caught; any other exception leaves the test as an error of its own.
        return e.message();
    }
    return QString();
}

class WholeFileTest : public ::testing::Test {
protected:
    // Each test gets its own fixture, so its temporary folder starts empty and files() sees only
    // what that test made.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The folder's files, so a test sees that no temporary file stayed behind.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(WholeFileTest, WritesANewFileAndReplacesAnOldOne)
{
    const QString file = path("out.bin");
    // The explicit length of 8 keeps the leading zero byte, where a plain C string would end; the
    // CR LF pair checks that no line endings are translated.
    const QByteArray first("\0first\r\n", 8);
    writeWholeFile(file, first);
    EXPECT_EQ(testsupport::readFile(file), first);

    writeWholeFile(file, "second, longer than the first");
    EXPECT_EQ(testsupport::readFile(file), QByteArray("second, longer than the first"));
    // Replacing a longer file with nothing must truncate it, not leave the old 29 bytes.
    writeWholeFile(file, "");
    EXPECT_EQ(QFileInfo(file).size(), 0) << "an empty file when empty is what is written";
    // files() also lists hidden entries, so a dot-named temporary file left behind would break
    // this equality.
    EXPECT_EQ(files(), QStringList{QStringLiteral("out.bin")});
}

TEST_F(WholeFileTest, PermissionsAskedForOrKeptFromTheOldFile)
{
    const QString asked = path("asked");
    // ReadOwner | WriteOwner is asked for here, and it shows up on disk as 0600.
    writeWholeFile(asked, "x", {.permissions = QFile::ReadOwner | QFile::WriteOwner});
    EXPECT_EQ(modeOf(asked), 0600);

    // Without a wish, the file it replaces keeps its mode.
    const QString kept = path("kept");
    testsupport::writeFile(kept, "old");
    // The mode is set outside the writer, so 0640 can only come back if the replacement copies it
    // from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    writeWholeFile(kept, "new");
    EXPECT_EQ(modeOf(kept), 0640);
}

TEST_F(WholeFileTest, StreamedBytesReplaceTheFileOnlyAtCommit)
{
    const QString file = path("program");
    testsupport::writeFile(file, "old program");
    {
        // An expectedSize of 6 matches "new" + "" + "bie"; the empty write adds nothing to
        // written().
        WholeFileWriter out(file, {.permissions = {}, .expectedSize = 6});
        out.open();
        out.write("new");
        out.write("");
        out.write("bie");
        EXPECT_EQ(out.written(), 6);
        EXPECT_EQ(testsupport::readFile(file), QByteArray("old program")) << "untouched before commit";
        // The bytes already sit in the temporary file before commit, while the target still holds
        // the old text.
        EXPECT_EQ(testsupport::readFile(out.temporaryPath()), QByteArray("newbie"));
        // Commit happens inside the block, so the writer's destruction at the closing brace must
        // keep the committed file.
        out.commit();
    }
    EXPECT_EQ(testsupport::readFile(file), QByteArray("newbie"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("program")});
}

TEST_F(WholeFileTest, AFailedOrAbandonedWriteLeavesTheOldFile)
{
    struct Case {
        const char *what;
        std::function<void(WholeFileWriter &)> steps;
        const char *message; // part of the error; nullptr: no error (abandoned)
    };
    const Case cases[] = {
        {"fewer bytes than announced",
            [](WholeFileWriter &out) {
                out.open();
                out.write("cut");
                // Only 3 of the 10 announced bytes were written, so commit refuses.
                out.commit();
            },
            "크기가 맞지 않습니다"},
        {"more bytes than announced",
            [](WholeFileWriter &out) {
                out.open();
                // 23 bytes against 10 announced: an overrun is refused at commit as well.
                out.write("far more than ten bytes");
                out.commit();
            },
            "크기가 맞지 않습니다"},
        {"abandoned before commit",
            [](WholeFileWriter &out) {
                out.open();
                // There is no commit: the writer is destroyed at the end of the lambda, and that
                // alone must leave the target untouched and remove the temporary file.
                out.write("0123456789");
            },
            nullptr},
        {"written after it failed",
            [](WholeFileWriter &out) {
                out.open();
                out.write("0123");
                try {
                    out.commit();
                } catch (const MaruError &) {
                }
                // After the failed commit, the writer is no longer open, so this write raises a
                // different message from the size one.
                out.write("456789");
            },
            "열려 있지 않습니다"},
    };
    for (const Case &c : cases) {
        const QString file = path("kept.txt");
        testsupport::writeFile(file, "the old text");
        // The writer lives inside the lambda, so it is destroyed before the checks below whether
        // or not a step raised.
        const QString error = errorOf([&] {
            WholeFileWriter out(file, {.permissions = {}, .expectedSize = 10});
            c.steps(out);
        });
        if (c.message)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.message)))
                << c.what << ": " << error.toStdString();
        else
            EXPECT_EQ(error, QString()) << c.what;
        EXPECT_EQ(testsupport::readFile(file), QByteArray("the old text")) << c.what;
        EXPECT_EQ(files(), QStringList{QStringLiteral("kept.txt")}) << c.what << ": no temporary file left";
    }
}

TEST_F(WholeFileTest, TheCallerCanMoveTheFinishedFileItself)
{
    const QString file = path("program");
    QString moved;
    {
        WholeFileWriter out(file);
        out.open();
        out.write("checked bytes");
        // finish completes the temporary file without touching the target. The caller then moves
        // it and calls release, and the target is never created.
        out.finish();
        moved = path("elsewhere");
        ASSERT_TRUE(QFile::rename(out.temporaryPath(), moved));
        out.release();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(testsupport::readFile(moved), QByteArray("checked bytes"));
}

TEST_F(WholeFileTest, AFolderThatIsNotThereRaises)
{
    // The missing subfolder is never made, so the temporary file cannot be opened.
    const QString error = errorOf([&] { writeWholeFile(path("missing/out.bin"), "x"); });
    EXPECT_TRUE(error.contains(QStringLiteral("파일을 쓰지 못했습니다"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("out.bin"))) << "names the file: " << error.toStdString();
}

// On a real full file system: the write that does not fit is refused, the old file stays
// whole, the space it needed is not taken by a left-over temporary file, and the message says
// the disk is full.
TEST_F(WholeFileTest, AFullDiskKeepsTheOldFile)
{
    // A 64 KiB file system mounted at disk/; when it cannot be mounted, the test is skipped rather
    // than failed.
    testsupport::SmallDisk disk(path("disk"), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    const QString file = path("disk/draft");
    const QByteArray old(3000, 'o');
    writeWholeFile(file, old);
    // Filling comes after the 3000-byte old file is written, so only the replacements meet the
    // full disk.
    disk.fill();

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        // Smaller than any buffer: the case where only the flush sees the error.
        {"a few letters", QByteArray("a few letters")},
        {"as much as the old file", QByteArray(3000, 'n')},
        {"more than the whole disk", QByteArray(200 * 1024, 'n')},
    };
    for (const Case &c : cases) {
        const QString error = errorOf([&] { writeWholeFile(file, c.bytes); });
        EXPECT_TRUE(error.contains(QStringLiteral("저장 공간이 부족합니다")))
            << c.what << ": " << error.toStdString();
        const QByteArray now = testsupport::readFile(file);
        // The comparison uses == and prints only the size and the first 20 bytes, so a failure
        // does not dump 3000 bytes.
        EXPECT_TRUE(now == old) << c.what << ": " << now.size() << " bytes, " << now.left(20).toStdString();
        // Only the draft and the filler entry may remain; a left-over temporary file would show up
        // here and hold space.
        EXPECT_EQ(QDir(path("disk")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("draft"), QStringLiteral("filler")}))
            << c.what;
    }

    // With room again, the next write goes through.
    disk.empty();
    // After emptying, the same path takes a write again, which shows that the failures left no
    // blocking state behind.
    writeWholeFile(file, "after");
    EXPECT_EQ(testsupport::readFile(file), QByteArray("after"));
}
