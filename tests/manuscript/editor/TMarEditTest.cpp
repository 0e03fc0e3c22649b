#include "EditorFixture.h"

#include "manuscript/TMarEdit.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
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

TEST_F(WidgetFixture, ShortcutsAndTabTypeNothing)
{
    QTest::keyClick(edt, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edt, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(edt, Qt::Key_Tab);
    EXPECT_EQ(grid.streamText(), QString());
    EXPECT_TRUE(edt->hasFocus()) << "Tab is swallowed, it does not move the focus";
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
