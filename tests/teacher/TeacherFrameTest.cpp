// The teacher's workspace driven as a teacher drives it: palette clicks, drags on the board,
// keys, double clicks and page changes, offscreen.
#include "CorrectionFixtures.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Jpeg.h"
#include "records/FieldLists.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/Palette.h"
#include "teacher/TScoreGrid.h"
#include "teacher/TfrmText.h"

#include <QPushButton>
#include "teacher/TfmeTeacher.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {

class TeacherFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(1000, 689);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    // Opens the seeded three-page manuscript answer, with a saved correction when given.
    void open(const QByteArray &answer = DemoData::gridAnswer(DemoData::kGridPupil),
              const QByteArray &correction = {})
    {
        testsupport::openInFrame(frame, answer, correction);
    }

    QToolButton *toolButton(TDrawTool tool)
    {
        for (QToolButton *b : frame.toolButtons)
            if (b->property("Tag").toInt() == toOrdinal(tool))
                return b;
        return nullptr;
    }

    // Chooses a tool on the palette and drags a mark on the board.
    TBoardItem *draw(TDrawTool tool, QPoint from, QPoint to)
    {
        QTest::mouseClick(toolButton(tool), Qt::LeftButton);
        EXPECT_EQ(frame.Board->DrawTool(), tool);
        const int before = frame.Board->Items().Count();
        QTest::mousePress(frame.Board, Qt::LeftButton, {}, from);
        QTest::mouseMove(frame.Board, (from + to) / 2);
        QTest::mouseMove(frame.Board, to);
        QTest::mouseRelease(frame.Board, Qt::LeftButton, {}, to);
        EXPECT_EQ(frame.Board->Items().Count(), before + 1);
        return frame.Board->Items().Count() > before ? frame.Board->Items().Item(before) : nullptr;
    }

    void goToPage(int page)
    {
        frame.cmbList->setCurrentIndex(page - 1);
        frame.cmbListChange();
    }

    void key(QWidget *w, Qt::Key k, const QString &text = {})
    {
        QTest::keyClick(w, k, Qt::NoModifier);
        Q_UNUSED(text);
    }

    RecordingDialogs dialogs;
    TfmeTeacher frame;
};

TEST_F(TeacherFrame, OpensOnPageOneOfThePageList)
{
    open();
    EXPECT_EQ(frame.FMode, 1);
    EXPECT_EQ(frame.FShownPage, 0);
    EXPECT_EQ(frame.pageList(), (QStringList{"PAGE1", "PAGE2", "PAGE3"}));
    EXPECT_EQ(frame.Label5->text(), QStringLiteral("총 3페이지 입니다."));
    EXPECT_EQ(frame.Board->size(), frame.Board->Background.size());
    EXPECT_FALSE(frame.Board->Background.isNull());
    EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dtSelect);
    EXPECT_TRUE(frame.btnCursor->isChecked());
    EXPECT_FALSE(frame.FModified);
}

TEST_F(TeacherFrame, AnAnswerWithoutRecordsIsOneEmptyManuscriptPage)
{
    RecordSet empty(FieldLists::answerSheet());
    open(DataPacket::write(empty));
    EXPECT_EQ(frame.pageList(), QStringList{"PAGE1"});
    EXPECT_EQ(frame.cdTempEditor.recordCount(), 21);
    EXPECT_EQ(frame.Board->Background.size(), QSize(650, 880));
}

TEST_F(TeacherFrame, ADrawnMarkSendsThePaletteBackToTheArrow)
{
    open();
    TBoardItem *mark = draw(TDrawTool::dt16, {100, 100}, {160, 130});
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetDrawTool(), TDrawTool::dt16);
    EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dtSelect);
    EXPECT_TRUE(frame.btnCursor->isChecked());
    EXPECT_FALSE(toolButton(TDrawTool::dt16)->isChecked()) << "exactly one button down";
    EXPECT_TRUE(frame.FModified);
    EXPECT_NE(mark->Key, 0) << "the mark gets the tick of its adding";
}

TEST_F(TeacherFrame, NumberMarksWriteTheirTextsIntoThePageComment)
{
    open();
    // Each number opens its line "(n) " and what the teacher types next follows it there.
    for (int i = 0; i < 3; ++i) {
        draw(TDrawTool::dtNumber, {80 + 60 * i, 100}, {120 + 60 * i, 130});
        EXPECT_TRUE(frame.Memo2->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QString::number(i + 1) + QStringLiteral("x"));
    }
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("(1) 1x\n(2) 2x\n(3) 3x"));

    // A comment that already ends with a line break gets the number on the next line, with no
    // empty line between.
    frame.Memo2->setPlainText(QStringLiteral("좋아요\n"));
    draw(TDrawTool::dtNumber, {300, 300}, {340, 330});
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("좋아요\n(4) "));
}

TEST_F(TeacherFrame, ADoubleClickEditsTheTextAndScoreOfTheSelectedMark)
{
    open();
    TBoardItem *text = draw(TDrawTool::dtText, {100, 100}, {120, 120});
    ASSERT_NE(text, nullptr);
    frame.FModified = false;
    ASSERT_GE(frame.Board->Selected(), -1);

    // Nothing selected: no dialog.
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {500, 700});
    ASSERT_EQ(frame.Board->Selected(), -1);
    frame.EditMarkText();
    EXPECT_EQ(dialogs.count("marktext"), 0);

    // Cancel changes nothing.
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    ASSERT_EQ(frame.Board->Selected(), 0);
    dialogs.markTextAnswer.reset();
    QTest::mouseDClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    EXPECT_EQ(dialogs.count("marktext"), 1);
    EXPECT_FALSE(frame.FModified);

    // "저장": text as lines each ending in CR LF, the score, and the box sized to the text.
    dialogs.markTextAnswer = Dialogs::MarkText{QStringLiteral("띄어 쓰세요\n두 줄"), QStringLiteral("-2")};
    QTest::mouseDClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    EXPECT_EQ(text->Text(), QStringLiteral("띄어 쓰세요\r\n두 줄\r\n"));
    EXPECT_EQ(text->ReportPoint(), QStringLiteral("-2"));
    EXPECT_GT(text->Right() - text->Left(), 40);
    EXPECT_GT(text->Bottom() - text->Top(), 20);
    EXPECT_TRUE(frame.FModified);
}

TEST_F(TeacherFrame, DeleteRemovesOnlyASelectedMark)
{
    open();
    draw(TDrawTool::dt11, {100, 100}, {150, 150});
    frame.FModified = false;
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {500, 700});
    frame.Board->setFocus();
    int keyCode = Qt::Key_Delete;
    frame.Board->OnKeyDown(frame.Board, keyCode, 0);
    EXPECT_EQ(keyCode, int(Qt::Key_Delete)) << "without a selection the key goes through";
    EXPECT_EQ(frame.Board->Items().Count(), 1);

    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {125, 125});
    ASSERT_EQ(frame.Board->Selected(), 0);
    QTest::keyClick(frame.Board, Qt::Key_Delete);
    EXPECT_EQ(frame.Board->Items().Count(), 0);
    EXPECT_TRUE(frame.FModified);
}

TEST_F(TeacherFrame, ThePageCommentTakesFiftyFiveLines)
{
    open();
    QStringList lines;
    for (int i = 1; i <= 56; ++i)
        lines << QString::number(i);
    frame.Memo2->setPlainText(lines.join(QLatin1Char('\n')));
    frame.Memo2->moveCursor(QTextCursor::End);
    frame.Memo2->setFocus();
    QTest::keyClicks(frame.Memo2, QStringLiteral("x"));
    EXPECT_EQ(frame.Memo2->toPlainText().split('\n').last(), QStringLiteral("56"));
    EXPECT_EQ(dialogs.notices(),
              QStringList{QStringLiteral("더이상 추가 하실 수 없습니다.\r\n55라인까지만 입력가능합니다.")});
    QTest::keyClick(frame.Memo2, Qt::Key_Return);
    EXPECT_EQ(dialogs.notices().size(), 2);
    QTest::keyClick(frame.Memo2, Qt::Key_Backspace);
    EXPECT_EQ(frame.Memo2->toPlainText().split('\n').last(), QStringLiteral("5")) << "Backspace still works";

    // With 55 lines the 56th line can be opened, not written.
    lines.removeLast();
    frame.Memo2->setPlainText(lines.join(QLatin1Char('\n')));
    frame.Memo2->moveCursor(QTextCursor::End);
    QTest::keyClick(frame.Memo2, Qt::Key_Return);
    EXPECT_EQ(dialogs.notices().size(), 2);
    QTest::keyClicks(frame.Memo2, QStringLiteral("x"));
    EXPECT_EQ(dialogs.notices().size(), 3);
    EXPECT_TRUE(frame.Memo2->toPlainText().endsWith(QStringLiteral("55\n")));
}

TEST_F(TeacherFrame, ThePageCommentCountsTheLinesItShows)
{
    open();
    // Long lines wrap in the 220-pixel memo: 18 lines of 46 syllables are three times as many
    // lines on screen.
    const QString line = QStringLiteral("가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노도로모보소오조초코토포호구누두루").left(46);
    ASSERT_EQ(line.size(), 46);
    QStringList lines(18, line);
    frame.Memo2->setPlainText(lines.join(QLatin1Char('\n')));
    frame.Memo2->setFocus();
    frame.Memo2->moveCursor(QTextCursor::End);
    QApplication::processEvents();

    // Counted as the memo lays its text out.
    int laidOut = 0;
    for (QTextBlock b = frame.Memo2->document()->begin(); b.isValid(); b = b.next())
        laidOut += b.layout()->lineCount();
    EXPECT_EQ(frame.Memo2Lines(), laidOut);
    ASSERT_EQ(frame.Memo2Lines(), 54);

    // Line 55 is written, and once a 56th is shown nothing more goes in.
    QTest::keyClick(frame.Memo2, Qt::Key_Return);
    QTest::keyClicks(frame.Memo2, QStringLiteral("abc"));
    EXPECT_TRUE(dialogs.notices().isEmpty());
    for (int i = 0; i < 60; ++i)
        QTest::keyClicks(frame.Memo2, QStringLiteral("x"));
    EXPECT_FALSE(dialogs.notices().isEmpty());
    EXPECT_EQ(frame.Memo2Lines(), 56);
    const QString kept = frame.Memo2->toPlainText();
    QTest::keyClicks(frame.Memo2, QStringLiteral("y"));
    EXPECT_EQ(frame.Memo2->toPlainText(), kept);
    EXPECT_EQ(dialogs.notices().last(), QStringLiteral("더이상 추가 하실 수 없습니다.\r\n55라인까지만 입력가능합니다."));
}

// The arrow keys nudge the selected mark, a pixel or (Shift) a cell; a burst is one undo step.
TEST_F(TeacherFrame, ArrowKeysNudgeTheSelectedMarkAsOneUndoStep)
{
    open();
    TBoardItem *mark = draw(TDrawTool::dt11, {100, 100}, {150, 150});
    ASSERT_NE(mark, nullptr);
    const QRect drawn(QPoint(mark->Left(), mark->Top()), QPoint(mark->Right(), mark->Bottom()));
    const auto bounds = [&] {
        TBoardItem *m = frame.Board->Items().Item(0);
        return QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom()));
    };

    // Without a selection the arrows are the view's.
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {500, 700});
    frame.Board->setFocus();
    QTest::keyClick(frame.Board, Qt::Key_Right);
    EXPECT_EQ(bounds(), drawn);

    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, drawn.center());
    ASSERT_EQ(frame.Board->Selected(), 0);
    frame.FModified = false;
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(bounds(), drawn.translated(3, 28));
    EXPECT_TRUE(frame.FModified);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bounds(), drawn) << "the burst is undone in one step";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(bounds(), drawn.translated(3, 28));

    // A mark never leaves the board.
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, bounds().center());
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(bounds().left(), 0);
    EXPECT_EQ(bounds().size(), drawn.size());
}

// Page Down scrolls to the page's bottom, then goes on to the next page; Page Up comes back.
TEST_F(TeacherFrame, PageKeysScrollThenTurnThePage)
{
    open();
    frame.Board->setFocus();
    QScrollBar *bar = frame.ScrollBox1->verticalScrollBar();
    ASSERT_EQ(frame.FShownPage, 0);
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than the view";
    int presses = 0;
    while (frame.FShownPage == 0 && presses < 20) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        ++presses;
    }
    EXPECT_EQ(frame.FShownPage, 1);
    EXPECT_GT(presses, 1) << "the page was scrolled before it was turned";
    EXPECT_EQ(bar->value(), bar->minimum()) << "the next page starts at its top";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(frame.FShownPage, 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the page before shows its bottom";
    EXPECT_EQ(frame.cmbList->currentIndex(), 0);
}

TEST_F(TeacherFrame, MarksAndCommentsOfPagesOneAndThreeSurviveAwayAndBack)
{
    open();
    TBoardItem *a = draw(TDrawTool::dt16, {100, 100}, {160, 130});
    // Resized backwards: the rectangle is kept as the teacher left it.
    a->SetBounds(160, 130, 100, 100);
    draw(TDrawTool::dtNumber, {300, 200}, {340, 230});
    frame.Memo2->setPlainText(QStringLiteral("(1) 문단을 나누세요."));
    goToPage(3);
    EXPECT_EQ(frame.Board->Items().Count(), 0);
    EXPECT_TRUE(frame.Memo2->toPlainText().isEmpty());
    TBoardItem *c = draw(TDrawTool::dt45, {50, 50}, {120, 110});
    const qint32 keyOfC = c->Key;
    frame.Memo2->setPlainText(QStringLiteral("셋째 쪽\n잘 썼어요"));
    goToPage(2);
    goToPage(1);

    ASSERT_EQ(frame.Board->Items().Count(), 2);
    const TBoardItem *back = frame.Board->Items().Item(0);
    EXPECT_EQ(back->GetDrawTool(), TDrawTool::dt16);
    EXPECT_EQ((std::array{back->Left(), back->Top(), back->Right(), back->Bottom()}), (std::array{160, 130, 100, 100}));
    EXPECT_EQ(frame.Board->Items().Item(1)->Text(), QStringLiteral("(1)"));
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("(1) 문단을 나누세요."));
    goToPage(3);
    ASSERT_EQ(frame.Board->Items().Count(), 1);
    EXPECT_EQ(frame.Board->Items().Item(0)->Key, keyOfC);
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("셋째 쪽\n잘 썼어요"));

    // The set an upload would send: pages 1, 2 and 3 stored (each marks then one page
    // record), no PAGE0, one summary last.
    frame.StorePage();
    frame.Memo1->setPlainText(QStringLiteral("전체적으로 좋습니다."));
    RecordSet upload = CorrectionRecords::newSet();
    CorrectionRecords::buildUploadSet(frame.cdTemp, upload, frame.Memo1->toPlainText(), frame.scores().values());
    const RecordSet read = DataPacket::read(DataPacket::write(upload));
    ASSERT_EQ(read.fields().size(), 26);
    EXPECT_EQ(read.fields(), FieldLists::correction());
    QStringList rows;
    RecordSet walk;
    walk.copyFrom(read);
    for (walk.first(); !walk.eof(); walk.next())
        rows << walk.field(u"PAGE").asText() + "/" + walk.field(u"NType").asText() + "/"
                    + walk.field(u"DrawTool").asText() + "/" + walk.field(u"M2").asText()
                    + walk.field(u"M1").asText();
    // Pages in the order they were last stored (2 on the way back, 1 when leaving it again, 3).
    EXPECT_EQ(rows, (QStringList{
                        "PAGE2///",
                        "PAGE1/1/7/", "PAGE1/1/29/", "PAGE1///(1) 문단을 나누세요.\r\n",
                        "PAGE3/1/26/", "PAGE3///셋째 쪽\r\n잘 썼어요\r\n",
                        "///전체적으로 좋습니다.\r\n",
                    }));
}

TEST_F(TeacherFrame, ReadOnlyAndViewOnlyLockWhatTheyShould)
{
    struct Case {
        bool viewOnly;
    } cases[] = {{false}, {true}};
    for (const Case &c : cases) {
        TfmeTeacher f;
        f.resize(1000, 689);
        f.show();
        testsupport::openInFrame(f, DemoData::gridAnswer(DemoData::kGridPupil));
        if (c.viewOnly)
            f.MakeViewOnly();
        else
            f.MakeReadOnly();
        EXPECT_FALSE(f.btnSave->isVisible());
        EXPECT_FALSE(f.Image7->isVisible());
        EXPECT_TRUE(f.Image2->isVisible()) << "the correction print stays";
        EXPECT_FALSE(f.btnCancel->isEnabled());
        EXPECT_TRUE(f.Memo1->isReadOnly());
        EXPECT_TRUE(f.Memo2->isReadOnly());
        EXPECT_TRUE(f.Board->ViewOnly);
        EXPECT_FALSE(f.ComboBox1->isEnabled());
        EXPECT_FALSE(f.pGrid->isEditable());
        for (QToolButton *b : f.toolButtons)
            EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(f.btn1->isVisible(), !c.viewOnly);
        EXPECT_EQ(f.pnlLeft->isVisible(), !c.viewOnly);
        EXPECT_EQ(f.FViewOnly, c.viewOnly);
        EXPECT_FALSE(f.canSave()) << "a locked workspace never saves, not even on closing";

        // A double click on a mark does nothing when locked.
        auto item = std::make_unique<TBoardItem>();
        item->SetDrawTool(TDrawTool::dtText);
        item->SetBounds(10, 10, 90, 40);
        f.Board->Items().Add(std::move(item));
        QTest::mouseClick(f.Board, Qt::LeftButton, {}, {50, 20});
        QTest::mouseDClick(f.Board, Qt::LeftButton, {}, {50, 20});
        EXPECT_EQ(dialogs.count("marktext"), 0);
    }
}

} // namespace

namespace {

TEST_F(TeacherFrame, CommentsTakeOnlyCharactersTheServerCanStore)
{
    open();
    for (QPlainTextEdit *memo : {frame.Memo1, frame.Memo2}) {
        memo->setFocus();
        // Typed as key text, as a keyboard layout delivers it, and committed by an input method.
        for (const QString &typed : {QStringLiteral("좋"), QStringLiteral("😀"), QStringLiteral("—")}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(memo, &press);
        }
        for (const QString &committed : {QStringLiteral("아요"), QStringLiteral("ẞ")}) {
            QInputMethodEvent commit;
            commit.setCommitString(committed);
            QApplication::sendEvent(memo, &commit);
        }
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("좋아요")) << memo->objectName().toStdString();
    }
}

} // namespace

namespace {

TEST_F(TeacherFrame, TheScoringSheetTakesKeysOnlyWhereScoresGo)
{
    open();
    frame.Image6->show();
    frame.Image6Click();
    ASSERT_TRUE(frame.pGrid->isVisible());
    QLineEdit *cell = frame.pGrid->editor();

    // Row 2 takes a score; every change recalculates at once.
    frame.pGrid->setRow(2);
    cell->setFocus();
    QTest::keyClicks(cell, "4");
    EXPECT_EQ(frame.scores().cell(2, 1), QStringLiteral("4"));
    QTest::keyClicks(cell, "0");
    EXPECT_EQ(frame.scores().cell(2, 1), QStringLiteral("40"));
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("40"));
    EXPECT_TRUE(frame.FModified) << "scores are part of the correction";
    QTest::keyClicks(cell, "0");
    EXPECT_EQ(dialogs.notices().value(0), QStringLiteral("0 부터 50 이하의 값만 들어갈수 있습니다."));
    EXPECT_EQ(frame.scores().cell(2, 2), QStringLiteral("400")) << "the cell keeps what was typed";
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("40"));
    QTest::keyClick(cell, Qt::Key_Backspace);

    // The subtotal row takes nothing, not even Backspace or Delete.
    frame.pGrid->setRow(1);
    QTest::keyClicks(cell, "9");
    QTest::keyClick(cell, Qt::Key_Backspace);
    EXPECT_EQ(frame.scores().cell(2, 1), QStringLiteral("40"));

    // The deduction box follows row 8: out of sight while the row is scrolled away.
    frame.pGrid->setTopRow(1);
    frame.pGridTopLeftChanged();
    const bool rowEightShown = frame.pGrid->cellRect(2, 8).top() > 0;
    if (!rowEightShown)
        EXPECT_EQ(frame.CheckBox1->y(), 500);
    frame.pGrid->setRow(8);
    ASSERT_GT(frame.pGrid->cellRect(2, 8).top(), 0);
    EXPECT_EQ(frame.CheckBox1->pos(), QPoint(364, frame.pGrid->cellRect(2, 8).top() + frame.pGrid->y()));
    QTest::mouseClick(frame.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("20"));
}

TEST_F(TeacherFrame, ThePointBoxTakesDigitsUpToOneHundred)
{
    open();
    frame.FScoreSheet = QStringLiteral("N");
    frame.setReportPoint(QString());
    frame.ComboBox1->setEnabled(true);
    // The teacher clicks the box and types: the keys go to whatever has the focus.
    QTest::mouseClick(frame.ComboBox1->lineEdit(), Qt::LeftButton);
    QWidget *box = QApplication::focusWidget();
    ASSERT_TRUE(box == frame.ComboBox1 || box == frame.ComboBox1->lineEdit());
    QTest::keyClicks(box, "ab1-5 ");
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("15")) << "only digits reach the box";
    EXPECT_TRUE(dialogs.notices().isEmpty());
    QTest::keyClicks(box, "0");
    EXPECT_EQ(dialogs.notices().value(0), QStringLiteral("0 부터 100 점까지만 입력하실 수 있습니다."));
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("100"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("100")) << "Backspace is refused too";

    // Korean typed through an input method is refused as well.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("점"));
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("100"));

    // Pasting: only digits go in, and the limit holds.
    struct Paste {
        const char *clipboard;
        const char *total;
        bool notice;
    } pastes[] = {
        {"ab150", "100", false}, // refused whole: the box keeps what it had
        {"85", "85", false},
        {"150", "100", true},
        {"8５", "100", false},   // a full-width digit is not a digit here
    };
    for (const Paste &p : pastes) {
        dialogs.shown.clear();
        QApplication::clipboard()->setText(QString::fromUtf8(p.clipboard));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(frame.ComboBox1->currentText(), QString::fromLatin1(p.total)) << p.clipboard;
        EXPECT_EQ(dialogs.notices().size(), p.notice ? 1 : 0) << p.clipboard;
    }
    EXPECT_EQ(frame.ComboBox1->font().pixelSize(), 123);
}

} // namespace

namespace {

TEST_F(TeacherFrame, ACorrectionOfImagePagesIsShownAsItsPictures)
{
    const QByteArray packet = testsupport::imagePagesCorrection({{300, 200}, {300, 300}});
    open(DemoData::gridAnswer(DemoData::kGridPupil), packet);
    EXPECT_EQ(frame.FMode, 2);
    EXPECT_EQ(frame.pageList(), (QStringList{"PAGE 1", "PAGE 2"}));
    EXPECT_FALSE(frame.Board->isVisible());
    EXPECT_TRUE(frame.Image->isVisible());
    EXPECT_FALSE(frame.Image3->isVisible()) << "no way to add pages";
    EXPECT_FALSE(frame.Image4->isVisible()) << "no way to delete pages";
    EXPECT_EQ(frame.Image->pixmap().size(), QSize(300, 200));
    goToPage(2);
    EXPECT_EQ(frame.Image->pixmap().size(), QSize(300, 300));
    EXPECT_EQ(DataPacket::write(frame.cdTeacher), packet) << "its records stay as they came";
    EXPECT_EQ(dialogs.count("error"), 0);
}

} // namespace

namespace {

// One step of a board script, with what the page's marks and the changed flag are after it.
struct Step {
    const char *action;        // "add dt16", "move", "delete", "text", "undo", "redo", "page N", "saved"
    QList<int> kinds;          // the marks' kinds on the board afterwards, bottom to top
    bool modified;
};

TEST_F(TeacherFrame, UndoAndRedoFollowTheBoardPageByPage)
{
    open();
    QPoint next(60, 60);
    auto kinds = [&] {
        QList<int> k;
        for (int i = 0; i < frame.Board->Items().Count(); ++i)
            k << toOrdinal(frame.Board->Items().Item(i)->GetDrawTool());
        return k;
    };
    const int dt16 = toOrdinal(TDrawTool::dt16), dt11 = toOrdinal(TDrawTool::dt11), dt45 = toOrdinal(TDrawTool::dt45);
    const Step script[] = {
        {"add dt16", {dt16}, true},
        {"add dt11", {dt16, dt11}, true},
        {"undo", {dt16}, true},
        {"undo", {}, false},               // back at the state it was loaded in
        {"undo", {}, false},               // nothing more to undo
        {"redo", {dt16}, true},
        {"redo", {dt16, dt11}, true},
        {"move", {dt16, dt11}, true},
        {"undo", {dt16, dt11}, true},       // moved back
        {"delete", {dt11}, true},
        {"page 3", {}, true},
        {"add dt45", {dt45}, true},
        {"page 1", {dt11}, true},           // page 1's history is still there
        {"undo", {dt16, dt11}, true},
        {"saved", {dt16, dt11}, false},
        {"redo", {dt11}, true},             // past the saved state
        {"undo", {dt16, dt11}, false},      // back at it
        {"page 3", {dt45}, false},
        {"undo", {}, true},                 // page 3 was saved with its mark
        {"redo", {dt45}, false},
    };
    for (const Step &s : script) {
        const QString a = QString::fromLatin1(s.action);
        if (a.startsWith("add ")) {
            const TDrawTool tool = a.endsWith("16") ? TDrawTool::dt16 : a.endsWith("11") ? TDrawTool::dt11 : TDrawTool::dt45;
            draw(tool, next, next + QPoint(40, 30));
            next += QPoint(50, 40);
        } else if (a == "move") {
            const TBoardItem *m = frame.Board->Items().Item(0);
            const QPoint inside(m->Left() + 20, m->Top() + 15);
            QTest::mousePress(frame.Board, Qt::LeftButton, {}, inside);
            QTest::mouseMove(frame.Board, inside + QPoint(10, 10));
            QTest::mouseMove(frame.Board, inside + QPoint(30, 20));
            QTest::mouseRelease(frame.Board, Qt::LeftButton, {}, inside + QPoint(30, 20));
        } else if (a == "delete") {
            const TBoardItem *m = frame.Board->Items().Item(0);
            QTest::mouseClick(frame.Board, Qt::LeftButton, {}, QPoint(m->Left() + 20, m->Top() + 15));
            ASSERT_EQ(frame.Board->Selected(), 0);
            QTest::keyClick(frame.Board, Qt::Key_Delete);
        } else if (a == "undo") {
            frame.Board->setFocus();
            QTest::keyClick(frame.Board, Qt::Key_Z, Qt::ControlModifier);
        } else if (a == "redo") {
            frame.Board->setFocus();
            QTest::keyClick(frame.Board, Qt::Key_Y, Qt::ControlModifier);
        } else if (a.startsWith("page ")) {
            goToPage(a.mid(5).toInt());
        } else if (a == "saved") {
            frame.markSaved();
        }
        EXPECT_EQ(kinds(), s.kinds) << s.action;
        EXPECT_EQ(frame.FModified, s.modified) << s.action;
    }

    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    goToPage(1);
    QTest::keyClick(frame.Board, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(kinds(), (QList<int>{dt16}));
    QTest::keyClick(frame.Board, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(kinds(), (QList<int>{dt16, dt11}));
}

TEST_F(TeacherFrame, EachKeyChoosesItsToolOnTheBoardOnly)
{
    open();
    for (const PaletteKey &k : kPaletteKeys) {
        frame.Board->setFocus();
        QTest::keyClick(frame.Board, Qt::Key(k.key));
        EXPECT_EQ(frame.Board->DrawTool(), k.tool) << k.key;
        EXPECT_TRUE(toolButton(k.tool)->isChecked()) << k.key;
        EXPECT_TRUE(toolButton(k.tool)->toolTip().endsWith(QStringLiteral("(%1)").arg(QLatin1Char(k.key)))
                    || k.tool == TDrawTool::dtSelect)
            << k.key;
    }
    EXPECT_EQ(toolButton(TDrawTool::dt16)->toolTip(), QStringLiteral("지움표: 필요 없는 내용을 지울때 (D)"));
    QTest::keyClick(frame.Board, Qt::Key_D);
    QTest::keyClick(frame.Board, Qt::Key_Escape);
    EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dtSelect);

    // In a memo the letters are text.
    frame.Memo2->setFocus();
    QTest::keyClick(frame.Memo2, Qt::Key_D);
    EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dtSelect);
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("d"));
    // Esc takes the keys back to the board, from either comment.
    for (QPlainTextEdit *memo : {static_cast<QPlainTextEdit *>(frame.Memo2), static_cast<QPlainTextEdit *>(frame.Memo1)}) {
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Escape);
        EXPECT_EQ(QApplication::focusWidget(), frame.Board);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
        EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dt16);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    EXPECT_EQ(frame.Memo2->toPlainText(), QStringLiteral("d"));

    // A locked workspace has no tools, no keys and no undo.
    draw(TDrawTool::dt16, {100, 100}, {150, 130});
    frame.MakeReadOnly();
    frame.Board->setFocus();
    QTest::keyClick(frame.Board, Qt::Key_D);
    EXPECT_EQ(frame.Board->DrawTool(), TDrawTool::dtNone);
    QTest::keyClick(frame.Board, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frame.Board->Items().Count(), 1);
}

} // namespace

namespace {

// The scoring sheet as the teacher reaches it: the 평가 tab clicked, a score cell clicked,
// digits typed into whatever has the focus, the deduction box clicked.
class ScoringSheet : public TeacherFrame {
protected:
    void openScored(const QByteArray &correction = {})
    {
        frame.FScoreSheet = QStringLiteral("Y");
        frame.setReportPoint(QStringLiteral("0"));
        open(DemoData::gridAnswer(DemoData::kGridPupil), correction);
        frame.Image6->show();
        QTest::mouseClick(frame.Image6, Qt::LeftButton);
        ASSERT_TRUE(frame.pGrid->isVisible());
    }

    void typeScore(int row, const QString &digits)
    {
        frame.pGrid->setTopRow(row);
        const QRect cell = frame.pGrid->cellRect(2, row);
        ASSERT_GT(cell.top(), 0) << "row " << row << " in view";
        QWidget *viewport = frame.pGrid->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center() - viewport->pos());
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, digits);
    }

    void clickDeduction()
    {
        frame.pGrid->setTopRow(8);
        frame.pGridTopLeftChanged();
        ASSERT_TRUE(frame.CheckBox1->isVisible());
        QTest::mouseClick(frame.CheckBox1, Qt::LeftButton);
    }

    QString total() const { return frame.ComboBox1->currentText(); }
};

TEST_F(ScoringSheet, ARefusedDeductionLeavesTheTotalAtTheSum)
{
    openScored();
    typeScore(2, "5");
    typeScore(3, "5");
    typeScore(5, "5");
    ASSERT_EQ(total(), QStringLiteral("15"));
    clickDeduction();
    EXPECT_EQ(dialogs.notices(), QStringList{QStringLiteral("총점이 0점 미만입니다.")});
    EXPECT_FALSE(frame.CheckBox1->isChecked());
    EXPECT_EQ(total(), QStringLiteral("15")) << "shown and sent";

    // A deduction the sum allows goes through; unticking gives the points back.
    typeScore(2, "30");
    ASSERT_EQ(total(), QStringLiteral("40"));
    clickDeduction();
    EXPECT_TRUE(frame.CheckBox1->isChecked());
    EXPECT_EQ(total(), QStringLiteral("20"));
    clickDeduction();
    EXPECT_EQ(total(), QStringLiteral("40"));
}

TEST_F(ScoringSheet, AReopenedCorrectionShowsItsSheetsTotal)
{
    // Saved with 50 + 20 and 10 + 10 + 10, the deduction unticked; the launch says 0.
    RecordSet saved = CorrectionRecords::newSet();
    CorrectionRecords::buildUploadSet(CorrectionRecords::newSet(), saved, QStringLiteral("잘했어요"),
                                      ScoreValues{{"70", "50", "20", "30", "10", "10", "10"}, false});
    openScored(DataPacket::write(saved));
    EXPECT_EQ(total(), QStringLiteral("100"));
    EXPECT_EQ(frame.scores().cell(2, 1), QStringLiteral("70"));
    EXPECT_EQ(frame.scores().cell(2, 4), QStringLiteral("30"));
    EXPECT_TRUE(dialogs.notices().isEmpty());
}

} // namespace

namespace {

// Columns of a picture that hold ink (darker than the box's white, or the grey of a disabled
// box, and as dark as its grey text), as runs: each digit of a big number is one run.
int inkRuns(const QImage &picture)
{
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < picture.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < picture.height() && !ink; ++y)
            ink = qGray(picture.pixel(x, y)) < 215;
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}

TEST_F(TeacherFrame, ThePointBoxShowsEveryDigitOfItsTotal)
{
    open();
    QLineEdit *box = frame.ComboBox1->lineEdit();
    for (bool enabled : {true, false}) { // correction with a typed total; review
        frame.ComboBox1->setEnabled(enabled);
        for (const char *total : {"7", "85", "100", "59"}) {
            frame.FScoreSheet = QStringLiteral("N");
            frame.setReportPoint(QString::fromLatin1(total));
            QApplication::processEvents();
            const QFontMetrics metrics(box->font());
            EXPECT_LE(metrics.horizontalAdvance(box->text()), box->contentsRect().width() - 4) << total;
            EXPECT_EQ(inkRuns(box->grab().toImage()), int(strlen(total))) << total << " as the teacher sees it";
        }
        // Shrunk only as far as the text needs: a two-digit total keeps the full size or close.
        frame.setReportPoint(QStringLiteral("85"));
        EXPECT_GE(box->font().pixelSize(), 90);
    }
}

} // namespace

namespace {

TEST_F(TeacherFrame, RunningNumbersNeverRepeatOnAPage)
{
    // After the marks of page 1 come back on the board, by a page change, an undo or a reopen,
    // the next number mark follows the highest number the page shows, in the mark and in the
    // page comment.
    enum class Back { PageChange, Undo, Reopen };
    for (Back back : {Back::PageChange, Back::Undo, Back::Reopen}) {
        SCOPED_TRACE(int(back));
        TfmeTeacher f;
        f.resize(1000, 689);
        f.show();
        testsupport::openInFrame(f, DemoData::gridAnswer(DemoData::kGridPupil));
        TfmeTeacher *shown = &f;
        auto drawNumber = [&](TfmeTeacher &w, QPoint at) {
            for (QToolButton *b : w.toolButtons)
                if (b->property("Tag").toInt() == toOrdinal(TDrawTool::dtNumber))
                    QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(w.Board->DrawTool(), TDrawTool::dtNumber);
            QTest::mousePress(w.Board, Qt::LeftButton, {}, at);
            QTest::mouseMove(w.Board, at + QPoint(30, 20));
            QTest::mouseRelease(w.Board, Qt::LeftButton, {}, at + QPoint(30, 20));
        };
        drawNumber(f, {100, 100});
        drawNumber(f, {200, 100});
        std::unique_ptr<TfmeTeacher> reopened;
        switch (back) {
        case Back::PageChange:
            f.cmbList->setCurrentIndex(1);
            f.cmbListChange();
            f.cmbList->setCurrentIndex(0);
            f.cmbListChange();
            break;
        case Back::Undo:
            f.Board->setFocus();
            QTest::keyClick(f.Board, Qt::Key_Z, Qt::ControlModifier); // takes "(2)" away
            QTest::keyClick(f.Board, Qt::Key_Y, Qt::ControlModifier); // and puts it back
            break;
        case Back::Reopen: {
            f.StorePage();
            RecordSet upload = CorrectionRecords::newSet();
            CorrectionRecords::buildUploadSet(f.cdTemp, upload, QString(), f.scores().values());
            reopened = std::make_unique<TfmeTeacher>();
            reopened->resize(1000, 689);
            reopened->show();
            testsupport::openInFrame(*reopened, DemoData::gridAnswer(DemoData::kGridPupil), DataPacket::write(upload));
            shown = reopened.get();
            break;
        }
        }
        ASSERT_EQ(shown->Board->Items().Count(), 2);
        drawNumber(*shown, {300, 100});
        ASSERT_EQ(shown->Board->Items().Count(), 3);
        EXPECT_EQ(shown->Board->Items().Item(2)->Text(), QStringLiteral("(3)"));
        EXPECT_EQ(shown->Memo2->toPlainText(), QStringLiteral("(1) \n(2) \n(3) "));
    }
}

} // namespace

namespace {

// The real text dialog, modal as the teacher sees it, answered by typing into it.
class RealTextDialog : public RecordingDialogs {
public:
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override
    {
        return TfrmText::Execute(text, point);
    }
};

TEST_F(TeacherFrame, AMarkKeepsExactlyTheTextItsDialogTook)
{
    open();
    RealTextDialog real;
    TBoardItem *mark = draw(TDrawTool::dtText, {100, 100}, {120, 120});
    ASSERT_NE(mark, nullptr);
    QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    ASSERT_EQ(frame.Board->Selected(), 0);

    // 300 characters typed: the dialog takes what the record keeps and says nothing is left.
    QString left;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TfrmText *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        // The window system activates the dialog, then its focus goes to the memo.
        QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->memText; }, 5000);
        QWidget *memo = QApplication::focusWidget();
        if (memo != dialog->memText) {
            ADD_FAILURE() << "the memo has not the focus: " << (memo ? memo->objectName().toStdString() : "none");
            dialog->reject();
            return;
        }
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        for (int i = 0; i < 300; ++i)
            QTest::keyClick(QApplication::focusWidget(), char('a' + i % 26));
        left = dialog->lblLeft->text();
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    poll.start(10);
    QTest::mouseDClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    EXPECT_TRUE(left.contains(QStringLiteral(": 0"))) << left.toStdString();
    const QString shown = frame.Board->Items().Item(0)->Text();
    EXPECT_EQ(Cp949::byteLength(shown), 255);

    // What the board shows is what the page keeps.
    goToPage(2);
    goToPage(1);
    ASSERT_EQ(frame.Board->Items().Count(), 1);
    EXPECT_EQ(frame.Board->Items().Item(0)->Text(), shown);
}

} // namespace

namespace {

// Found by the randomized check (TeacherSequences): a comment ending in an empty line lost
// that line at every visit of its page, and so after a save and a reopen.
TEST_F(TeacherFrame, CommentsEndingInEmptyLinesComeBackAsTyped)
{
    open();
    for (const char *typed : {"좋아요\n\n", "좋아요\n\n\n", "좋아요\n\n끝", "좋아요\n", "좋아요"}) {
        const QString text = QString::fromUtf8(typed);
        frame.Memo2->setPlainText(text);
        frame.Memo1->setPlainText(text);
        goToPage(2);
        goToPage(1);
        goToPage(2);
        goToPage(1);
        // What the memo gives back is what was typed, but for the one final line break that
        // ends its last written line.
        const QString expected = text.endsWith(QStringLiteral("요\n")) ? text.chopped(1) : text;
        EXPECT_EQ(frame.Memo2->toPlainText(), expected) << typed;

        // Saved and opened again.
        frame.StorePage();
        RecordSet upload = CorrectionRecords::newSet();
        CorrectionRecords::buildUploadSet(frame.cdTemp, upload, frame.Memo1->storedText(), frame.scores().values());
        TfmeTeacher again;
        again.resize(1000, 689);
        again.show();
        testsupport::openInFrame(again, DemoData::gridAnswer(DemoData::kGridPupil), DataPacket::write(upload));
        EXPECT_EQ(again.Memo2->toPlainText(), expected) << typed;
        EXPECT_EQ(again.Memo1->toPlainText(), expected) << typed;
    }
}

} // namespace

// On screens at 150 % and 200 % each palette button shows a picture drawn at that ratio, not
// the 100 % one blown up.
TEST_F(TeacherFrame, PaletteIconsAreDrawnForEachScreenRatio)
{
    for (QToolButton *b : frame.toolButtons) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QIcon icon = b->icon();
        const QImage one = icon.pixmap(QSize(21, 21), 1.0).toImage();
        for (const qreal ratio : {1.5, 2.0}) {
            const QImage sharp = icon.pixmap(QSize(21, 21), ratio).toImage();
            EXPECT_EQ(sharp.devicePixelRatio(), ratio);
            EXPECT_EQ(sharp.width(), qRound(21 * ratio));
            QImage blownUp = one.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(sharp.format());
            blownUp.setDevicePixelRatio(ratio);
            EXPECT_FALSE(sharp == blownUp);
        }
    }
}

// A window too short for the palette (a small screen with a task bar): the palette scrolls and
// its last button can be reached; tall enough, it shows whole without a scroll bar.
TEST_F(TeacherFrame, ThePaletteScrollsWhenTheWindowIsTooShort)
{
    open();
    frame.resize(1018, 600);
    QCoreApplication::processEvents(); // the scroll bar shows once the area has laid itself out
    QScrollBar *bar = frame.paletteScroll->verticalScrollBar();
    ASSERT_TRUE(bar->isVisibleTo(&frame));
    QToolButton *last = frame.toolButtons.last();
    const auto lastShown = [&] {
        const QRect inView(last->mapTo(frame.paletteScroll->viewport(), QPoint()), last->size());
        return frame.paletteScroll->viewport()->rect().contains(inView);
    };
    EXPECT_FALSE(lastShown());
    // The teacher clicks below the handle until the scroll bar is at its end.
    for (int i = 0; i < 10 && bar->value() < bar->maximum(); ++i)
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_TRUE(lastShown());
    EXPECT_LE(last->mapTo(&frame, QPoint(last->width(), 0)).x(), bar->mapTo(&frame, QPoint()).x())
        << "the scroll bar covers no button";

    frame.resize(1018, 689);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisibleTo(&frame));
    for (QToolButton *b : frame.toolButtons) {
        const QRect inView(b->mapTo(frame.paletteScroll->viewport(), QPoint()), b->size());
        EXPECT_TRUE(frame.paletteScroll->viewport()->rect().contains(inView))
            << b->objectName().toStdString();
    }
}
