// The dialog in which the teacher writes a mark's text and score, typed into as a teacher
// types: keys and input-method texts to whatever has the focus, pastes with Ctrl+V.
#include "TestSupport.h"
#include "platform/Cp949.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/TfrmText.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

class TextDialog : public ::testing::Test {
public:
    // Opens the dialog on a mark's text and score, the caret at the end of the text.
    void open(const QString &text, const QString &point = {})
    {
        dialog.setMark(text, point);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.memText->setFocus();
        dialog.memText->moveCursor(QTextCursor::End);
        ASSERT_EQ(QApplication::focusWidget(), dialog.memText);
    }

    static QWidget *focused() { return QApplication::focusWidget(); }

    // Each character as a key press of a keyboard layout that types it.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(focused(), char(ch.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(focused(), &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(focused(), &release);
            }
        }
    }

    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(focused(), &event);
    }

    void paste(const QString &text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(focused(), Qt::Key_V, Qt::ControlModifier);
    }

    // What the mark keeps once stored: the dialog's text as the record holds it.
    qsizetype storedBytes() const
    {
        return Cp949::byteLength(CorrectionRecords::memoText(dialog.memText->toPlainText()));
    }

protected:
    TfrmText dialog;
};

// One line of n ASCII characters takes n + 2 bytes (the line ends in CR LF).
QString lineOfBytes(int storedBytes) { return QString(storedBytes - 2, QLatin1Char('a')); }

TEST_F(TextDialog, RefusesWhatTheMarkCouldNotKeepAndShowsWhatIsLeft)
{
    struct Case {
        const char *what;
        int startBytes;             // a text of one line taking this many bytes once stored
        std::function<void(TextDialog &)> input;
        const char *added;          // what the text has gained at its end
    } cases[] = {
        {"typing up to the last byte", 250, [](TextDialog &t) { t.type(QStringLiteral("bcdefgh")); }, "bcdef"},
        {"a Korean syllable needs two bytes", 254, [](TextDialog &t) { t.type(QStringLiteral("가b")); }, "b"},
        {"an input method's syllable", 253, [](TextDialog &t) { t.commit(QStringLiteral("한")); t.commit(QStringLiteral("글")); }, "한"},
        {"a paste that does not fit goes in not at all", 240,
         [](TextDialog &t) { t.paste(QStringLiteral("0123456789abcdefghij")); }, ""},
        {"a paste that fits goes in", 240, [](TextDialog &t) { t.paste(QStringLiteral("0123456789")); }, "0123456789"},
        {"a new line costs its CR LF once written on", 252,
         [](TextDialog &t) {
             QTest::keyClick(t.focused(), Qt::Key_Return);
             t.type(QStringLiteral("xy"));
         },
         "\nx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString start = lineOfBytes(c.startBytes);
        open(start);
        EXPECT_TRUE(dialog.lblLeft->text().contains(QString::number(255 - c.startBytes)))
            << dialog.lblLeft->text().toStdString();
        c.input(*this);
        EXPECT_EQ(dialog.memText->toPlainText(), start + QString::fromUtf8(c.added));
        EXPECT_LE(storedBytes(), 255);
        EXPECT_TRUE(dialog.lblLeft->text().contains(QString::number(255 - storedBytes())))
            << dialog.lblLeft->text().toStdString();
        EXPECT_TRUE(dialog.btnOk->isEnabled());
    }
}

TEST_F(TextDialog, TheTextStaysEditableAtTheLimit)
{
    open(lineOfBytes(255));
    EXPECT_TRUE(dialog.lblLeft->text().contains(QStringLiteral("0")));
    type(QStringLiteral("z"));
    EXPECT_EQ(storedBytes(), 255);
    // Deleting makes room; the caret stays where the refused key left it.
    dialog.memText->moveCursor(QTextCursor::Start);
    QTest::keyClick(focused(), Qt::Key_Delete);
    QTest::keyClick(focused(), Qt::Key_Delete);
    type(QStringLiteral("가"));
    EXPECT_TRUE(dialog.memText->toPlainText().startsWith(QStringLiteral("가a")));
    EXPECT_EQ(storedBytes(), 255);
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LE(storedBytes(), 255);
}

TEST_F(TextDialog, ATextThatCameInTooLongCanOnlyShrink)
{
    // Longer than a record keeps (not from this program): shown whole, not to be saved as it
    // is, and every change that does not shorten it is refused.
    const QString tooLong = lineOfBytes(260);
    open(tooLong);
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    type(QStringLiteral("b"));
    EXPECT_EQ(dialog.memText->toPlainText(), tooLong);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(focused(), Qt::Key_Backspace);
    EXPECT_EQ(storedBytes(), 255);
    EXPECT_TRUE(dialog.btnOk->isEnabled());
}

TEST_F(TextDialog, TheScoreTakesWhatItsFieldKeeps)
{
    open(QString(), QStringLiteral("-2"));
    dialog.cmbPoint->setFocus();
    QWidget *box = focused();
    ASSERT_TRUE(box == dialog.cmbPoint || box == dialog.cmbPoint->lineEdit());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("맞춤법 세 곳 틀림 -3점"));
    EXPECT_LE(Cp949::byteLength(dialog.cmbPoint->currentText()), 20);
    EXPECT_EQ(dialog.cmbPoint->currentText(), QStringLiteral("맞춤법 세 곳 틀림 -3"));
}

} // namespace
