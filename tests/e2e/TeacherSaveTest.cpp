// A teacher's correction saved to the stand-in course server and opened again, as the teacher
// does it: marks drawn on the board, comments and scores typed, the save button clicked.
#include "CorrectionFixtures.h"
#include "DemoServerTest.h"
#include "CourseServer.h"
#include "CourseStore.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "app/TfrmMain.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "net/ServerConfig.h"
#include "net/TfrmProBar.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Jpeg.h"
#include "records/FieldLists.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/TScoreGrid.h"
#include "teacher/TfmeTeacher.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using testsupport::isRed;
using testsupport::redPixels;

// The records of a correction set, one line each: PAGE/NType/DrawTool/edges/Key/M2/M1/p1…p8.
QStringList recordLines(const RecordSet &set)
{
    // Walks a copy, so moving the cursor and clearing the index field never touch the caller's
    // set.
    RecordSet walk;
    walk.copyFrom(set);
    walk.setIndexField(QString());
    QStringList lines;
    for (walk.first(); !walk.eof(); walk.next()) {
        QStringList f;
        // Twenty fields joined by '/' give nineteen slashes per line, so section(n) picks field n:
        // 0 PAGE, 1 NType, 2 DrawTool, 3 to 6 the rectangle, 7 Key, 10 M2, 11 M1, 12 to 19 p1 to
        // p8.
        for (const char *name : {"PAGE", "NType", "DrawTool", "Left", "Top", "Right", "Bottom", "Key", "Strings",
                                 "reportPoint", "M2", "M1", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"})
            f << walk.field(QString::fromLatin1(name)).asText();
        lines << f.join(QLatin1Char('/'));
    }
    return lines;
}

// Takes the list by value and sorts the copy. Used where two saves may send the same records in a
// different order.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// A mark's place: kind and rectangle.
using Place = std::tuple<int, int, int, int, int>;

// Lists the marks on the page the board shows now, in item order, as tool ordinal and four edges.
// Two boards can then be compared with ==.
QList<Place> marksOn(const TMarBoard &board)
{
    QList<Place> places;
    for (int i = 0; i < board.Items().Count(); ++i) {
        const TBoardItem *m = board.Items().Item(i);
        places << Place{toOrdinal(m->GetDrawTool()), m->Left(), m->Top(), m->Right(), m->Bottom()};
    }
    return places;
}

class TeacherSave : public DemoServerTest {
protected:
    // T001 with the score sheet in use.
    QString launch(const char *pupil, const char *load)
    {
        // The thirteen launch fields. load "0" starts a fresh correction and "1" loads the saved
        // one. The point field reads "0", the discussion URL is blank, and the final "Y" turns the
        // score sheet on.
        const QStringList fields = {"T001",
                                    DemoData::kTeacher,
                                    DemoData::kPassword,
                                    load,
                                    QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)),
                                    pupil,
                                    answerUrl(pupil),
                                    correctionUrl(pupil),
                                    "1",
                                    QStringLiteral("『어린 왕자』를 읽고"),
                                    "0",
                                    "",
                                    "Y"};
        // write turns the fields into the launch file that TfrmMain is built from.
        return write(fields);
    }

public:
    // What the teacher does, usable by the scripts below.
    static void goToPage(TfmeTeacher *f, int page)
    {
        // Pages are 1-based here and the combo is 0-based. The change handler is called directly,
        // so the board has the new page before the next step runs.
        f->cmbList->setCurrentIndex(page - 1);
        f->cmbListChange();
    }

    static void draw(TfmeTeacher *f, TDrawTool tool, QPoint from, QPoint to)
    {
        // Clicks the button whose Tag equals the tool's ordinal. The assert then catches a missing
        // button before anything is drawn with the wrong tool.
        for (QToolButton *b : f->toolButtons)
            if (b->property("Tag").toInt() == toOrdinal(tool))
                QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(f->Board->DrawTool(), tool);
        QTest::mousePress(f->Board, Qt::LeftButton, {}, from);
        QTest::mouseMove(f->Board, (from + to) / 2);
        QTest::mouseMove(f->Board, to);
        QTest::mouseRelease(f->Board, Qt::LeftButton, {}, to);
    }

    // Focus and cursor-to-end make the text append, which the failed-save test relies on with
    // endsWith.
    static void typeText(QPlainTextEdit *memo, const QString &text)
    {
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n')) {
                QTest::keyClick(memo, Qt::Key_Return);
            } else {
                // Each character goes in as a key event with key code 0 and the character as its
                // text, so non-Latin text arrives as typed.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(memo, &press);
            }
        }
    }

    static void score(TfmeTeacher *f, int row, const char *value)
    {
        // Selects the grid row, then types into the grid's editor, the same path as a keyboard
        // entry.
        f->pGrid->setRow(row);
        QLineEdit *cell = f->pGrid->editor();
        cell->setFocus();
        QTest::keyClicks(cell, QString::fromLatin1(value));
    }

protected:
    // Dereferences the stored optional, so it assumes the pupil already has a correction in the
    // store.
    RecordSet stored(const char *pupil) { return DataPacket::read(*store.correction(pupil)); }
};

// Where the marks are dragged, from the top-left to the bottom-right corner.
const QRect kMarkOnPage1(QPoint(60, 60), QPoint(160, 110));
// Kept far from page 1's mark, so red found in this rectangle of page 1's thumbnail could only be
// page 3's mark.
const QRect kMarkOnPage3(QPoint(400, 700), QPoint(520, 770));

// Marks on pages 1 and 3, both comments, the overall comment and the scores 50/20/10/10/10
// with the deduction; the save is clicked while page 3 is shown.
void correct(TfmeTeacher *f)
{
    TeacherSave::draw(f, TDrawTool::dt16, kMarkOnPage1.topLeft(), kMarkOnPage1.bottomRight());
    // Typed before the page changes, so this comment belongs to page 1's record.
    TeacherSave::typeText(f->Memo2, QStringLiteral("첫 쪽: 지울 곳"));
    TeacherSave::goToPage(f, 3);
    TeacherSave::draw(f, TDrawTool::dt16, kMarkOnPage3.topLeft(), kMarkOnPage3.bottomRight());
    TeacherSave::typeText(f->Memo2, QStringLiteral("셋째 쪽\n잘 썼어요"));
    TeacherSave::typeText(f->Memo1, QStringLiteral("전체적으로 좋습니다."));
    f->Image6Click();
    // Rows 2, 3, 5, 6 and 7 are typed. The saved p1 and p4 come out as 70 (50+20) and 30
    // (10+10+10), so rows 1 and 4 hold the sums.
    const char *scores[][2] = {{"2", "50"}, {"3", "20"}, {"5", "10"}, {"6", "10"}, {"7", "10"}};
    for (const auto &s : scores)
        TeacherSave::score(f, QByteArray(s[0]).toInt(), s[1]);
    // 50+20+10+10+10 = 100. Ticking CheckBox1 takes 20 off, giving 80, the point the server is
    // sent.
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("100"));
    QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("80"));
}

} // namespace

TEST_F(TeacherSave, TheServerHoldsTheWholeCorrectionAndItComesBack)
{
    // A fresh correction of the three-page answer (the one saved before is not loaded).
    TfrmMain w(launch(DemoData::kGridPupil, "0"));
    useServer();
    w.show();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    correct(f);
    // FShownPage is 0-based, so 2 is page 3, the page shown when save is clicked.
    ASSERT_TRUE(f->FModified);
    ASSERT_EQ(f->FShownPage, 2);

    dialogs.shown.clear();
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_EQ(dialogs.notices(), QStringList{QStringLiteral("첨삭을 저장했습니다.")});
    EXPECT_FALSE(f->FModified);
    // The upload set is emptied after sending. In the image-pages test it keeps its two page
    // records instead.
    EXPECT_EQ(f->cdTeacher.recordCount(), 0) << "the upload set is emptied";
    EXPECT_EQ(f->FShownPage, 0) << "page 1 was put on the board for the thumbnail";
    EXPECT_FALSE(TfrmProBar::anyVisible());

    // The packet: 26 fields; pages 1 and 3, marks then the page record; the summary last.
    const RecordSet saved = stored(DemoData::kGridPupil);
    EXPECT_EQ(saved.fields(), FieldLists::correction());
    const QStringList lines = recordLines(saved);
    // Page 1's mark and page record, page 3's mark and page record, then the summary. Page 2 has
    // nothing and sends nothing.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    const auto mark = [](const QString &line) { return line.section('/', 0, 2); };
    EXPECT_EQ(mark(lines[0]), QStringLiteral("PAGE1/1/%1").arg(toOrdinal(TDrawTool::dt16)));
    EXPECT_EQ(lines[0].section('/', 3, 6), QStringLiteral("60/60/160/110"));
    const QString none = QStringLiteral("/");
    // Ten slashes after PAGE1 land the text in M2 (field 10). The text gains a trailing \r\n even
    // though none was typed.
    EXPECT_EQ(lines[1], "PAGE1" + none.repeated(10) + QStringLiteral("첫 쪽: 지울 곳\r\n") + none.repeated(9));
    EXPECT_EQ(mark(lines[2]), QStringLiteral("PAGE3/1/%1").arg(toOrdinal(TDrawTool::dt16)));
    EXPECT_EQ(lines[3], "PAGE3" + none.repeated(10) + QStringLiteral("셋째 쪽\r\n잘 썼어요\r\n") + none.repeated(9));
    EXPECT_EQ(lines[4].section('/', 0, 10), none.repeated(10)) << "no page key, no mark, no page comment";
    // M1 holds the overall comment. p1 to p8 are the sheet: 70 = 50+20, 30 = 10+10+10, and TRUE
    // for the ticked deduction.
    EXPECT_EQ(lines[4].section('/', 11), QStringLiteral("전체적으로 좋습니다.\r\n/70/50/20/30/10/10/10/TRUE"));
    EXPECT_EQ(*store.reportPoint(DemoData::kGridPupil), QByteArray("80"));
    EXPECT_EQ(store.correctionSubmitted(DemoData::kGridPupil), std::optional<bool>(false)) << "submit N";

    // The thumbnail: page 1 with its mark and its comment, never page 3's mark; the address
    // across the middle; a baseline JPEG.
    const QByteArray jpeg = *store.thumbnail(DemoData::kGridPupil);
    const testsupport::JpegHeader header = testsupport::readJpegHeader(jpeg);
    // A single 0xC0 (SOF0) frame marks a baseline JPEG, and three components make it a colour
    // image.
    EXPECT_EQ(header.frames, QList<int>{0xC0});
    EXPECT_EQ(header.components, 3);
    const QImage thumbnail = Jpeg::decode(jpeg);
    ASSERT_EQ(thumbnail.size(), QSize(650 + 220 + 6, 880));
    EXPECT_GT(redPixels(thumbnail, kMarkOnPage1), 60) << "page 1's mark";
    EXPECT_EQ(redPixels(thumbnail, kMarkOnPage3), 0) << "page 3's mark is not on page 1";
    EXPECT_GT(redPixels(thumbnail, QRect(238, 420, 400, 40)), 500) << "the watermark";
    // The 876-pixel-wide strip across the top must hold no red at all.
    EXPECT_EQ(redPixels(thumbnail, QRect(0, 0, 876, 40)), 0) << "no red above the marks";

    // Saving twice sends the same records again, with one summary, last.
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    const QStringList again = recordLines(stored(DemoData::kGridPupil));
    EXPECT_EQ(sorted(again), sorted(lines));
    // The order of the records may change between saves, but the summary stays last.
    EXPECT_EQ(again.last(), lines.last());
    EXPECT_EQ(dialogs.notices().size(), 2);

    // A final submission says so; no control of the layout offers it.
    f->btnClick(TfmeTeacher::TagSubmit);
    EXPECT_EQ(store.correctionSubmitted(DemoData::kGridPupil), std::optional<bool>(true));
    EXPECT_EQ(dialogs.notices().last(), QStringLiteral("첨삭을 제출했습니다."));

    // Opened again from the saved correction: everything is back.
    goToPage(f, 1);
    const QList<Place> page1 = marksOn(*f->Board);
    const qint32 key1 = f->Board->Items().Item(0)->Key;
    // load "1" reads back exactly what the saves above left in the store.
    TfrmMain reopened(launch(DemoData::kGridPupil, "1"));
    useServer();
    TfmeTeacher *g = teacherOf(reopened);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_EQ(marksOn(*g->Board), page1);
    EXPECT_EQ(g->Board->Items().Item(0)->Key, key1);
    EXPECT_EQ(g->Memo2->toPlainText(), QStringLiteral("첫 쪽: 지울 곳"));
    goToPage(g, 3);
    EXPECT_EQ(marksOn(*g->Board),
              (QList<Place>{{toOrdinal(TDrawTool::dt16), 400, 700, 520, 770}}));
    EXPECT_EQ(g->Memo2->toPlainText(), QStringLiteral("셋째 쪽\n잘 썼어요"));
    EXPECT_EQ(g->Memo1->toPlainText(), QStringLiteral("전체적으로 좋습니다."));
    EXPECT_EQ(g->scores().values(), f->scores().values());
    EXPECT_TRUE(g->CheckBox1->isChecked());
    EXPECT_EQ(g->ComboBox1->currentText(), QStringLiteral("80"));
    EXPECT_FALSE(g->FModified);
}

TEST_F(TeacherSave, AFailedSaveLosesNothingAndLeavesTheCorrectionUnsaved)
{
    struct Case {
        const char *what;
        CourseServer::Fault fault;
        bool serverDown;
        // An empty string is contained in any text, so the server-down case accepts whatever error
        // is shown.
        const char *shown; // in the error box
    } cases[] = {
        {"HTTP 500", CourseServer::Fault::Http500, false, "500"},
        {"refused: a reply without 200", CourseServer::Fault::Refuse, false, "지금은 저장할 수 없습니다."},
        {"server down", CourseServer::Fault::None, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMain w(launch(DemoData::kGridPupil, "1"));
        useServer();
        w.show();
        TfmeTeacher *f = teacherOf(w);
        ASSERT_NE(f, nullptr);
        draw(f, TDrawTool::dt11, {300, 300}, {360, 340});
        typeText(f->Memo1, QStringLiteral(" 더 씀"));
        ASSERT_TRUE(f->FModified);
        const QList<Place> board = marksOn(*f->Board);
        // Refreshes cdTemp from the board so the new mark is in the snapshot. The same call after
        // the failure makes the two snapshots comparable.
        f->StorePage();
        const QStringList working = sorted(recordLines(f->cdTemp));
        const QByteArray before = *store.correction(DemoData::kGridPupil);

        server.setFault(c.fault);
        if (c.serverDown)
            ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        dialogs.shown.clear();
        QTest::mouseClick(f->btnSave, Qt::LeftButton);
        ASSERT_EQ(dialogs.errors().size(), 1);
        EXPECT_TRUE(dialogs.errors().first().contains(QString::fromUtf8(c.shown)))
            << dialogs.errors().first().toStdString();
        EXPECT_TRUE(dialogs.notices().isEmpty());
        EXPECT_FALSE(TfrmProBar::anyVisible());
        EXPECT_TRUE(f->FModified);
        // The upload set is emptied even when the send fails. The working set in cdTemp is what
        // keeps the correction.
        EXPECT_EQ(f->cdTeacher.recordCount(), 0);
        EXPECT_EQ(*store.correction(DemoData::kGridPupil), before);
        // Nothing lost: the marks of page 1 and the working set as they were.
        EXPECT_EQ(marksOn(*f->Board), board);
        f->StorePage();
        EXPECT_EQ(sorted(recordLines(f->cdTemp)), working);
        EXPECT_TRUE(f->Memo1->toPlainText().endsWith(QStringLiteral(" 더 씀")));

        // Closing asks; the failing save keeps the window open.
        dialogs.shown.clear();
        // Yes means save on close. That save fails, so FormClose returns false, with one question
        // and one error.
        dialogs.yesNoAnswers = {true};
        EXPECT_FALSE(w.FormClose());
        EXPECT_EQ(dialogs.count("ask"), 1);
        EXPECT_EQ(dialogs.errors().size(), 1);

        // Once the server is back, the same correction goes through.
        server.setFault(CourseServer::Fault::None);
        useServer();
        dialogs.shown.clear();
        QTest::mouseClick(f->btnSave, Qt::LeftButton);
        EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
        EXPECT_FALSE(f->FModified);
        QStringList sent = recordLines(stored(DemoData::kGridPupil));
        // The new summary comes off the end. It must carry the appended text.
        const QString summary = sent.takeLast();
        EXPECT_TRUE(summary.contains(QStringLiteral(" 더 씀"))) << summary.toStdString();
        // The old summary is dropped from the snapshot: the only record with a non-empty M1, field
        // 11. What remains must equal the page records sent.
        QStringList kept = working;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [](const QString &l) { return l.section('/', 11, 11).size() > 0; }),
                   kept.end());
        EXPECT_EQ(sorted(sent), kept) << "the marks and comments of every page, the old summary replaced";
        // Puts the demo correction back with point "59", so each case reloads the same data.
        store.saveCorrection(DemoData::kGridPupil, DemoData::kTeacher, DemoData::gridCorrection(), {}, "59", false);
    }
}

TEST_F(TeacherSave, ClosingWithUnsavedMarksAndAnsweringYesSaves)
{
    TfrmMain w(launch(DemoData::kGridPupil, "0"));
    useServer();
    w.show();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    draw(f, TDrawTool::dt45, {100, 100}, {170, 150});
    dialogs.yesNoAnswers = {true};
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 1);
    const QStringList lines = recordLines(stored(DemoData::kGridPupil));
    // A fresh correction with one mark gives three records, the mark first.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].section('/', 0, 6), QStringLiteral("PAGE1/1/%1/100/100/170/150").arg(toOrdinal(TDrawTool::dt45)));
    EXPECT_FALSE(f->FModified);

    // Answering no sends nothing.
    draw(f, TDrawTool::dt11, {200, 200}, {260, 240});
    dialogs.yesNoAnswers = {false};
    // Answering no still lets the window close, and the store keeps the first save.
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(recordLines(stored(DemoData::kGridPupil)), lines);
}

TEST_F(TeacherSave, ACorrectionOfImagePagesGoesBackAsItCame)
{
    // Two image pages, 300×200 and 320×300.
    const QByteArray packet = testsupport::imagePagesCorrection({{300, 200}, {320, 300}});
    store.saveCorrection(DemoData::kScanPupil, DemoData::kTeacher, packet, {}, "70", false);

    TfrmMain w(launch(DemoData::kScanPupil, "1"));
    useServer();
    w.show();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->FMode, 2);
    // Page 2, the 320×300 page, is shown, so the thumbnail is 320+226 wide and 300 high.
    goToPage(f, 2);
    dialogs.shown.clear();
    f->btnClick(TfmeTeacher::TagSave);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    // Byte for byte the same packet: no summary record is added for image pages.
    EXPECT_EQ(*store.correction(DemoData::kScanPupil), packet) << "unchanged, without a summary record";
    EXPECT_EQ(f->cdTeacher.recordCount(), 2) << "the pages stay";
    // The thumbnail starts from the picture of the page shown.
    const QImage thumbnail = Jpeg::decode(*store.thumbnail(DemoData::kScanPupil));
    EXPECT_EQ(thumbnail.size(), QSize(320 + 226, 300));
    const QRgb page = thumbnail.pixel(10, 10);
    // The pixel at (10,10) must be yellow: red and green near full, blue low.
    EXPECT_TRUE(qRed(page) > 230 && qGreen(page) > 230 && qBlue(page) < 40) << "yellow";

    // Saved again, still the same.
    f->btnClick(TfmeTeacher::TagSave);
    EXPECT_EQ(*store.correction(DemoData::kScanPupil), packet);
}

// A slow server at the teacher's start-up and save: the window never stands still with nothing
// on screen; the progress window shows, waiting, until each reply is in.
TEST_F(TeacherSave, ASlowServerShowsTheProgressWindowUntilEachReply)
{
    // seen is captured by reference, so startUp and save must outlive the timers; both live for
    // the whole test. The timer fires only while the event loop turns, which happens during the
    // waits for delayed replies.
    auto lookAfter = [](int ms, ProgressSeen &seen) {
        QTimer::singleShot(ms, [&seen] { seen = lookAtProgress(); });
    };
    // With a 1000 ms delay, a look at 500 ms lands in the middle of each wait.
    server.setReplyDelay(1000);
    ProgressSeen startUp, save;
    // Armed before the window is built, because the start-up downloads happen while TfrmMain is
    // constructed.
    lookAfter(500, startUp);
    TfrmMain w(launch(DemoData::kGridPupil, "0"));
    useServer();
    w.show();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    correct(f);
    lookAfter(500, save);
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    // The delay goes back to 0 once the save has returned, so later requests are not slowed.
    server.setReplyDelay(0);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_FALSE(f->FModified) << "saved";
    for (const auto &[what, seen] : {std::pair{"start-up", startUp}, std::pair{"save", save}}) {
        EXPECT_TRUE(seen.visible) << what;
        EXPECT_TRUE(seen.busy) << what;
        EXPECT_TRUE(seen.state.contains(QStringLiteral("응답을 기다리고"))) << what << ": " << seen.state.toStdString();
    }
    EXPECT_FALSE(TfrmProBar::anyVisible());
}

TEST_F(TeacherSave, AReopenedCorrectionSendsItsSheetsTotal)
{
    // Saved with 50 + 20 and 10 + 10 + 10, the deduction unticked, while the server's point
    // (and so the launch file's) reads 0.
    RecordSet saved = CorrectionRecords::newSet();
    // The sheet totals 70+30 = 100 with no deduction, while the stored point is "0".
    CorrectionRecords::buildUploadSet(CorrectionRecords::newSet(), saved, QStringLiteral("잘했어요"),
                                      ScoreValues{{"70", "50", "20", "30", "10", "10", "10"}, false});
    store.saveCorrection(DemoData::kGridPupil, DemoData::kTeacher, DataPacket::write(saved), {}, "0", false);

    TfrmMain w(launch(DemoData::kGridPupil, "1"));
    useServer();
    w.show();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    // The combo shows the sheet's total of 100, not the "0" from the store and the launch file.
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("100"));

    typeText(f->Memo2, QStringLiteral("한 줄 더"));
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    // After a change and a save, the server gets the sheet's 100 as the point.
    EXPECT_EQ(*store.reportPoint(DemoData::kGridPupil), QByteArray("100"));
}
