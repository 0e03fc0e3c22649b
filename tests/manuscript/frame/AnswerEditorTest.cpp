#include "records/AnswerSheet.h"
#include "manuscript/AnswerPacket.h"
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
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <random>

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
    return AnswerPacket::build(RecordSet(FieldLists::answerSheet()), {AnswerSheet::Grid, "1001", &grid});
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
    // The grid's count is the length of its text, whatever the cells hold.
    const QString texts[] = {QStringLiteral("가"), QStringLiteral("ab"),
                             QStringLiteral(" "),  QString(),
                             QStringLiteral("."),  QStringLiteral("a\rb"),
                             QStringLiteral("\t"), QStringLiteral(" 가 ")};
    std::mt19937 rng(5);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        ManuscriptGrid g(pick(1, 6));
        for (int n = pick(0, 30); n > 0; --n)
            g.setCell(pick(1, 21), pick(0, g.rowCount() - 1), texts[pick(0, 7)]);
        ASSERT_EQ(AnswerText::CountLetters(1, g, QString()), AnswerText::GridText(g).size())
            << "trial " << trial;
    }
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

// The packet a save sends and a draft keeps, byte for byte as the sheet shown makes it: the
// grid's columns with every row, the blank page's text, scanned pages as they came, and a
// written sheet in the field layout of the answer it was loaded from. The expected digests
// are those of packets made by the frame's own record set before the packet had a builder
// of its own.
TEST_F(EditorFrame, ThePacketOfTheSheetShownStaysByteForByte)
{
    const auto scans = [] {
        RecordSet pages(FieldLists::answerSheet());
        for (const char *picture : {"\xFF\xD8page one", "\xFF\xD8page two"}) {
            pages.append();
            pages.field(u"USER_ID").setText(QStringLiteral("1001"));
            pages.field(u"NType").setInteger(AnswerSheet::Scan);
            pages.field(u"LImage").setBytes(QByteArray(picture));
            pages.field(u"LImageType").setText(QStringLiteral(".jpg"));
            pages.post();
        }
        return DataPacket::write(pages);
    };
    // A grid answer as another writer laid it out: the text fields first, one field more.
    const auto foreignGrid = [] {
        QList<FieldDef> fields = FieldLists::answerSheet();
        fields.move(fields.size() - 3, 0);
        fields.append(FieldDef{QStringLiteral("Remark"), FieldType::String, 40, {}, {}});
        RecordSet sheet(fields);
        AnswerSheet::GridCells cells(22);
        cells.setCell(0, 1, QStringLiteral("옛"));
        cells.setCell(21, 20, QStringLiteral("끝"));
        AnswerSheet::appendGridSheet(sheet, QStringLiteral("1001"), cells);
        sheet.field(u"Remark").setText(QStringLiteral("둘째 판"));
        return DataPacket::write(sheet);
    };
    const auto writeGrid = [](TfmeEditor &e) {
        e.cells().growTo(30);
        e.cells().setCell(1, 0, QStringLiteral("가"));
        e.cells().setCell(2, 0, QStringLiteral(" "));
        e.cells().setCell(3, 0, QStringLiteral("a."));
        e.cells().setCell(20, 0, QStringLiteral("나"));
        e.cells().setCell(21, 0, QStringLiteral("."));
        e.cells().setCell(4, 29, QStringLiteral("<&>"));
    };
    struct Case {
        const char *what;
        QByteArray loaded; // empty: a fresh sheet of the kind
        int kind;
        std::function<void(TfmeEditor &)> write;
        int size;
        const char *sha256;
    };
    const Case cases[] = {
        {"a fresh grid, rows added, a hanging mark, a blank cell",
         {},
         TfmeEditor::TagGrid,
         writeGrid,
         3498,
         "8b3c59e90c29ee0633170f582ecd17df6f796f54dc932075241beff53234bc63"},
        {"a fresh grid left empty",
         {},
         TfmeEditor::TagGrid,
         [](TfmeEditor &) {},
         2970,
         "f056258e7500fa4988826f0c69ef55aad39be40729e8cfff43dce1b1bdc6bc82"},
        {"a blank page with line breaks and markup characters",
         {},
         TfmeEditor::TagBlank,
         [](TfmeEditor &e) { e.mem->setPlainText(QStringLiteral("첫 줄\n둘째 <줄> & \"셋\"\n")); },
         1701,
         "863008b94fa5f7fff940d314f5cd393c475367845d8bd0104bd5dc24920f446f"},
        {"scanned pages as loaded", scans(), 0, [](TfmeEditor &) {}, 1775,
         "e760a2fc3682fd5372b90ff3d28e59f7aaae18dac2294910589cd03da6467848"},
        {"a grid in another layout, edited", foreignGrid(), 0, writeGrid, 4206,
         "5e6822e424c10c8bb9e67d4356606aa1be3d46facbd9b354989ce8261f8fa09b"},
        {"a grid in another layout, written on the blank page", foreignGrid(), TfmeEditor::TagBlank,
         [](TfmeEditor &e) { e.mem->setPlainText(QStringLiteral("백지 글")); }, 1733,
         "fe6101f02cb310cb496538149e033d12fba964b8aded2c67e26040b8fb93cfe7"},
    };
    dialogs.defaultYes = true; // leaving a sheet with text for another
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfmeEditor e;
        e.FStudentNo = QStringLiteral("1001");
        e.clickTag(c.kind ? c.kind : TfmeEditor::TagGrid);
        if (c.loaded.isEmpty())
            e.ShowAnswer();
        else
            load(e, c.loaded);
        if (c.kind)
            e.clickTag(c.kind);
        c.write(e);
        const QByteArray packet = e.sheetPacket();
        const QByteArray digest = QCryptographicHash::hash(packet, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(packet.size(), c.size);
        EXPECT_EQ(digest, QByteArray(c.sha256)) << packet.left(600).toStdString();
        EXPECT_EQ(e.sheetPacket(), packet) << "building the packet changes nothing it is built from";
    }
}
