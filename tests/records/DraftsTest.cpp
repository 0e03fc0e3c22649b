#include "records/Drafts.h"

#include "TestSupport.h"
#include "platform/MaruError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class DraftsTest : public ::testing::Test {
protected:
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
    later.written = QDateTime();
    drafts.write(later);
    EXPECT_EQ(drafts.read(d.identity)->packet, QByteArray("other"));
    EXPECT_TRUE(drafts.read(d.identity)->written.isValid()) << "stamped with the time of writing";
    EXPECT_EQ(QDir(drafts.folder()).entryList(QDir::Files), QStringList{d.identity.fileName()});
}

TEST_F(DraftsTest, OnlyTheOwnerCanReadTheDraftAndItsFolder)
{
    // A folder that was there before with wider rights is narrowed too.
    ASSERT_TRUE(QDir().mkpath(drafts.folder()));
    ASSERT_TRUE(QFile::setPermissions(drafts.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                           | QFileDevice::ReadOther | QFileDevice::ExeOther));
    drafts.write(sample());
    EXPECT_EQ(modeOf(drafts.folder()), 0700);
    EXPECT_EQ(modeOf(drafts.pathOf(sample().identity)), 0600);
}

TEST_F(DraftsTest, EachAnswerAndCorrectionHasItsOwnFile)
{
    const DraftIdentity base = sample().identity;
    struct Case {
        const char *what;
        DraftIdentity identity;
    };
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
    flipped[flipped.size() - 3] = 'X';
    QByteArray badHeader = good;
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
    EXPECT_FALSE(drafts.remove(d.identity));
    EXPECT_EQ(drafts.moveAside(d.identity), QString()) << "nothing to move";

    drafts.write(d);
    const QByteArray bytes = testsupport::readFile(drafts.pathOf(d.identity));
    const QString first = drafts.moveAside(d.identity);
    EXPECT_FALSE(QFileInfo::exists(drafts.pathOf(d.identity)));
    EXPECT_TRUE(first.startsWith(drafts.pathOf(d.identity) + QStringLiteral(".rejected-"))) << first.toStdString();
    EXPECT_EQ(testsupport::readFile(first), bytes) << "kept as it was";

    // Moved aside twice at once: neither is lost.
    drafts.write(d);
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
    testsupport::writeFile(dir.filePath(QStringLiteral("blocked")), "a file where the folder should be");
    const Drafts blocked(dir.filePath(QStringLiteral("blocked/drafts")));
    EXPECT_THROW(blocked.write(sample()), MaruError);
    EXPECT_THROW(Drafts(QString()).write(sample()), MaruError);
}
