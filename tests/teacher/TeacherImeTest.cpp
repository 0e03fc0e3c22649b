// The teacher's text boxes with a Korean input method: the overall comment (총평), the page
// comment (첨삭지도) and the text dialog of a mark. A syllable composed in one of them while the
// teacher clicks into another lands once, where it was composed. Qt commits it there before the
// focus moves; ibus hands it over again a few milliseconds later to whatever has the focus
// then, fcitx5 does not.
#include "CorrectionFixtures.h"
#include "DemoData.h"
#include "ImeEvents.h"
#include "TestSupport.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "platform/Dialogs.h"
#include "teacher/Palette.h"
#include "teacher/TfmeTeacher.h"
#include "teacher/TfrmText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Types syllables into the focused control, the last one left composing.
void type(Ime ime, const QString &syllables)
{
    typeIme(QApplication::focusWidget(), ime, syllables);
}

// Qt's commit of the shown syllable into the control the focus leaves.
void focusLeaves(const QString &shown)
{
    sendIme(QApplication::focusWidget(), QString(), shown);
}

// ibus's copy of a finished syllable, to whatever has the focus by then.
void copyArrives(Ime ime, const QString &syllable)
{
    if (ime == Ime::Ibus)
        copyIme(QApplication::focusWidget(), ime, syllable);
}

// The window comes to the front and takes the keyboard, as a click on it makes it do (the
// offscreen platform activates no window by itself once another has been active).
bool activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The real text dialog of a mark, with a script that runs while it is open.
class RealTextDialog : public RecordingDialogs {
public:
    std::function<void(TfrmText &)> inside;
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override
    {
        QTimer::singleShot(0, [this] {
            auto *dialog = qobject_cast<TfrmText *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no text dialog";
                return;
            }
            if (!activate(dialog))
                ADD_FAILURE() << "the text dialog never became active";
            else if (inside)
                inside(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        return TfrmText::Execute(text, point);
    }
};

class TeacherIme : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(1000, 689);
        frame.show();
        ASSERT_TRUE(activate(&frame));
        testsupport::openInFrame(frame, DemoData::gridAnswer(DemoData::kGridPupil));
        for (QToolButton *b : frame.toolButtons)
            if (b->property("Tag").toInt() == toOrdinal(TDrawTool::dtText))
                QTest::mouseClick(b, Qt::LeftButton);
        QTest::mousePress(frame.Board, Qt::LeftButton, {}, {100, 100});
        QTest::mouseMove(frame.Board, {120, 120});
        QTest::mouseRelease(frame.Board, Qt::LeftButton, {}, {120, 120});
        ASSERT_EQ(frame.Board->Items().Count(), 1);
        mark = frame.Board->Items().Item(0);
        QTest::mouseClick(frame.Board, Qt::LeftButton, {}, {110, 110});
    }

    // The mark's text as the dialog edits it: without the line ends the workspace adds.
    QString markText() const { return QString(mark->Text()).remove(QStringLiteral("\r\n")); }

    RealTextDialog dialogs;
    TfmeTeacher frame;
    TBoardItem *mark = nullptr;
};

TEST_F(TeacherIme, ASyllableComposedInOneTextBoxStaysThereWhenTheTeacherClicksIntoAnother)
{
    enum Box { Overall, Page, Dialog };
    const char *names[] = {"총평", "첨삭지도", "the mark's text dialog"};
    struct Case {
        Box from, to;
    } cases[] = {{Overall, Page}, {Page, Overall}, {Overall, Dialog}, {Page, Dialog}, {Dialog, Overall}, {Dialog, Page}};
    auto memo = [&](Box box) { return box == Overall ? frame.Memo1 : frame.Memo2; };
    auto text = [&](Box box) { return box == Dialog ? markText() : memo(box)->toPlainText(); };
    for (const Case &c : cases) {
        for (Ime ime : {Ime::Ibus, Ime::Fcitx5}) {
            SCOPED_TRACE(std::string(names[c.from]) + " -> " + names[c.to] + (ime == Ime::Ibus ? ", ibus" : ", fcitx5"));
            frame.Memo1->clear();
            frame.Memo2->clear();
            ASSERT_TRUE(activate(&frame));
            if (c.from == Dialog) {
                // Typed in the dialog, which the teacher closes with 저장 (the button takes the
                // focus on the press); then a click into the comment.
                dialogs.inside = [&](TfrmText &d) {
                    d.memText->clear();
                    QTest::mouseClick(d.memText, Qt::LeftButton);
                    type(ime, QStringLiteral("가나다"));
                    focusLeaves(QStringLiteral("다"));
                    QTest::mouseClick(d.btnOk, Qt::LeftButton);
                };
                QTest::mouseDClick(frame.Board, Qt::LeftButton, {}, {110, 110});
                ASSERT_TRUE(activate(&frame));
                QTest::mouseClick(memo(c.to), Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), memo(c.to));
                copyArrives(ime, QStringLiteral("다"));
                type(ime, QStringLiteral("라"));
                focusLeaves(QStringLiteral("라"));
            } else {
                QTest::mouseClick(memo(c.from), Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), memo(c.from));
                type(ime, QStringLiteral("가나다"));
                focusLeaves(QStringLiteral("다"));
                if (c.to == Dialog) {
                    // A double click on the mark: the board takes the focus on the press, the
                    // dialog opens and the copy reaches its text box.
                    dialogs.inside = [&](TfrmText &d) {
                        d.memText->clear();
                        QTest::mouseClick(d.memText, Qt::LeftButton);
                        copyArrives(ime, QStringLiteral("다"));
                        type(ime, QStringLiteral("라"));
                        focusLeaves(QStringLiteral("라"));
                        QTest::mouseClick(d.btnOk, Qt::LeftButton);
                    };
                    QTest::mouseDClick(frame.Board, Qt::LeftButton, {}, {110, 110});
                } else {
                    QTest::mouseClick(memo(c.to), Qt::LeftButton);
                    ASSERT_EQ(QApplication::focusWidget(), memo(c.to));
                    copyArrives(ime, QStringLiteral("다"));
                    type(ime, QStringLiteral("라"));
                    focusLeaves(QStringLiteral("라"));
                }
            }
            EXPECT_EQ(text(c.from), QStringLiteral("가나다")) << "where it was composed";
            EXPECT_EQ(text(c.to), QStringLiteral("라")) << "the box clicked takes only what was typed there";
        }
    }
}

} // namespace
