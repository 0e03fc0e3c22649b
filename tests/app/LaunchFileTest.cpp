/*
 * gtest table tests for reading launch files. The tests cover how raw bytes are normalised and
 * split into fields, which mode code is recognised, CP949 decoding, and how copyLaunchFields fills
 * AnswerLaunch and TeacherLaunch by mode. Launch::read is tested on a missing file, an over-long
 * file, a short file and a folder, checking its state, mode, refusal and field errors.
 */
#include "records/LaunchFile.h"
#include "platform/MaruError.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <optional>

namespace {
QByteArray b(const char *s) { return QByteArray(s); }
// The byte 0x03 separates the fields of a launch file.
QByteArray etx() { return QByteArray(1, '\x03'); }
} // namespace

TEST(LaunchFile, ReadingAndSplitting)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QList<QByteArray> fields;
    };
    const QByteArray E = etx();
    // Together these cases show that only the last field is trimmed, a lone CR or LF becomes CR
    // LF, a zero byte ends the text, and an empty file gives one empty field.
    const Case cases[] = {
        {"plain", b("S001") + E + "a" + E + "b", {"S001", "a", "b"}},
        {"last field trimmed", b("S001") + E + "a" + E + " b \t\r\n", {"S001", "a", "b"}},
        {"inner fields keep blanks", b("S001") + E + " a \t" + E + "b", {"S001", " a \t", "b"}},
        {"lone LF inside a field", b("S001") + E + "x\ny" + E + "z", {"S001", "x\r\ny", "z"}},
        {"lone CR inside a field", b("S001") + E + "x\ry" + E + "z", {"S001", "x\r\ny", "z"}},
        {"CR LF kept", b("S001") + E + "x\r\ny" + E + "z", {"S001", "x\r\ny", "z"}},
        {"trailing break before a separator", b("S001\n") + E + "z", {"S001\r\n", "z"}},
        {"zero byte ends the text", b("S001") + E + "ab" + QByteArray(1, '\0') + "cd" + E + "x", {"S001", "ab"}},
        {"empty file", QByteArray(), {""}},
        {"spaces-only last field", b("S001") + E + "   ", {"S001", ""}},
        {"no separator", b("hello\n"), {"hello"}},
        {"empty fields", E + E, {"", "", ""}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LaunchFile::splitFields(LaunchFile::normalise(c.bytes)), c.fields) << c.what;
    }
}

TEST(LaunchFile, NormalisedTextEndsWithOneLineBreak)
{
    // normalise ends non-empty text with exactly one CR LF, leaves empty text empty, and a leading
    // zero byte empties the text.
    EXPECT_EQ(LaunchFile::normalise("a"), QByteArray("a\r\n"));
    EXPECT_EQ(LaunchFile::normalise("a\n"), QByteArray("a\r\n"));
    EXPECT_EQ(LaunchFile::normalise("a\r"), QByteArray("a\r\n"));
    EXPECT_EQ(LaunchFile::normalise(""), QByteArray(""));
    EXPECT_EQ(LaunchFile::normalise(QByteArray("\0a", 2)), QByteArray(""));
}

TEST(LaunchFile, ModeCodes)
{
    struct Case {
        QByteArray bytes;
        LaunchMode mode;
    };
    const QByteArray E = etx();
    // Only an exact upper-case four-character code counts: lower case, a BOM, a leading space or a
    // fifth character all give None, while "C001" needs no separator after it.
    const Case cases[] = {
        {b("S001") + E + "x", LaunchMode::Answer},
        {b("T001") + E + "x", LaunchMode::Correction},
        {b("C001"), LaunchMode::Review},
        {b("s001") + E + "x", LaunchMode::None},
        {b("\xEF\xBB\xBFS001") + E + "x", LaunchMode::None},
        {b(" S001") + E + "x", LaunchMode::None},
        {b("S0011") + E + "x", LaunchMode::None},
        {QByteArray(), LaunchMode::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(launchModeOf(LaunchFile::fieldsFromBytes(c.bytes)), c.mode) << c.bytes.toStdString();
}

TEST(LaunchFile, FieldsDecodedAsCodePage949)
{
    // The two bytes "\x8c\x63" decode to a character outside the KS X 1001 set, which shows that
    // the decoding is full CP949.
    const QByteArray bytes = b("S001") + etx() + QByteArray("\xb0\xa1\x8c\x63"); // 가똠
    EXPECT_EQ(LaunchFile::fieldsFromBytes(bytes).value(1), QStringLiteral("가똠"));
}

TEST(LaunchFields, CopiedByModeWithOptionalTail)
{
    QStringList s001 = {"S001", "1001", "pw", "1", "KEY", "http://a", "0", "제목", "1", "0"};
    AnswerLaunch v;
    copyLaunchFields(s001, v);
    EXPECT_EQ(v.FStudentNo, QStringLiteral("1001"));
    EXPECT_TRUE(v.FLoadSaved);
    EXPECT_FALSE(v.FEditable) << "only \"1\" makes the answer editable";
    EXPECT_TRUE(v.FFixSheet);
    EXPECT_TRUE(v.FGridSheet) << "\"0\" chooses the manuscript grid";
    EXPECT_TRUE(v.FDiscussionUrl.isEmpty());
    // With this field set to "2" the manuscript grid is off, and the optional eleventh field
    // supplies the discussion address.
    s001[9] = QStringLiteral("2");
    s001 << "http://discuss";
    copyLaunchFields(s001, v);
    EXPECT_FALSE(v.FGridSheet);
    EXPECT_EQ(v.FDiscussionUrl, QStringLiteral("http://discuss"));

    const QStringList c001 = {"C001", "T9", "pw", "0", "KEY", "http://answer", "http://corr", "제목", "85"};
    TeacherLaunch r;
    r.FEditable = false;
    // Review mode sets FEditable even though the field holds "0" and it was preset to false.
    copyLaunchFields(LaunchMode::Review, c001, r);
    EXPECT_EQ(r.FAnswerUrl, QStringLiteral("http://answer"));
    EXPECT_EQ(r.FCorrectionUrl, QStringLiteral("http://corr"));
    EXPECT_EQ(r.FReportPoint, QStringLiteral("85"));
    EXPECT_TRUE(r.FEditable) << "review mode is always editable in name";
    EXPECT_FALSE(r.FLoadCorrection);
    EXPECT_TRUE(r.FStudentNo.isEmpty());
    EXPECT_TRUE(r.FScoreSheet.isEmpty());

    const QStringList t001 = {"T001", "T9", "pw", "1", "KEY", "1001", "http://answer", "", "Y", "제목", "90", "", "Y"};
    TeacherLaunch t;
    copyLaunchFields(LaunchMode::Correction, t001, t);
    EXPECT_EQ(t.FStudentNo, QStringLiteral("1001"));
    EXPECT_TRUE(t.FLoadCorrection);
    EXPECT_FALSE(t.FEditable) << "\"Y\" is not the editable flag's \"1\"";
    EXPECT_EQ(t.FScoreSheet, QStringLiteral("Y"));
}

TEST(LaunchFields, MissingRequiredIndexStopsAtThatIndex)
{
    AnswerLaunch v;
    // With only five fields, the copy throws, yet FLectureKey from field 4 is already set.
    const QStringList shortList = {"S001", "1001", "pw", "1", "KEY"};
    EXPECT_THROW(copyLaunchFields(shortList, v), MaruError);
    EXPECT_EQ(v.FLectureKey, QStringLiteral("KEY")) << "fields before the missing index are kept";
    EXPECT_TRUE(v.FAnswerUrl.isEmpty());

    TeacherLaunch t;
    // A correction launch with ten fields throws, and the title is still kept.
    EXPECT_THROW(copyLaunchFields(LaunchMode::Correction, {"T001", "T9", "pw", "1", "KEY", "1001", "http://a",
                                                           "", "1", "제목"}, t), MaruError);
    EXPECT_EQ(t.FTitle, QStringLiteral("제목"));
}

// The one reader of launch files: what it makes of each file, never raising, and reading no
// further than a launch file can be long.
TEST(LaunchReader, ReadsParsesOrRefusesOnce)
{
    QTemporaryDir dir;
    const QByteArray E = etx();
    // A complete answer launch of ten fields, whose title is given as CP949 bytes.
    const QByteArray s001 = b("S001") + E + "1001" + E + "pw" + E + "1" + E + "KEY" + E + "http://a" + E + "1"
        + E + "\xc1\xa6\xb8\xf1" + E + "0" + E + "0"; // the title 제목
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes; // nothing: no file at all
        Launch::State state;
        LaunchMode mode;
        bool fieldsComplete;
    };
    const Case cases[] = {
        {"an answer launch", s001, Launch::State::Read, LaunchMode::Answer, true},
        {"no such file", std::nullopt, Launch::State::Missing, LaunchMode::None, true},
        {"an empty file", QByteArray(), Launch::State::Read, LaunchMode::None, true},
        {"as long as a launch file may be", s001 + QByteArray(Launch::kMaxBytes - s001.size(), ' '),
         Launch::State::Read, LaunchMode::Answer, true},
        {"one byte longer", s001 + QByteArray(Launch::kMaxBytes - s001.size() + 1, ' '),
         Launch::State::Refused, LaunchMode::None, true},
        {"a correction launch short of fields", b("T001") + E + "T9" + E + "pw", Launch::State::Read,
         LaunchMode::Correction, false},
    };
    // The files are named launch1 to launch6 in case order; launch1 and launch6 are read again
    // below.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("launch%1.maru").arg(++n));
        if (c.bytes)
            testsupport::writeFile(path, *c.bytes);
        const Launch launch = Launch::read(path);
        EXPECT_EQ(launch.path, path);
        EXPECT_EQ(launch.state, c.state);
        EXPECT_EQ(launch.mode, c.mode);
        EXPECT_EQ(launch.fieldError.isEmpty(), c.fieldsComplete);
        // Only the Refused state comes with a refusal text.
        EXPECT_EQ(launch.refusal.isEmpty(), c.state != Launch::State::Refused);
        if (c.fieldsComplete)
            EXPECT_NO_THROW(launch.requireFields());
        else
            EXPECT_THROW(launch.requireFields(), MaruError);
    }
    const Launch answer = Launch::read(dir.filePath(QStringLiteral("launch1.maru")));
    EXPECT_EQ(answer.answer.FTitle, QStringLiteral("제목"));
    EXPECT_TRUE(answer.answer.FLoadSaved);
    const Launch shortOne = Launch::read(dir.filePath(QStringLiteral("launch6.maru")));
    EXPECT_EQ(shortOne.teacher.FPassword, QStringLiteral("pw"))
        << "the values before the missing field are kept";
    // A folder path gives Missing, the same as no file.
    EXPECT_EQ(Launch::read(dir.path()).state, Launch::State::Missing) << "a folder is no launch file";
}
