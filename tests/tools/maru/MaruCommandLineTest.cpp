/*
 * Runs the maru program as a child process and checks only what a user sees: its exit code,
 * standard output and standard error. Each test starts from four input files that SetUp writes
 * into a fresh temporary directory: a demo answer packet, a correction packet, a text file that is
 * no packet, and a truncated answer. The tests run tables of argument lists through run() and
 * check each result. Help and version must exit 0 on standard output; usage errors exit 2 and
 * failures exit 1, with a Korean message. The output format must follow the suffix of --out.
 */
#include "DemoData.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// maru as a user runs it: exit code, standard output and standard error.
class MaruCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answer and correction here are the real inputs that the good cases render and print;
        // the error cases reuse them to reach deeper checks.
        testsupport::writeFile(answer, DemoData::gridAnswer(DemoData::kGridPupil));
        testsupport::writeFile(correction, DemoData::gridCorrection());
        testsupport::writeFile(notAPacket, "print('hello')\n");
        // The broken packet keeps only the first half of the answer's bytes, so a 1000-byte packet
        // becomes 500 bytes, and maru must fail to read it.
        const QByteArray whole = DemoData::gridAnswer(DemoData::kGridPupil);
        testsupport::writeFile(broken, whole.left(whole.size() / 2));
    }

    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Result run(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // maru needs no window system of its own
        // Passing the adjusted environment makes every run see the same settings, whatever the
        // test runner's session has.
        const testsupport::ProgramRun p = testsupport::runProgram(QStringLiteral(MARU_EXE), args, env);
        // Both streams are decoded as UTF-8 so the Korean messages compare equal to the QString
        // literals in the cases.
        return {p.exitCode, QString::fromUtf8(p.out), QString::fromUtf8(p.err)};
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    // These paths are built with path(), which needs dir; they work only because dir is declared,
    // and so constructed, before them.
    const QString answer = path("answer.xml");
    const QString correction = path("correction.xml");
    const QString notAPacket = path("notes.py");
    const QString broken = path("broken.xml");
};

// True when any character lies in the Unicode Hangul syllables block, U+AC00 to U+D7A3.
bool hasHangul(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

TEST_F(MaruCommandLine, HelpAndVersionGoToStandardOutput)
{
    const struct {
        QStringList args;
        const char *begins; // the output's first line
        // An empty string here always passes, since every string contains the empty string; the
        // --version case checks only its first line.
        const char *holds; // and somewhere in it
    } cases[] = {
        {{"--help"}, "사용법: maru 명령", "maru marks --out"},
        {{"-h"}, "사용법: maru 명령", "maru packet dump FILE"},
        {{"help"}, "사용법: maru 명령", "maru print ANSWER.xml --correction"},
        {{"help", "render"}, "사용법:", "maru render ANSWER.xml --page N"},
        {{"render", "--help"}, "사용법:", "maru render ANSWER.xml --page N"},
        {{"print", "answer.xml", "--out", "x.pdf", "--help"}, "사용법:", "--point P"},
        {{"marks", "-h"}, "사용법:", "교정부호"},
        {{"--version"}, "maru " MARU_PROJECT_VERSION, ""},
    };
    for (const auto &c : cases) {
        // Tags any failure below with the argument list, since one test runs many cases.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.begins))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.holds))) << r.out.toStdString();
        // Help must not write anything to standard error, even though it exits through the same
        // paths as the error messages.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// A wrong command line exits with 2, a failure with 1; the message is Korean and names what
// is wrong, and no output file is left behind.
TEST_F(MaruCommandLine, UsageErrorsAndFailuresAreToldApart)
{
    const QString png = path("page.png");
    const QString pdf = path("out.pdf");
    const struct {
        const char *what;
        QStringList args;
        int exitCode;
        QString says;
    } cases[] = {
        {"no verb", {}, 2, QStringLiteral("명령이 없습니다")},
        {"unknown verb", {"frob"}, 2, QStringLiteral("알 수 없는 명령입니다: frob")},
        {"help on an unknown verb", {"help", "frob"}, 2, QStringLiteral("알 수 없는 명령입니다: frob")},
        {"packet without a form", {"packet"}, 2, QStringLiteral("dump 또는 roundtrip")},
        {"packet dump without a file", {"packet", "dump"}, 2, QStringLiteral("파일 수")},
        {"page not a number", {"render", answer, "--page", "x", "--out", png}, 2,
            QStringLiteral("쪽 번호가 올바르지 않습니다: x")},
        {"no output", {"render", answer, "--page", "1"}, 2, QStringLiteral("--out")},
        {"option without its value", {"render", answer, "--out"}, 2,
            QStringLiteral("--out 다음에 값이 없습니다")},
        {"unknown option", {"render", answer, "--colour", "red", "--out", png}, 2,
            QStringLiteral("--colour")},
        {"picture of an unknown format", {"render", answer, "--page", "1", "--out", path("page.gif")}, 2,
            QStringLiteral("PNG, JPEG")},
        {"print to a picture", {"print", answer, "--out", png}, 2, QStringLiteral("PDF")},
        {"print without a suffix", {"print", answer, "--out", path("out")}, 2, QStringLiteral("PDF")},
        {"marks to a bitmap", {"marks", "--out", path("marks.bmp")}, 2, QStringLiteral("PNG, JPEG")},
        {"point without correction", {"print", answer, "--point", "80", "--out", pdf}, 2,
            QStringLiteral("--correction")},
        {"missing answer", {"render", path("none.xml"), "--page", "1", "--out", png}, 1,
            path("none.xml")},
        {"not a packet", {"print", notAPacket, "--out", pdf}, 1, notAPacket},
        {"broken packet", {"packet", "dump", broken}, 1, broken},
        {"page beyond the answer", {"render", answer, "--page", "9", "--out", png}, 1,
            QStringLiteral("9쪽")},
        {"a correction to render", {"render", correction, "--page", "1", "--out", png}, 1,
            correction + QStringLiteral("은(는) 첨삭 자료입니다. 여기에는 답안 자료가 와야 합니다.")},
        {"a correction to print", {"print", correction, "--out", pdf}, 1,
            correction + QStringLiteral("은(는) 첨삭 자료입니다")},
        {"an answer as the correction", {"print", answer, "--correction", answer, "--out", pdf}, 1,
            answer + QStringLiteral("은(는) 답안 자료입니다. 여기에는 첨삭 자료가 와야 합니다.")},
        {"the two swapped", {"print", correction, "--correction", answer, "--out", pdf}, 1,
            correction + QStringLiteral("은(는) 첨삭 자료입니다. 여기에는 답안 자료가 와야 합니다.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("maru: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // Only the first line of standard error is checked for Korean, so a later line may hold
        // anything.
        EXPECT_TRUE(hasHangul(r.err.section(QLatin1Char('\n'), 0, 0))) << r.err.toStdString();
        // Rules out an English usage text falling through where the Korean message should be.
        EXPECT_FALSE(r.err.contains(QLatin1String("usage"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // After all cases, the directory may hold only the four inputs from SetUp; any png, gif, pdf
    // or suffix-less file left by a failed run would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4)
        << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
}

TEST_F(MaruCommandLine, TheOutputFormatFollowsTheExtension)
{
    const struct {
        QStringList args;
        const char *file;
        QByteArray magic;
    } cases[] = {
        {{"render", answer, "--page", "1", "--out"}, "p.png", "\x89PNG"},
        {{"render", answer, "--page", "1", "--out"}, "p.jpg", "\xff\xd8\xff"},
        {{"render", answer, "--page", "2", "--out"}, "P.JPEG", "\xff\xd8\xff"},
        {{"marks", "--out"}, "marks.jpeg", "\xff\xd8\xff"},
        {{"marks", "--out"}, "marks.PNG", "\x89PNG"},
        {{"print", answer, "--out"}, "answer.PDF", "%PDF"},
        {{"print", answer, "--correction", correction, "--out"}, "correction.pdf", "%PDF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Every argument list ends in --out, so the output path is appended as its value.
        const Result r = run(c.args + QStringList {path(c.file)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The files must begin with the PNG, JPEG or PDF signature. Names such as P.JPEG,
        // marks.PNG and answer.PDF show that the suffix is matched without regard to case.
        EXPECT_TRUE(testsupport::readFile(path(c.file)).startsWith(c.magic));
    }
}

} // namespace
