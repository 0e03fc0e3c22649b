// The teacher's correction without a window: pages shown and left, any page's marks and
// comment, undo page by page, what is unsaved, and the packet a save sends and a draft keeps.
#include "DemoData.h"
#include "TestSupport.h"
#include "board/TDrawTool.h"
#include "platform/DataPacket.h"
#include "teacher/CorrectionSession.h"

#include <QStringList>

#include <vector>

namespace {

MarkRecord mark(TDrawTool tool, int left, int top, const char *text = "")
{
    MarkRecord m;
    m.Left = left;
    m.Top = top;
    m.Right = left + 40;
    m.Bottom = top + 30;
    m.FontSize = 10;
    m.FontName = QStringLiteral("굴림체");
    m.FontColor = 255;
    m.Strings = QString::fromUtf8(text);
    m.DrawTool = toOrdinal(tool);
    m.Key = left * 1000 + top;
    return m;
}

// A session on the seeded three-page manuscript answer, with a saved correction when given.
void open(CorrectionSession &session, const QByteArray &correction = {}, const QString &scoreSheet = {})
{
    CorrectionSession::Sources sources{[] { return DemoData::gridAnswer(DemoData::kGridPupil); }, {}};
    if (!correction.isEmpty())
        sources.correction = [&] { return correction; };
    session.open(sources, scoreSheet);
}

// Every page's marks and comment, the overall comment and the scores, as a reopened correction
// gives them back.
struct Whole {
    std::vector<PageRecords> pages;
    QString overall;
    ScoreValues scores;
};

Whole reopened(const QByteArray &packet)
{
    CorrectionSession again;
    open(again, packet);
    Whole w;
    for (int i = 0; i < again.pageCount(); ++i)
        w.pages.push_back(again.page(i));
    w.overall = again.overallComment();
    w.scores = again.scores().values();
    return w;
}

bool operator==(const PageRecords &a, const PageRecords &b)
{
    return a.marks == b.marks && a.comment == b.comment;
}

} // namespace

TEST(CorrectionSession, OpensWithItsPageListAndNoPageShown)
{
    CorrectionSession session;
    open(session);
    EXPECT_EQ(session.FMode, 1);
    EXPECT_EQ(session.FShownPage, -1);
    EXPECT_EQ(session.pageList(), (QStringList{"PAGE1", "PAGE2", "PAGE3"}));
    EXPECT_FALSE(session.FModified);
}

// The marks and the comment a page was left with come back when it is shown again, and any
// page can be read while another is shown, the page shown as it stands.
TEST(CorrectionSession, PagesKeepTheirMarksAndCommentsAcrossPageChanges)
{
    struct Visit {
        int page;
        QList<MarkRecord> marks; // set on the page when shown (nothing when empty)
        const char *comment;     // as its memo would hold it; nullptr leaves it
    };
    const QList<MarkRecord> one{mark(TDrawTool::dt16, 100, 100), mark(TDrawTool::dtNumber, 300, 200, "(1)")};
    const QList<MarkRecord> three{mark(TDrawTool::dt45, 50, 50)};
    const std::vector<Visit> visits{
        {0, one, "(1) 문단을 나누세요."},
        {2, three, "셋째 쪽\r\n\r\n"}, // a comment ending in an empty line keeps it
        {1, {}, nullptr},
        {0, {}, nullptr},
        {2, {}, nullptr},
        {1, {}, nullptr},
    };
    CorrectionSession session;
    open(session);
    for (const Visit &v : visits) {
        session.showPage(v.page);
        if (!v.marks.isEmpty())
            session.marksChanged(v.marks, QStringLiteral("표시 넣기"));
        if (v.comment)
            session.setShownComment(QString::fromUtf8(v.comment));
    }
    EXPECT_EQ(session.FShownPage, 1);
    EXPECT_EQ(session.page(0).marks, one);
    EXPECT_EQ(CorrectionSession::shownComment(session.page(0).comment),
              QStringLiteral("(1) 문단을 나누세요."));
    EXPECT_EQ(session.page(2).marks, three);
    EXPECT_EQ(CorrectionSession::memoForm(session.page(2).comment), QStringLiteral("셋째 쪽\r\n\r\n"));
    EXPECT_TRUE(session.page(1).marks.isEmpty());

    // The page shown is read as it stands, without being stored first.
    const QList<MarkRecord> two{mark(TDrawTool::dt11, 10, 20)};
    session.marksChanged(two, QStringLiteral("표시 넣기"));
    session.setShownComment(QStringLiteral("둘째"));
    EXPECT_EQ(session.page(1).marks, two);
    EXPECT_EQ(session.page(1).comment, QStringLiteral("둘째"));
}

// Each page has its own history; only the page shown moves, and its marks come back through
// onMarksShown. Back at the saved point nothing is unsaved; a comment or score edit stays.
TEST(CorrectionSession, UndoFollowsThePageShownAndModifiedFollowsTheSavedPoint)
{
    CorrectionSession session;
    open(session);
    QList<QList<MarkRecord>> shown;
    session.onMarksShown = [&](const QList<MarkRecord> &marks) { shown << marks; };
    const MarkRecord a = mark(TDrawTool::dt16, 60, 60), b = mark(TDrawTool::dt11, 110, 100),
                     c = mark(TDrawTool::dt45, 200, 200);
    using Marks = QList<MarkRecord>;
    struct Step {
        const char *action;
        Marks marks;   // the marks of the page shown afterwards
        bool modified; // unsaved afterwards
    };
    // One step a line:
    // clang-format off
    const std::vector<Step> script{
        {"add a", {a}, true},
        {"add b", {a, b}, true},
        {"undo", {a}, true},
        {"undo", {}, false},          // back at the state it opened in
        {"undo", {}, false},          // nothing more to undo
        {"redo", {a}, true},
        {"redo", {a, b}, true},
        {"page 3", {}, true},
        {"add c", {c}, true},
        {"page 1", {a, b}, true},     // page 1's history is still there
        {"undo", {a}, true},
        {"saved", {a}, false},
        {"redo", {a, b}, true},       // past the saved state
        {"undo", {a}, false},         // back at it
        {"page 3", {c}, false},
        {"undo", {}, true},           // page 3 was saved with its mark
        {"redo", {c}, false},
        {"comment", {c}, true},       // a comment is not in the history
        {"undo", {}, true},
        {"redo", {c}, true},
        {"saved", {c}, false},
    };
    // clang-format on
    session.showPage(0);
    for (const Step &s : script) {
        const QString act = QString::fromLatin1(s.action);
        shown.clear();
        if (act == "add a" || act == "add b" || act == "add c") {
            Marks marks = session.shownPage().marks;
            marks << (act.endsWith('a') ? a : act.endsWith('b') ? b : c);
            session.marksChanged(marks, act);
        } else if (act == "undo") {
            session.undo();
        } else if (act == "redo") {
            session.redo();
        } else if (act.startsWith("page ")) {
            session.showPage(act.mid(5).toInt() - 1);
        } else if (act == "saved") {
            session.markSaved();
        } else if (act == "comment") {
            session.setShownComment(QStringLiteral("고칠 점"));
            session.contentChanged();
        }
        EXPECT_EQ(session.shownPage().marks, s.marks) << s.action;
        EXPECT_EQ(session.FModified, s.modified) << s.action;
        if (act == "undo" || act == "redo") {
            // What the board is handed is what the page now holds (nothing when nothing moved).
            if (!shown.isEmpty())
                EXPECT_EQ(shown.last(), s.marks) << s.action;
        } else {
            EXPECT_TRUE(shown.isEmpty()) << s.action << ": only an undo or a redo hands marks back";
        }
    }
}

TEST(CorrectionSession, ALockedCorrectionTakesNoChange)
{
    CorrectionSession session;
    open(session);
    session.showPage(0);
    session.FReadOnly = true;
    session.marksChanged({mark(TDrawTool::dt16, 60, 60)}, QStringLiteral("표시 넣기"));
    session.contentChanged();
    EXPECT_FALSE(session.FModified);
    EXPECT_TRUE(session.shownPage().marks.isEmpty());
    EXPECT_FALSE(session.history().canUndo(0));
}

// The packet holds every page with the page shown as it stands, wherever the teacher is, and
// asking for it changes nothing: the draft kept between saves is the packet the save sends.
TEST(CorrectionSession, ThePacketIsTheWholeCorrectionFromAnyPage)
{
    struct Case {
        const char *name;
        int lastPage;      // the page shown when the packet is taken
        bool editLastPage; // the page shown has edits never stored by a page change
    };
    const std::vector<Case> cases{
        {"on page 1", 0, false},
        {"on page 3, edited", 2, true},
        {"on page 2, untouched", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionSession session;
        open(session, DemoData::gridCorrection(), QStringLiteral("Y"));
        session.showPage(0);
        const QList<MarkRecord> first{mark(TDrawTool::dt21, 70, 80, "가")};
        session.marksChanged(first, QStringLiteral("표시 넣기"));
        session.setShownComment(QStringLiteral("첫 쪽을 고쳤습니다."));
        session.showPage(c.lastPage);
        QList<MarkRecord> lastMarks = session.shownPage().marks;
        if (c.editLastPage) {
            lastMarks << mark(TDrawTool::dtText, 120, 300, "끝 쪽");
            session.marksChanged(lastMarks, QStringLiteral("표시 넣기"));
            session.setShownComment(QStringLiteral("마지막 말"));
        }
        session.setOverallComment(QStringLiteral("전체적으로 좋습니다."));
        session.scores().setEditText(ScoreSheet::kScoreColumn, 2, QStringLiteral("40"));

        const QByteArray packet = session.packet();
        EXPECT_EQ(session.packet(), packet) << "asking again gives the same bytes";
        EXPECT_EQ(session.FShownPage, c.lastPage);

        const Whole back = reopened(packet);
        ASSERT_EQ(back.pages.size(), 3u);
        EXPECT_EQ(back.pages[0].marks, c.lastPage == 0 ? lastMarks : first);
        EXPECT_EQ(back.pages[size_t(c.lastPage)].marks, lastMarks);
        if (c.editLastPage)
            EXPECT_EQ(back.pages[size_t(c.lastPage)].comment, QStringLiteral("마지막 말\r\n"));
        for (int i = 0; i < 3; ++i)
            if (i != c.lastPage)
                EXPECT_TRUE(back.pages[size_t(i)] == session.page(i)) << "page " << i + 1;
        EXPECT_EQ(back.overall, QStringLiteral("전체적으로 좋습니다."));
        EXPECT_EQ(back.scores, session.scores().values());
    }
}

namespace {

// A comment as the teacher typed it comes back the same from what is stored, whatever lines
// it ends in; one the randomized check found: a comment of one empty line came back empty.
// (A single line break after the last line is the one the record adds: "a" and "a" + CR LF are
// stored alike and come back as "a".)
TEST(CorrectionSession, CommentsComeBackAsTyped)
{
    const char *typed[] = {"", "\r\n", "\r\n\r\n", "a", "a\r\n\r\n", "\r\na", "a\r\nb"};
    for (const char *t : typed) {
        const QString memo = QString::fromUtf8(t);
        SCOPED_TRACE(memo.toStdString());
        const QString stored = CorrectionRecords::memoText(memo);
        EXPECT_EQ(CorrectionSession::memoForm(stored), memo);
        EXPECT_EQ(CorrectionRecords::memoText(CorrectionSession::memoForm(stored)), stored) << "a save stores it again the same";
    }
}

} // namespace

// On a screen at 200 % the page shown has two pixels to each point, in the same coordinates;
// the pictures that leave the program (thumbnail, prints) stay at one.
TEST(CorrectionSession, TheShownPageFollowsTheScreenAndEveryOtherPictureStaysAtOne)
{
    CorrectionSession plain;
    open(plain);
    plain.showPage(0);
    const QImage one = plain.shownPicture();
    const QImage corrected = plain.correctedPage(0);

    CorrectionSession sharp;
    open(sharp);
    sharp.shownPixelRatio = 2;
    sharp.showPage(0);
    const QImage two = sharp.shownPicture();
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_EQ(two.size(), one.size() * 2);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(one.size()));
    QImage blownUp = one.scaled(two.size());
    blownUp.setDevicePixelRatio(2);
    EXPECT_FALSE(two == blownUp) << "drawn anew, not the page at one blown up";

    EXPECT_TRUE(sharp.pagePicture(0) == one);
    EXPECT_TRUE(sharp.correctedPage(0) == corrected);
}
