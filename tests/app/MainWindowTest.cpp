/*
 * Tests the main window's set-up from a launch file and its close and start-up paths. Each test
 * writes a list of fields, joined by U+0003, into a temporary folder and builds a TfrmMain from
 * that path. It then checks the window size, the picture and title-box geometry, the workspace
 * panels and the boxes captured by the fixture's RecordingDialogs. Other tests send mouse events
 * straight to the title and bottom pictures, plug a FakeFrame into FEditor and FTeacher to drive
 * FormClose, and call runMaruclass for starts with no argument or no converter.
 */
#include "app/AppMain.h"
#include "platform/Dialogs.h"
#include "platform/MaruError.h"
#include "TestSupport.h"
#include "app/TfrmMain.h"
#include "platform/WorkspaceFrame.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

// Builds the bytes of a launch file: the fields separated by the character U+0003 and encoded as
// UTF-8, with no trailing separator; an empty list gives an empty file.
QByteArray launchBytes(const QStringList &fields)
{
    return fields.join(QChar(0x03)).toUtf8(); // the tests use ASCII, and Korean only where noted
}

class MainWindowTest : public ::testing::Test {
protected:
    // Files go under the fixture's QTemporaryDir, so they vanish with it; the name parameter lets
    // one test keep two launch files side by side.
    QString writeLaunch(const QStringList &fields, const QString &name = "launch.txt")
    {
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, launchBytes(fields));
        return path;
    }
    QTemporaryDir dir;
    // The tests read back the boxes shown through shown, notices(), errors() and count(), and
    // script the answers to yes/no questions through yesNoAnswers.
    RecordingDialogs dialogs;
};

// The first field picks the window size: 818 x 628 for S001, 1018 x 758 for T001 and 937 x 758 for
// C001. Field 6 of kS001 ("1") keeps the title box enabled and field 7 is the text it shows.
const QStringList kS001 = {"S001", "1001", "pw", "0", "KEY", "", "1", "title", "0", "0"};
const QStringList kT001 = {"T001", "T9", "pw", "0", "KEY", "1001", "", "", "1", "t", "90"};
const QStringList kC001 = {"C001", "T9", "pw", "0", "KEY", "", "", "t", "90"};

// Builds the event with both its local and global positions and sends it synchronously, so its
// effect can be checked on the next line without a real cursor or window focus.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// saveFromClose counts the call before it may throw, so a failing save still counts as one save;
// only a successful save clears modified.
class FakeFrame : public WorkspaceFrame {
public:
    bool modified = true;
    bool saveable = true;
    bool failSave = false;
    int saves = 0;
    bool isModified() const override { return modified; }
    bool canSave() const override { return saveable; }
    void saveFromClose() override
    {
        ++saves;
        if (failSave)
            throw MaruError("save failed");
        modified = false;
    }
};

} // namespace

// The two small pictures are placed from the right edge: for S001, with width 818, Image2 lands at
// x 776 and Image3 at x 792. The title box keeps the same geometry at every width.
TEST_F(MainWindowTest, ModeSizesAndPictures)
{
    struct Case {
        QStringList fields;
        int width, height;
    };
    const Case cases[] = {{kS001, 818, 628}, {kT001, 1018, 758}, {kC001, 937, 758}};
    for (const auto &c : cases) {
        TfrmMain w(writeLaunch(c.fields));
        EXPECT_EQ(w.size(), QSize(c.width, c.height)) << c.fields[0].toStdString();
        EXPECT_EQ(w.Image2->geometry(), QRect(c.width - 42, 8, 15, 15));
        EXPECT_EQ(w.Image3->geometry(), QRect(c.width - 26, 8, 15, 15));
        EXPECT_EQ(w.workPanels().size(), 1);
        EXPECT_EQ(w.imgTop->geometry(), QRect(0, 0, c.width, 34));
        EXPECT_EQ(w.pnlMenu->height(), 26);
        EXPECT_EQ(w.txtTitle->geometry(), QRect(48, 4, 573, 20));
        EXPECT_EQ(w.pnlMenu->palette().color(QPalette::Window), QColor(0xFF, 0xEE, 0xC9));
        EXPECT_FALSE(w.imgTop->pixmap().isNull()) << "frame pictures are built in";
    }
    // Checked after all three windows, so an error from any of them fails the test, with every
    // error text joined into the message.
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join("|").toStdString();
}

TEST_F(MainWindowTest, TitleBoxByMode)
{
    TfrmMain answer(writeLaunch(kS001));
    EXPECT_EQ(answer.txtTitle->text(), QStringLiteral("title"));
    EXPECT_TRUE(answer.txtTitle->isEnabled());
    QStringList readOnly = kS001;
    // Setting field 6 to "0" gives a disabled title box; kC001 has no "1" in that place and is
    // disabled as well.
    readOnly[6] = "0";
    TfrmMain ro(writeLaunch(readOnly));
    EXPECT_FALSE(ro.txtTitle->isEnabled());
    TfrmMain review(writeLaunch(kC001));
    EXPECT_FALSE(review.txtTitle->isEnabled());
}

TEST_F(MainWindowTest, MissingFileUnknownCodeAndMissingFields)
{
    const QString missing = dir.filePath("nope.txt");
    // A missing file raises a notice naming the path, not an error, and the window keeps its base
    // size of 638 x 448 with no workspace.
    TfrmMain a(missing);
    EXPECT_EQ(dialogs.notices(), QStringList{missing + QStringLiteral(" 을 찾을 수 없습니다.")});
    EXPECT_EQ(a.size(), QSize(638, 448));
    EXPECT_TRUE(a.workPanels().isEmpty());

    dialogs.shown.clear();
    // A code in lower case is not recognised: no box at all is shown and no workspace is made.
    TfrmMain b(writeLaunch({"s001", "x"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(b.workPanels().isEmpty());

    // With T001 and only three fields, the size is already applied and one panel is already made
    // when the short list raises the error, and none of this is undone.
    TfrmMain c(writeLaunch({"T001", "T9", "pw"}));
    EXPECT_EQ(dialogs.errors().size(), 1) << "a short field list ends the set-up in the error box";
    EXPECT_EQ(c.size(), QSize(1018, 758)) << "what was set up before stays";
    EXPECT_EQ(c.workPanels().size(), 1);
}

// A file far larger than any launch file is refused in the error box before any workspace is
// made, whatever its first fields say.
TEST_F(MainWindowTest, AnOversizedLaunchFileOpensNothing)
{
    const QString path = dir.filePath("huge.maru");
    // Appending kMaxBytes spaces puts the file over the limit by the length of its valid fields,
    // so only the size check can refuse it.
    testsupport::writeFile(path, launchBytes(kS001) + QByteArray(Launch::kMaxBytes, ' '));
    TfrmMain w(path);
    EXPECT_EQ(dialogs.errors(), QStringList{path + QStringLiteral(" 은(는) 실행 정보 파일이 아닙니다.")});
    EXPECT_TRUE(w.workPanels().isEmpty());
    EXPECT_EQ(w.size(), QSize(638, 448));
}

TEST_F(MainWindowTest, NoAnswerUrlInCorrectionModeIsANotice)
{
    QStringList t = kT001;
    // Field 6 emptied in a T001 list brings up a notice and not an error.
    t[6] = "";
    TfrmMain w(writeLaunch(t));
    EXPECT_EQ(dialogs.notices(), QStringList{QStringLiteral("답안지가 없습니다.")});
}

TEST_F(MainWindowTest, ASecondLaunchStacksOnTop)
{
    TfrmMain w(writeLaunch(kS001));
    // Loading a second file into the same window resizes it to the latest code. The new panel
    // comes after the first in Panel1's children, so it is stacked above the first, which stays
    // visible.
    w.LoadLaunchFile(writeLaunch(kT001, "second.txt"));
    EXPECT_EQ(w.size(), QSize(1018, 758));
    ASSERT_EQ(w.workPanels().size(), 2);
    const QObjectList children = w.Panel1->children();
    EXPECT_LT(children.indexOf(w.workPanels()[0]), children.indexOf(w.workPanels()[1])) << "newest on top";
    EXPECT_TRUE(w.workPanels()[0]->isVisibleTo(&w)) << "the earlier workspace stays";
}

TEST_F(MainWindowTest, DragByTitleWithAnyButtonAndResizeOnlyVertically)
{
    TfrmMain w(writeLaunch(kS001));
    w.move(100, 100);
    w.show();
    const QRect before = w.geometry();
    // A right-button press on the title picture starts the drag just as a left-button press would;
    // the move from (200, 20) to (230, 35) shifts the window by (30, 15) and leaves its size
    // unchanged.
    sendMouse(w.imgTop, QEvent::MouseButtonPress, {200, 20}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(w.FDragging);
    sendMouse(w.imgTop, QEvent::MouseMove, {230, 35}, Qt::NoButton, Qt::RightButton);
    sendMouse(w.imgTop, QEvent::MouseButtonRelease, {230, 35}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(w.FDragging);
    EXPECT_EQ(w.pos(), before.topLeft() + QPoint(30, 15));
    EXPECT_EQ(w.size(), before.size());

    const QPoint pos = w.pos();
    // A double-click on the title neither moves the window nor maximises it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(200, 20), QPointF(w.imgTop->mapToGlobal(QPoint(200, 20))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.imgTop, &dbl);
    EXPECT_EQ(w.pos(), pos);
    EXPECT_FALSE(w.isMaximized());

    const int h = w.height();
    // Dragging the bottom picture down by 40 grows only the height. The width stays at S001's 818,
    // and the picture follows the new bottom edge.
    sendMouse(w.imgBottom, QEvent::MouseButtonPress, {100, 4}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.imgBottom, QEvent::MouseMove, {100, 44}, Qt::NoButton, Qt::LeftButton);
    sendMouse(w.imgBottom, QEvent::MouseButtonRelease, {100, 44}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.height(), h + 40);
    EXPECT_EQ(w.width(), 818);
    EXPECT_EQ(w.imgBottom->geometry().bottom(), w.height() - 1);
    w.hide();
}

TEST_F(MainWindowTest, ClosingAsksOnlyForFramesWithUnsavedWork)
{
    struct Case {
        const char *what;
        bool modified, saveable, failSave;
        QList<bool> answers;
        int asks, saves;
        bool closes;
    };
    // FormClose asks only when the frame is both modified and saveable. Answering "no" closes
    // without saving, and a save that throws shows one error and keeps the window open.
    const Case cases[] = {
        {"unmodified", false, true, false, {}, 0, 0, true},
        {"read-only", true, false, false, {}, 0, 0, true},
        {"no", true, true, false, {false}, 1, 0, true},
        {"yes", true, true, false, {true}, 1, 1, true},
        {"yes, save fails", true, true, true, {true}, 1, 1, false},
    };
    for (const auto &c : cases) {
        // The path does not exist, so no workspace is made and the fake frame is wired in by hand.
        // Clearing shown drops the missing-file notice, so the question is the first entry.
        TfrmMain w(dir.filePath("none"));
        dialogs.shown.clear();
        auto *frame = new FakeFrame;
        frame->setParent(w.Panel1);
        frame->modified = c.modified;
        frame->saveable = c.saveable;
        frame->failSave = c.failSave;
        w.FEditor = frame;
        dialogs.yesNoAnswers = c.answers;
        EXPECT_EQ(w.FormClose(), c.closes) << c.what;
        EXPECT_EQ(dialogs.count("ask"), c.asks) << c.what;
        EXPECT_EQ(frame->saves, c.saves) << c.what;
        if (c.asks) {
            EXPECT_EQ(dialogs.shown.first().text, QStringLiteral("저장하시겠습니까"));
            EXPECT_EQ(dialogs.shown.first().caption, QStringLiteral("확인"));
        }
        EXPECT_EQ(dialogs.count("error"), c.failSave ? 1 : 0) << c.what;
    }
}

// The review frame cannot save, but that does not stop the question about the editor: one question
// is asked, the editor is saved once and the review frame is never saved.
TEST_F(MainWindowTest, ViewOnlyCorrectionDoesNotHideUnsavedAnswerBeneath)
{
    TfrmMain w(dir.filePath("none"));
    auto *editor = new FakeFrame;
    editor->setParent(w.Panel1);
    auto *review = new FakeFrame;
    review->setParent(w.Panel1);
    review->saveable = false;
    w.FEditor = editor;
    w.FTeacher = review;
    dialogs.shown.clear();
    dialogs.yesNoAnswers = {true};
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 1);
    EXPECT_EQ(editor->saves, 1);
    EXPECT_EQ(review->saves, 0);
}

TEST_F(MainWindowTest, WithoutTheKoreanConverterTheProgramSaysSoAndStops)
{
    // Without it every answer would be read and saved as empty text.
    const QString launch = writeLaunch(kS001);
    // The second argument reports the converter as absent. The run returns 1 after exactly one
    // error that names code page 949, and no main window is left behind.
    EXPECT_EQ(runMaruclass({"maruclass", launch}, [] { return false; }), 1);
    ASSERT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(dialogs.errors()[0].contains(QStringLiteral("코드 페이지 949"))) << dialogs.errors()[0].toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmMain *>(w), nullptr);
    // This machine has the converter.
    EXPECT_TRUE(Cp949::available());
}

TEST_F(MainWindowTest, NoArgumentShowsTheNoticeAndEnds)
{
    // With only the program name, the run returns 0 after a single notice, and no main window is
    // created.
    EXPECT_EQ(runMaruclass({"maruclass"}), 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("이 프로그램은 단독으로 실행할수 없습니다."));
    EXPECT_EQ(dialogs.shown[0].caption, QStringLiteral("안내"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmMain *>(w), nullptr);
}
