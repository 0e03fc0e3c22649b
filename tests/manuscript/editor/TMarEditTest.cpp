#include "EditorFixture.h"

#include "manuscript/TMarEdit.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// The widget over the rules: Qt key presses and input-method events, sent as the platform
// and a Korean input method send them.
namespace {

struct WidgetFixture : ::testing::Test {
    ManuscriptGrid grid;
    QWidget window;
    TMarEdit *edt = new TMarEdit(&window);

    void SetUp() override
    {
        edt->setGrid(&grid);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edt->setFocus();
        ASSERT_TRUE(edt->hasFocus());
    }
    void preedit(const QString &text, const QString &commit = QString())
    {
        QInputMethodEvent e(text, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, text.size(), 1)});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(edt, &e);
    }
};

} // namespace

TEST_F(WidgetFixture, KoreanInputMethodEventsFillCells)
{
    grid.setCell(1, 0, QStringLiteral("끝"));
    edt->selectCell(1, 0);
    QSignalSpy moved(edt, &TMarEdit::cellChanged);
    // 가 ㄴ ㅏ 다: preedit 가, preedit 간, commit 가 with preedit 나, …, commit 다
    preedit(QStringLiteral("가"));
    preedit(QStringLiteral("간"));
    preedit(QStringLiteral("나"), QStringLiteral("가"));
    preedit(QStringLiteral("다"), QStringLiteral("나"));
    preedit(QString(), QStringLiteral("다"));
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("가|나|다|끝"));
    EXPECT_EQ(moved.count(), 3);
    EXPECT_EQ(moved.last().at(0).toInt(), 4);
}

TEST_F(WidgetFixture, KeysReachTheRules)
{
    QTest::keyClicks(edt, QStringLiteral("abA"));
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("ab|Ａ"));
    QTest::keyClick(edt, Qt::Key_Backspace);
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("ab"));
    QTest::keyClick(edt, Qt::Key_Return);
    EXPECT_EQ(grid.row(), 1);
    QTest::keyClick(edt, Qt::Key_Insert);
    EXPECT_TRUE(edt->logic().FOverwrite);
}

TEST_F(WidgetFixture, ShortcutsTypeNothing)
{
    QTest::keyClick(edt, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edt, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(grid.streamText(), QString());
}

TEST_F(WidgetFixture, TabLeavesTheGridForTheNextControlAndShiftTabComesBack)
{
    QLineEdit before(&window), after(&window);
    QWidget::setTabOrder(&before, edt);
    QWidget::setTabOrder(edt, &after);
    before.show();
    after.show();
    edt->setFocus();
    preedit(QStringLiteral("글"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &after);
    EXPECT_EQ(grid.streamText(), QStringLiteral("글")) << "the syllable lands, Tab types nothing";
    EXPECT_EQ(after.text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), edt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &before);
    EXPECT_EQ(grid.streamText(), QStringLiteral("글"));
}

// Ctrl+Z and Ctrl+Y, sent to the focused box: each syllable, typed character and Backspace is
// one step; undo stops at the text laid out; a new step drops the redo.
TEST_F(WidgetFixture, UndoAndRedoStepThroughTheTyping)
{
    grid.setCell(1, 0, QStringLiteral("옛"));
    edt->takeCell(2, 0);
    edt->resetHistory();
    const auto undo = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier); };

    preedit(QStringLiteral("가"));
    preedit(QStringLiteral("간"));
    preedit(QStringLiteral("나"), QStringLiteral("가"));
    preedit(QString(), QStringLiteral("나"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AB"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    ASSERT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ａ"));

    const QStringList back = {QStringLiteral("옛|가|나|Ａ|Ｂ"), QStringLiteral("옛|가|나|Ａ"),
                              QStringLiteral("옛|가|나"), QStringLiteral("옛|가"), QStringLiteral("옛")};
    for (const QString &expected : back) {
        undo();
        EXPECT_EQ(rowText(grid, 0), expected);
    }
    undo();
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛")) << "the text laid out stays";
    EXPECT_EQ(grid.col(), 2) << "the cursor is back where the typing began";

    redo();
    redo();
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ａ")) << "Ctrl+Shift+Z redoes as well";

    // A syllable being composed is finished and taken back as one step.
    preedit(QStringLiteral("다"));
    undo();
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ａ"));
    EXPECT_FALSE(edt->logic().composing());
    preedit(QString(), QStringLiteral("다")); // the input method's copy of the finished syllable
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ａ"));

    // A new step after an undo: nothing left to redo.
    undo();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C"));
    ASSERT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ｃ"));
    redo();
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나|Ｃ"));
    undo();
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("옛|가|나"));
}

TEST_F(WidgetFixture, ArrowWhileComposingCommitsOnce)
{
    preedit(QStringLiteral("한"));
    QTest::keyClick(edt, Qt::Key_Right);
    // the input method delivers the syllable once more on its own reset
    preedit(QString(), QStringLiteral("한"));
    EXPECT_EQ(grid.streamText(), QStringLiteral("한"));
    EXPECT_EQ(grid.col(), 3);
}

TEST_F(WidgetFixture, FocusLossCommitsTheShownSyllableWhereItWasComposed)
{
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    preedit(QStringLiteral("글"));
    other.setFocus();
    EXPECT_FALSE(edt->logic().composing());
    EXPECT_EQ(grid.cell(1, 0), QStringLiteral("글"));
}

TEST_F(WidgetFixture, PaintsTheComposingSyllable)
{
    const QImage blank = edt->grab().toImage();
    preedit(QStringLiteral("가"));
    const QImage composing = edt->grab().toImage();
    EXPECT_NE(blank, composing);
    EXPECT_TRUE(edt->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_GT(edt->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 1) << "the caret follows the syllable";
}

TEST_F(WidgetFixture, SyllableArrivingAsKeyTextIsTakenLikeACommit)
{
    // Some layouts and input methods send a finished syllable as the text of a key press.
    grid.setCell(1, 0, QStringLiteral("끝"));
    edt->selectCell(1, 0);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("가"));
    QCoreApplication::sendEvent(edt, &press);
    QKeyEvent accent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("é")); // no code-page-949 form
    QCoreApplication::sendEvent(edt, &accent);
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("가|끝"));
}
