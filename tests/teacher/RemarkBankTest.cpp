// The teacher's remark bank: its file, what it refuses, the list dialog driven by keys, and
// the keys that insert a remark into a comment box, as a teacher types them.
#include "CorrectionFixtures.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "manuscript/StorableTextEdit.h"
#include "platform/Dialogs.h"
#include "teacher/RemarkBank.h"
#include "teacher/RemarkList.h"
#include "teacher/TfmeTeacher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// alike.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bank's path lies in a folder that does not exist yet. The bank starts from the starter
// remarks without writing anything, and after the edits below a second bank on the same path must
// read back the same list.
TEST(RemarkBank, WhatIsKeptComesBackAfterARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/remarks.txt"));
    RemarkBank bank(path);
    // load returns an error text, empty on success, and a missing file counts as success.
    EXPECT_TRUE(bank.load().isEmpty());
    EXPECT_EQ(bank.remarks(), RemarkBank::starterRemarks()) << "a new bank starts with the starter set";
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written before a change";

    // Holds both a real line break and a literal backslash followed by n, so the file format has
    // to keep the two apart.
    const QString twoLines = QStringLiteral("첫째 줄\n둘째 줄 \\n 그대로");
    const QString backslash = QStringLiteral("C:\\글\\");
    ASSERT_EQ(bank.add(twoLines), QString());
    ASSERT_EQ(bank.add(backslash), QString());
    // Each edit returns an error text, empty when taken. This one moves the backslash remark, just
    // added last, to the front.
    ASSERT_EQ(bank.move(int(bank.remarks().size()) - 1, 0), QString());
    // After the move the list is backslash remark, starter 0, starter 1 and so on, so index 1 is
    // the starter's first remark. Once it is removed, index 1 is starter 1, which the replace
    // below rewrites.
    ASSERT_EQ(bank.remove(1), QString()) << "the starter's first remark";
    ASSERT_EQ(bank.replace(1, QStringLiteral("고친 문구")), QString());

    // Owner-only, in a folder made owner-only.
    const auto othersAndOwner = [](const QString &p) {
        // 0x0077 masks the group and other bits of QFile::Permissions and 0x7000 the owner bits;
        // the user bits (0x0700) are left out.
        const QFile::Permissions perms = QFileInfo(p).permissions();
        return std::pair(int(perms & 0x0077), int(perms & 0x7000));
    };
    EXPECT_EQ(othersAndOwner(path), std::pair(0, int(QFile::ReadOwner | QFile::WriteOwner)));
    // The folder made for the file gets owner read, write and execute, since execute is what
    // allows entering a folder, and nothing for group or others.
    EXPECT_EQ(othersAndOwner(QFileInfo(path).absolutePath()),
              std::pair(0, int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)));

    RemarkBank again(path);
    EXPECT_TRUE(again.load().isEmpty());
    EXPECT_EQ(again.remarks(), bank.remarks());
    // Final order: backslash remark, the replaced remark, the remaining starters, and the two-line
    // remark last.
    EXPECT_EQ(again.remarks().first(), backslash);
    EXPECT_EQ(again.remarks().last(), twoLines);
    EXPECT_EQ(again.remarks()[1], QStringLiteral("고친 문구"));
    // A plain file: one remark a line, readable and copyable as it is.
    EXPECT_TRUE(readAll(path).startsWith("C:\\\\글\\\\\n고친 문구\n"));
}

// A refused add must leave both the list and the disk untouched. A taken one is appended last, and
// its file is then deleted so the next case's bank starts from the starter set and a refusal can
// prove nothing was written.
TEST(RemarkBank, RefusesWhatACommentCannotHold)
{
    struct Case {
        const char *name;
        QString text;
        const char *says; // part of the reason; empty when taken
    };
    // The limit is counted in bytes of code page 949, where each Hangul syllable takes two. So 127
    // syllables plus one letter make 255 bytes and are taken, while 128 syllables make 256 and are
    // refused.
    const Case cases[] = {
        {"plain Korean", QStringLiteral("문장을 짧게 쓰세요."), ""},
        {"longest", QString(127, QChar(u'가')) + QLatin1Char('a'), ""},
        {"one byte too long", QString(128, QChar(u'가')), "너무 깁니다"},
        {"empty", QString(), "빈 문구"},
        {"spaces", QStringLiteral("  \n "), "빈 문구"},
        {"emoji", QStringLiteral("잘했어요 😀"), "😀"},
        {"a letter code page 949 lacks", QStringLiteral("Straße ğ"), "ğ"},
        {"already there", RemarkBank::starterRemarks().first(), "이미 있는"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemarkBank bank(dir.filePath(QStringLiteral("remarks.txt")));
        bank.load();
        const QStringList before = bank.remarks();
        const QString why = bank.add(c.text);
        // An empty says marks a case that must be taken.
        if (QString::fromUtf8(c.says).isEmpty()) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(bank.remarks().last(), c.text);
            QFile::remove(bank.path());
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << why.toStdString();
            EXPECT_EQ(bank.remarks(), before);
            EXPECT_FALSE(QFile::exists(bank.path()));
        }
    }
}

// A file that exists but fails to load leaves the bank on the starter list in memory. Every edit
// is then refused, so the unreadable bytes stay exactly as they were.
TEST(RemarkBank, AFileThatCannotBeReadIsNeverOverwritten)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not text", QByteArray("\xff\xfe\x00\x01 remark\n", 12)},
        {"too large", QByteArray(RemarkBank::kMaxFileSize + 1, 'a')},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("remarks.txt"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        RemarkBank bank(path);
        // Unlike a missing file, this is reported as an error.
        EXPECT_FALSE(bank.load().isEmpty());
        EXPECT_EQ(bank.remarks(), RemarkBank::starterRemarks());
        EXPECT_FALSE(bank.add(QStringLiteral("새 문구")).isEmpty());
        EXPECT_FALSE(bank.remove(0).isEmpty());
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

// With an empty path, load still leaves the starter list in memory to search. Per the cases,
// spaces in the query are ignored, and an empty query matches every remark in order.
TEST(RemarkBank, SearchFindsEveryWordCaseAndSpacingAside)
{
    RemarkBank bank(QString{});
    bank.load();
    const QStringList all = RemarkBank::starterRemarks();
    struct Case {
        QString query;
        QStringList found;
    };
    const Case cases[] = {
        {QString(), all},
        {QStringLiteral("띄어 쓰기"), {all[3]}},
        {QStringLiteral("첫칸"), {all[0]}},
        {QStringLiteral("써 보세요"), {all[6], all[7]}},
        {QStringLiteral("없는말"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        QStringList found;
        // matching returns indices into remarks(), in list order.
        for (int i : bank.matching(c.query))
            found << bank.remarks()[i];
        EXPECT_EQ(found, c.found);
    }
}

// The list, driven by keys to whatever has the focus.
class RemarkListTest : public ::testing::Test {
protected:
    // The temporary folder is fresh, so the bank starts from the starter set.
    void SetUp() override
    {
        bank.load();
    }
    void open(const QString &selection = {})
    {
        // The dialog works on the fixture's own bank, so its adds and moves show in bank and in
        // the file.
        dialog = std::make_unique<TfrmRemarks>(bank, selection);
        dialog->show();
        dialog->activateWindow();
        // The key helpers send to QApplication's focus widget, which is only set once the window
        // is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    static QWidget *focused() { return QApplication::focusWidget(); }
    // Each character as the key press of a keyboard layout that types it.
    static void type(const QString &text)
    {
        for (const QChar ch : text) {
            // Key code 0 with only the character as text. Each press and release goes to whatever
            // has the focus at that moment.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(focused(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(focused(), &release);
        }
    }

    // Declared before bank, whose initializer calls dir.filePath: members are built in declaration
    // order, so the folder exists first.
    QTemporaryDir dir;
    RemarkBank bank{dir.filePath(QStringLiteral("remarks.txt"))};
    std::unique_ptr<TfrmRemarks> dialog;
};

TEST_F(RemarkListTest, TypingNarrowsTheListAndEnterInsertsThePickedRemark)
{
    open();
    ASSERT_EQ(focused(), dialog->edtSearch) << "the search line has the focus as the list opens";
    type(QStringLiteral("보세요"));
    // At least two matches, so one Down press has a second row to reach.
    ASSERT_GE(dialog->lstRemarks->count(), 2);
    QTest::keyClick(focused(), Qt::Key_Down);
    // The expected order is the bank's own search result for the same query.
    const QStringList found = [&] {
        QStringList l;
        for (int i : bank.matching(QStringLiteral("보세요")))
            l << bank.remarks()[i];
        return l;
    }();
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // One Down from the first match lands on the second, index 1 of found.
    EXPECT_EQ(dialog->chosen(), found[1]);
}

TEST_F(RemarkListTest, TheSelectionIsOfferedForAddingAndRefusalsAreSaidInTheDialog)
{
    // The selection passed in is offered in the remark box, ready to add.
    open(QStringLiteral("이 부분을 다시 읽어 보세요."));
    EXPECT_EQ(dialog->memRemark->toPlainText(), QStringLiteral("이 부분을 다시 읽어 보세요."));
    // Adding goes through the bank. A taken remark is appended, becomes the list's current row and
    // leaves the message line empty.
    QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    EXPECT_EQ(bank.remarks().last(), QStringLiteral("이 부분을 다시 읽어 보세요."));
    EXPECT_EQ(dialog->lstRemarks->currentItem()->text(), QStringLiteral("이 부분을 다시 읽어 보세요."));
    EXPECT_TRUE(dialog->lblMessage->text().isEmpty());

    // The same emoji the bank refuses on its own. Here the reason is shown in lblMessage instead
    // of closing the dialog.
    dialog->memRemark->setPlainText(QStringLiteral("잘했어요 😀"));
    QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    EXPECT_TRUE(dialog->lblMessage->text().contains(QStringLiteral("😀")));
    EXPECT_TRUE(dialog->isVisible()) << "a refusal keeps the list open";

    // Up moves the picked remark, and the file keeps the order.
    const int last = int(bank.remarks().size()) - 1;
    // The current row is still the remark added above, last in the list, since the refusal added
    // nothing.
    QTest::mouseClick(dialog->btnUp, Qt::LeftButton);
    EXPECT_EQ(bank.remarks()[last - 1], QStringLiteral("이 부분을 다시 읽어 보세요."));
    // A fresh bank on the same path shows the move reached the file, not just memory.
    RemarkBank reread(bank.path());
    reread.load();
    EXPECT_EQ(reread.remarks(), bank.remarks());
}

// A comment box with the remark keys, as the teacher's workspace sets them up.
class RemarkKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bank.load();
        // The callback is asked, per box, whether it accepts a remark. It returns the fixture's
        // keep flag, so a test can make the box say no.
        keys = std::make_unique<RemarkKeys>(bank, [this](StorableTextEdit *) { return keep; });
        keys->attach(&box);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        // compose and commit send to the focus widget, so the box must hold the focus.
        box.setFocus();
    }
    void compose(const QString &preedit)
    {
        // A preedit with no attributes: the syllable is shown but not yet committed.
        QInputMethodEvent e(preedit, {});
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
    void commit(const QString &text)
    {
        // A commit string with no preedit, as an input method sends when it hands over a finished
        // syllable.
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }

    RecordingDialogs dialogs;
    QTemporaryDir dir;
    RemarkBank bank{dir.filePath(QStringLiteral("remarks.txt"))};
    StorableTextEdit box;
    bool keep = true;
    std::unique_ptr<RemarkKeys> keys;
};

TEST_F(RemarkKeysTest, ARemarkLandsOnceWhereTheCaretWas)
{
    const QStringList r = RemarkBank::starterRemarks();
    struct Case {
        const char *name;
        QString before;   // text, caret at the end
        QString composing; // a syllable still being composed
        std::function<void(QWidget *)> press;
        QString after;
    };
    // Ctrl with digit n inserts starter remark n-1: Ctrl+1 gives r[0] and Ctrl+9 gives r[8].
    const auto ctrl = [](int n) {
        return [n](QWidget *w) { QTest::keyClick(w, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier); };
    };
    const auto f2 = [](QWidget *w) { QTest::keyClick(w, Qt::Key_F2); };
    // A syllable being composed is finished first and the remark follows it. After a running
    // number such as (3), one space comes before the remark unless the text already ends in one.
    const Case cases[] = {
        {"Ctrl+1 at the end", QStringLiteral("좋아요. "), {}, ctrl(1), QStringLiteral("좋아요. ") + r[0]},
        {"Ctrl+9", {}, {}, ctrl(9), r[8]},
        {"while a syllable is composed", QStringLiteral("가나"), QStringLiteral("다"), ctrl(2),
         QStringLiteral("가나다") + r[1]},
        {"after a running number", QStringLiteral("(3)"), {}, ctrl(4), QStringLiteral("(3) ") + r[3]},
        {"after a running number and its space", QStringLiteral("(3) "), {}, ctrl(4),
         QStringLiteral("(3) ") + r[3]},
        {"F2, the list's choice", QStringLiteral("끝"), QStringLiteral("말"), f2,
         QStringLiteral("끝말") + QStringLiteral("골라 넣은 문구")},
    };
    // The choice RecordingDialogs gives back when F2 opens the remark list.
    dialogs.remarkAnswer = QStringLiteral("골라 넣은 문구");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box.setPlainText(c.before);
        box.moveCursor(QTextCursor::End);
        if (!c.composing.isEmpty())
            compose(c.composing);
        c.press(&box);
        EXPECT_EQ(box.toPlainText(), c.after);
        // Inserting ends the composition, so nothing is left pending.
        EXPECT_TRUE(box.composing().isEmpty());
        // The input method hands the finished syllable over once more: it is not taken twice.
        if (!c.composing.isEmpty()) {
            // The syllable is already in the text, so this late commit must change nothing.
            commit(c.composing);
            EXPECT_EQ(box.toPlainText(), c.after);
        }
        EXPECT_EQ(box.textCursor().position(), c.after.size()) << "the caret follows the remark";
    }
}

// A box that says no still gets its composed syllable committed. A read-only box takes neither
// key, and F2 on it does not even open the list.
TEST_F(RemarkKeysTest, ABoxThatSaysNoOrTakesNoTextKeepsWhatItHad)
{
    box.setPlainText(QStringLiteral("가나"));
    box.moveCursor(QTextCursor::End);
    keep = false;
    compose(QStringLiteral("다"));
    QTest::keyClick(&box, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("가나다")) << "the syllable stays, the remark goes";

    keep = true;
    box.setReadOnly(true);
    QTest::keyClick(&box, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_F2);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("가나다"));
    EXPECT_EQ(dialogs.count(QStringLiteral("remark")), 0);

    // The list closed without a choice inserts nothing; the selection was offered.
    box.setReadOnly(false);
    box.selectAll();
    // remarkAnswer was never set in this fixture, so the list comes back without a choice and the
    // selected text stays as it was.
    QTest::keyClick(&box, Qt::Key_F2);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("가나다"));
    ASSERT_EQ(dialogs.count(QStringLiteral("remark")), 1);
    // The selection, here the whole box, is the text offered to the list.
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("가나다"));
}

// In the workspace: both comment boxes take the keys; a remark is a change of the correction
// and obeys the page comment's line limit.
TEST(RemarkKeysInTheWorkspace, BothCommentsTakeRemarksWithinTheirLimits)
{
    RecordingDialogs dialogs;
    TfmeTeacher frame;
    frame.resize(1000, 689);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    testsupport::openInFrame(frame, DemoData::gridAnswer(DemoData::kGridPupil), {});
    dialogs.remarkAnswer = QStringLiteral("문장을 짧게 쓰세요.");
    // Memo1 and Memo2 are the two comment boxes. F2 must insert the list's choice into each and
    // mark the correction modified.
    for (StorableTextEdit *box : {frame.Memo1, frame.Memo2}) {
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_F2);
        EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("문장을 짧게 쓰세요.")));
    }
    EXPECT_TRUE(frame.FModified);

    QStringList lines;
    // Fifty-five lines fill the page comment. Return then starts an empty 56th line, and the
    // remark F2 would put there is refused with the same notice a typed letter gets.
    for (int i = 1; i <= 55; ++i)
        lines << QString::number(i);
    frame.Memo2->setPlainText(lines.join(QLatin1Char('\n')));
    frame.Memo2->moveCursor(QTextCursor::End);
    QTest::keyClick(frame.Memo2, Qt::Key_Return);
    QTest::keyClick(frame.Memo2, Qt::Key_F2);
    EXPECT_EQ(frame.Memo2->toPlainText(), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
        << "a remark on a 56th line is refused like a typed letter";
    EXPECT_EQ(dialogs.notices().last(), QStringLiteral("더이상 추가 하실 수 없습니다.\r\n55라인까지만 입력가능합니다."));
}

} // namespace
