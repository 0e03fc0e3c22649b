#include "records/AnswerSheet.h"
#include "manuscript/AnswerText.h"
#include "platform/ClickableImage.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "records/FieldLists.h"
#include "manuscript/ManuscriptGrid.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"
#include "net/ServerConfig.h"
#include "platform/Cp949.h"
#include "platform/MaruError.h"
#include "TestSupport.h"
#include "manuscript/TfmeEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QInputMethodEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

ManuscriptGrid gridWith(const QList<std::tuple<int, int, const char *>> &cells, int rows = 21)
{
    ManuscriptGrid g(rows);
    for (const auto &[col, row, text] : cells)
        g.setCell(col, row, QString::fromUtf8(text));
    return g;
}

QByteArray gridPacket(const ManuscriptGrid &grid)
{
    AnswerSheet::GridCells cells(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 1; c <= 21; ++c)
            cells.setCell(r, c, grid.cell(c, r));
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendGridSheet(sheet, "1001", cells);
    return DataPacket::write(sheet);
}

void load(TfmeEditor &editor, const QByteArray &packet)
{
    QBuffer stream;
    stream.setData(packet);
    stream.open(QIODevice::ReadOnly);
    editor.LoadAnswer(stream);
    editor.ShowAnswer();
}

} // namespace

TEST(AnswerText, Counting)
{
    struct Case {
        const char *what;
        int kind;
        ManuscriptGrid grid;
        QString blank;
        int count;
    };
    const Case cases[] = {
        {"empty grid", 1, ManuscriptGrid(), "", 0},
        {"inner empty cell counts one", 1, gridWith({{1, 0, "가"}, {3, 0, "나"}}), "", 3},
        {"hanging column not counted", 1, gridWith({{1, 0, "가"}, {21, 0, "."}}), "", 1},
        {"two half-width characters count two", 1, gridWith({{1, 0, "ab"}}), "", 2},
        {"stored blank cell is empty", 1, gridWith({{1, 0, "가"}, {2, 0, " "}, {3, 0, "나"}}), "", 3},
        {"line ends and blank rows count", 1, gridWith({{1, 0, "가"}, {1, 2, "나"}}), "", 41},
        {"blank page: line break counts two", 2, ManuscriptGrid(), "ab\nc", 5},
        {"blank page with CR LF", 2, ManuscriptGrid(), "ab\r\nc", 5},
        {"scans count nothing", 3, gridWith({{1, 0, "가"}}), "abc", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerText::CountLetters(c.kind, c.grid, c.blank), c.count) << c.what;
    EXPECT_EQ(AnswerText::formatCount(1523), QStringLiteral("1,523 자"));
    EXPECT_EQ(AnswerText::formatCount(0), QStringLiteral("0 자"));
}

TEST(AnswerText, CursorAfterTheLastText)
{
    struct Case {
        const char *what;
        ManuscriptGrid grid;
        QPoint cursor;
    };
    const Case cases[] = {
        {"empty", ManuscriptGrid(), {1, 0}},
        {"last text in column 20", gridWith({{1, 0, "가"}, {20, 6, "나"}}), {1, 7}},
        {"last text in column 5", gridWith({{20, 2, "가"}, {5, 6, "나"}}), {1, 6}},
        {"blanks ignored", gridWith({{5, 6, "나"}, {3, 9, " "}}), {1, 6}},
        {"a hanging mark ends the row", gridWith({{20, 4, "다"}, {21, 4, "."}}), {1, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerText::cursorAfterText(c.grid), c.cursor) << c.what;
}

TEST(AnswerText, ElapsedTime)
{
    EXPECT_EQ(AnswerText::formatElapsed(3725), QStringLiteral("01:02:05"));
}

class EditorFrame : public ::testing::Test {
protected:
    RecordingDialogs dialogs;
    TfmeEditor editor;
};

TEST_F(EditorFrame, FreshGridOpensEmptyWithTheCursorAtTheStart)
{
    editor.resize(800, 559);
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    EXPECT_EQ(editor.Inx(), 1);
    EXPECT_EQ(editor.cells().rowCount(), 21);
    EXPECT_EQ(editor.cells().col(), 1);
    EXPECT_EQ(editor.cells().row(), 0);
    EXPECT_EQ(editor.lblCount->text(), QStringLiteral("0 자"));
    EXPECT_FALSE(editor.FModified);
    EXPECT_TRUE(editor.grid->isVisibleTo(&editor));
    EXPECT_FALSE(editor.Panel7->isVisibleTo(&editor));
}

TEST_F(EditorFrame, LoadedAnswerPlacesTheCursorAndScrolls)
{
    editor.resize(800, 559);
    editor.clickTag(TfmeEditor::TagBlank);
    ManuscriptGrid g = gridWith({{1, 0, "가"}, {20, 25, "나"}}, 30);
    load(editor, gridPacket(g));
    EXPECT_EQ(editor.Inx(), 1) << "the sheet kind comes from the answer";
    EXPECT_EQ(editor.cells().row(), 26);
    EXPECT_EQ(editor.cells().col(), 1);
    EXPECT_EQ(editor.grid->topRow(), 26 - 13);
    EXPECT_EQ(editor.cdEditor.recordCount(), 0) << "a grid answer leaves the working set empty";
    EXPECT_EQ(editor.cdTemp.recordCount(), 1) << "the loaded copy is kept for cancelling";
    EXPECT_EQ(editor.lblCount->text(), AnswerText::formatCount(int(editor.GridText().size())));
    EXPECT_FALSE(editor.FModified);
    const QRect cell = editor.grid->cellRect(1, 26);
    EXPECT_EQ(editor.edt->pos(), QPoint(cell.left() + 5, cell.top() + 6));
}

TEST_F(EditorFrame, MovingToRow20ScrollsSoRow7IsOnTop)
{
    editor.resize(800, 559);
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    editor.edt->selectCell(3, 20);
    EXPECT_EQ(editor.grid->topRow(), 7);
}

// Page Up and Page Down move the cursor by the rows the grid shows (and then one down), also
// when the frame was laid out before its grid had its size.
TEST_F(EditorFrame, PageKeysMoveByTheRowsShown)
{
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    editor.resize(800, 559);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const int page = editor.grid->visibleRows();
    ASSERT_GT(page, 10);
    editor.edt->setFocus();
    QTest::keyClick(editor.edt, Qt::Key_PageDown);
    EXPECT_EQ(editor.cells().row(), page + 1);
    QTest::keyClick(editor.edt, Qt::Key_PageUp);
    EXPECT_EQ(editor.cells().row(), 2);
}

TEST_F(EditorFrame, ReadOnlyNeverStartsTheClock)
{
    editor.clickTag(TfmeEditor::TagGrid);
    editor.MakeReadOnly();
    editor.ShowAnswer();
    QTest::keyClick(editor.mem, Qt::Key_A);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(editor.edt, &release);
    EXPECT_FALSE(editor.Timer->isActive());
    EXPECT_FALSE(editor.FModified);
    EXPECT_FALSE(editor.canSave());
    EXPECT_FALSE(editor.btnSave->isEnabled());
    EXPECT_TRUE(editor.Image5->isEnabled()) << "printing stays available";
}

TEST_F(EditorFrame, TypingStartsTheClockAndMarksTheAnswer)
{
    editor.resize(800, 559);
    editor.show();
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    editor.edt->setFocus();
    QTest::keyClicks(editor.edt, "ab");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("가"));
    QCoreApplication::sendEvent(editor.edt, &commit);
    EXPECT_TRUE(editor.Timer->isActive());
    EXPECT_TRUE(editor.FModified);
    EXPECT_EQ(editor.GridText(), QStringLiteral("ab가"));
    EXPECT_EQ(editor.lblCount->text(), QStringLiteral("3 자"));
}

// Outside 1,500 ± 150 letters the count turns to the warning colour and says why.
// The notice line stays clear of the sheet buttons above it (it was cut by their edges).
TEST_F(EditorFrame, TheSheetButtonsStayClearOfTheNotice)
{
    editor.resize(800, 559);
    editor.show();
    QLabel *notice = editor.findChild<QLabel *>(QStringLiteral("Label5"));
    QLabel *rule = editor.findChild<QLabel *>(QStringLiteral("Label6"));
    ASSERT_TRUE(notice && rule);
    for (ClickableImage *b : {editor.btn1, editor.btn2, editor.btnAG}) {
        SCOPED_TRACE(b->objectName().toStdString());
        for (QLabel *l : {notice, rule})
            EXPECT_FALSE(b->geometry().intersects(l->geometry())) << l->objectName().toStdString();
    }
}

TEST_F(EditorFrame, TheCountWarnsOutsideTheRequiredLength)
{
    struct Case {
        int letters;
        const char *tip; // part of the tooltip; empty: no warning
    };
    const Case cases[] = {
        {0, "1,350자 더 써야"}, {1349, "1자 더 써야"}, {1350, ""}, {1650, ""}, {1651, "1자 넘었습니다"},
    };
    editor.resize(800, 559);
    editor.show();
    editor.clickTag(TfmeEditor::TagBlank);
    editor.ShowAnswer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letters);
        editor.mem->setPlainText(QString(c.letters, QChar(u'가')));
        editor.mem->setFocus();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(editor.mem, &release);
        ASSERT_EQ(editor.CountLetters(), c.letters);
        const bool warned = *c.tip != 0;
        const QColor shown = editor.lblCount->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown == QColor(Qt::red), warned);
        EXPECT_EQ(editor.lblCount->toolTip().isEmpty(), !warned);
        if (warned)
            EXPECT_TRUE(editor.lblCount->toolTip().contains(QString::fromUtf8(c.tip))) << editor.lblCount->toolTip().toStdString();
    }
}

TEST_F(EditorFrame, AnswersTooLargeToOpenAreRefusedAndChangeNothing)
{
    editor.clickTag(TfmeEditor::TagGrid);
    load(editor, gridPacket(gridWith({{1, 0, "가"}})));
    const QByteArray small = gridPacket(gridWith({{1, 0, "나"}}));
    const QByteArray tooLarge = small.left(small.size() - 13) + "<!--"
        + QByteArray(AnswerSheet::kMaxAnswerBytes, 'x') + "-->" + small.right(13);
    try {
        load(editor, tooLarge);
        ADD_FAILURE() << "opened";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("너무 커서"))) << e.message().toStdString();
    }
    EXPECT_EQ(editor.cells().cell(1, 0), QString::fromUtf8("가"));
    editor.cdTemp.first();
    EXPECT_EQ(AnswerSheet::gridFromSheet(editor.cdTemp).cell(0, 1), QString::fromUtf8("가")) << "the last loaded copy stays";
}

TEST_F(EditorFrame, BlankSheetRefusesCharactersTheCodePageCannotHold)
{
    // The blank sheet is saved in code page 949: a character without a code there would be
    // saved as "?", so it does not get in, however it comes. The cell editor refuses the same.
    editor.resize(800, 559);
    editor.show();
    editor.clickTag(TfmeEditor::TagBlank);
    editor.ShowAnswer();
    editor.mem->setFocus();
    const auto typed = [&](const QString &text) {
        for (char32_t ch : text.toUcs4()) {
            QKeyEvent key(QEvent::KeyPress, ch == '\n' ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                          QString::fromUcs4(&ch, 1));
            QCoreApplication::sendEvent(editor.mem, &key);
        }
    };
    const auto committed = [&](const QString &text) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor.mem, &commit);
    };
    const auto pasted = [&](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        editor.mem->paste();
    };
    const QString mixed = QString::fromUtf8("가a😀똠—∼ẞ￦\nb");
    const QString kept = QString::fromUtf8("가a똠∼￦\nb");
    const struct {
        const char *what;
        std::function<void(const QString &)> enter;
        QString input;
        QString expected;
    } cases[] = {
        {"typed", typed, mixed, kept},
        {"committed by the input method", committed, mixed, kept},
        {"pasted", pasted, mixed, kept},
        {"typed, nothing storable", typed, QString::fromUtf8("😀—ẞ"), QString()},
        {"pasted, nothing storable", pasted, QString::fromUtf8("😀—ẞ"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        editor.mem->clear();
        c.enter(c.input);
        const QString shown = editor.mem->toPlainText();
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(Cp949::decode(Cp949::encode(shown)), shown) << "saved as shown";
    }
}

TEST_F(EditorFrame, PrintFillsTheBandOfTheSheetKind)
{
    QList<int> shownKinds;
    editor.showReport = [&](AnswerReport &r) { shownKinds << r.cdPrint.recordCount(); };
    editor.clickTag(TfmeEditor::TagBlank);
    editor.ShowAnswer();
    editor.mem->setPlainText("첫 줄\n둘째 줄\n셋째 줄");
    editor.clickTag(TfmeEditor::TagPrint);
    ASSERT_EQ(shownKinds.size(), 1);
    EXPECT_EQ(shownKinds[0], 3);
}

// Looking around, printing and saving change nothing the pupil wrote: closing afterwards
// must not ask whether to save.
TEST_F(EditorFrame, OnlyContentChangesMarkTheAnswer)
{
    ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:1")); // saves fail at once
    editor.showReport = [](AnswerReport &) {};
    editor.resize(800, 559);
    editor.show();

    struct Case {
        const char *what;
        int sheet;
        std::function<void(TfmeEditor &)> act;
        bool marks;
    };
    const auto clickCell = [](TfmeEditor &e, int col, int row) {
        const QPoint at = e.grid->cellRect(col, row).center();
        QTest::mouseClick(e.grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const Case cases[] = {
        {"a click on a cell", 1, [&](TfmeEditor &e) { clickCell(e, 4, 2); }, false},
        {"arrow keys in the cell editor", 1, [](TfmeEditor &e) { QTest::keyClick(e.edt, Qt::Key_Right); QTest::keyClick(e.edt, Qt::Key_Down); }, false},
        {"print", 1, [](TfmeEditor &e) { e.clickTag(TfmeEditor::TagPrint); }, false},
        {"save", 1, [](TfmeEditor &e) { e.btnSave->click(); }, false},
        {"arrow keys in the blank sheet", 2, [](TfmeEditor &e) { QTest::keyClick(e.mem, Qt::Key_Down); }, false},
        {"print of the blank sheet", 2, [](TfmeEditor &e) { e.clickTag(TfmeEditor::TagPrint); }, false},
        {"a letter typed in a cell", 1, [](TfmeEditor &e) { QTest::keyClicks(e.edt, "a"); }, true},
        {"a syllable being composed", 1,
         [](TfmeEditor &e) {
             QInputMethodEvent preedit(QStringLiteral("가"), {});
             QCoreApplication::sendEvent(e.edt, &preedit);
         },
         true},
        {"a letter typed in the blank sheet", 2, [](TfmeEditor &e) { QTest::keyClicks(e.mem, "a"); }, true},
    };
    for (const auto &c : cases) {
        editor.Timer->stop();
        editor.clickTag(c.sheet);
        editor.ShowAnswer();
        if (c.sheet == 1)
            editor.edt->setFocus();
        else
            editor.mem->setFocus();
        c.act(editor);
        EXPECT_EQ(editor.FModified, c.marks) << c.what;
        EXPECT_EQ(editor.Timer->isActive(), c.marks) << c.what << ": the writing clock";
    }
}

TEST_F(EditorFrame, TheClockAloneNeverMarksTheAnswer)
{
    editor.resize(800, 559);
    editor.show();
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    editor.edt->setFocus();
    QTest::keyClicks(editor.edt, "a");
    ASSERT_TRUE(editor.Timer->isActive());
    // The last saved copy put back: nothing is unsaved, however long the clock runs on.
    editor.clickTag(TfmeEditor::TagCancel);
    ASSERT_FALSE(editor.FModified);
    editor.Timer->setInterval(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.lblTime->text() != QStringLiteral("0"); }, 2000))
        << "the clock ticks on";
    EXPECT_FALSE(editor.FModified);
}

TEST_F(EditorFrame, ButtonsLandTheComposingSyllableOnceFirst)
{
    // A button pressed while 다 is still composing: the syllable lands in its cell before the
    // button acts (the blank-sheet button hides the cell editor), and the copy ibus hands over
    // some milliseconds later, to whatever has the focus then, is dropped.
    const int tags[] = {TfmeEditor::TagBlank, TfmeEditor::TagPrint};
    for (int tag : tags) {
        SCOPED_TRACE(tag);
        QString printed;
        editor.showReport = [&](AnswerReport &) { printed = editor.GridText(); };
        dialogs.defaultYes = true; // the blank sheet, though the grid holds text
        editor.resize(800, 559);
        editor.show();
        editor.clickTag(TfmeEditor::TagGrid);
        editor.ShowAnswer();
        editor.edt->setFocus();
        QInputMethodEvent composing(QStringLiteral("다"), {});
        QCoreApplication::sendEvent(editor.edt, &composing);

        editor.clickTag(tag);
        EXPECT_EQ(editor.cells().streamText(), QStringLiteral("다"));
        if (tag == TfmeEditor::TagPrint)
            EXPECT_EQ(printed, QStringLiteral("다"));
        QObject *focus = QApplication::focusWidget() ? QApplication::focusWidget() : editor.edt;
        QInputMethodEvent empty;
        QCoreApplication::sendEvent(focus, &empty);
        QInputMethodEvent copy;
        copy.setCommitString(QStringLiteral("다"));
        QCoreApplication::sendEvent(focus, &copy);

        editor.clickTag(TfmeEditor::TagGrid);
        EXPECT_EQ(editor.cells().streamText(), QStringLiteral("다"));
        EXPECT_EQ(editor.mem->toPlainText(), QString());
    }
}

TEST_F(EditorFrame, ButtonsWithNothingComposingLeaveTheAnswerUnchanged)
{
    editor.showReport = [](AnswerReport &) {};
    editor.resize(800, 559);
    editor.show();
    editor.clickTag(TfmeEditor::TagGrid);
    editor.ShowAnswer();
    editor.clickTag(TfmeEditor::TagPrint);
    editor.clickTag(TfmeEditor::TagGrid);
    EXPECT_FALSE(editor.FModified);
    EXPECT_FALSE(editor.Timer->isActive());
}
