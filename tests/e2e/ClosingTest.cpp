// Closing the main window with unsaved work, end to end against the stand-in course server:
// the question "저장하시겠습니까" for every workspace with unsaved changes (a later launch stacks
// a new one over the old), what 예, 아니요 and Esc do to the window, the server and the drafts.
#include "DemoServerTest.h"

#include "manuscript/TMarEdit.h"
#include "records/Drafts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace {

// Fixture for the close tests: it writes launch files for a pupil (S001) or a teacher (T001),
// names the draft each side keeps, and commits text into a workspace without a shown window or
// focus.
class Closing : public DemoServerTest {
protected:
    // S001: pupil, password, load (when there is a saved answer), key, answer URL, editable,
    // title, fixed sheet, sheet kind.
    QString s001(const char *pupil)
    {
        // The load field is "1" only when the store already holds an answer for this pupil; a
        // pupil with no answer yet gets "0".
        const char *load = store.answer(pupil) ? "1" : "0";
        // The key is read from the store when the file is written, and each call to write makes a
        // new numbered launch file.
        return write({"S001", pupil, DemoData::kPassword, load, QString::fromLatin1(*store.lectureKey(pupil)),
                      answerUrl(pupil), "1", QStringLiteral("제목"), "0", "1"});
    }
    // T001 with the scoring sheet.
    QString t001(const char *pupil)
    {
        // Fields in order: teacher, password, load correction, the teacher's initial key, pupil,
        // answer URL, correction URL, editable, title, point "59", an empty discussion URL and "Y"
        // for the scoring sheet.
        return write({"T001", DemoData::kTeacher, DemoData::kPassword, "1",
                      QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)), pupil, answerUrl(pupil),
                      correctionUrl(pupil), "1", QStringLiteral("제목"), "59", QString(), "Y"});
    }
    // Both identities are keyed by the pupil's answer URL; the correction's identity also names
    // the teacher, and the kinds differ.
    DraftIdentity answerId(const char *pupil) const { return {DraftKind::Answer, pupil, QString(), answerUrl(pupil)}; }
    DraftIdentity correctionId(const char *pupil) const
    {
        return {DraftKind::Correction, pupil, DemoData::kTeacher, answerUrl(pupil)};
    }
    // A draft counts as kept while a file exists at its path; saving or 아니요 is expected to remove
    // that file.
    bool draftKept(const DraftIdentity &id) const { return QFileInfo::exists(Drafts().pathOf(id)); }

    // Each syllable is sent as its own input-method commit, the way an input method hands over
    // finished syllables, straight to the editor's edt.
    static void typeInto(TfmeEditor &e, const QString &syllables)
    {
        for (const QChar s : syllables) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(s));
            QCoreApplication::sendEvent(e.edt, &commit);
        }
    }
    // The teacher's overall comment gets the whole text in one commit, into Memo1.
    static void typeInto(TfmeTeacher &t, const QString &text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(t.Memo1, &commit);
    }
};

// The answer's and the correction's workspace alike: Esc (or the box's close button) calls the
// close off, 아니요 closes without saving and throws the draft away, 예 saves.
TEST_F(Closing, EscKeepsTheWindowNoThrowsTheDraftAwayYesSaves)
{
    struct Side {
        const char *what;
        const char *pupil;
        bool teacher;
    };
    // The pupil side edits kNewPupil's answer, and the teacher side corrects kGridPupil.
    const Side sides[] = {{"pupil", DemoData::kNewPupil, false}, {"teacher", DemoData::kGridPupil, true}};
    struct Case {
        const char *what;
        // An empty answer stands for Esc, or the box's close button.
        std::optional<bool> answer;
        bool closes, saved, draftKept;
    };
    const Case cases[] = {
        {"Esc", std::nullopt, false, false, true},
        {"아니요", false, true, false, false},
        {"예", true, true, true, false},
    };
    for (const Side &side : sides) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(side.what) + ", " + c.what);
            const DraftIdentity id = side.teacher ? correctionId(side.pupil) : answerId(side.pupil);
            // These are snapshots taken before the window exists: the correction packet (empty
            // when there is none) and the count of answer saves.
            const QByteArray correctionBefore = store.correction(side.pupil).value_or(QByteArray());
            const int answerSavesBefore = store.answerSaves(side.pupil);
            {
                auto w = std::make_unique<TfrmMain>(side.teacher ? t001(side.pupil) : s001(side.pupil));
                useServer();
                WorkspaceFrame *frame = side.teacher ? static_cast<WorkspaceFrame *>(teacherOf(*w))
                                                     : static_cast<WorkspaceFrame *>(editorOf(*w));
                ASSERT_NE(frame, nullptr);
                w->show();
                if (side.teacher)
                    typeInto(*teacherOf(*w), QStringLiteral("고친 총평"));
                else
                    typeInto(*editorOf(*w), QStringLiteral("새글"));
                ASSERT_TRUE(frame->isModified());
                // The draft is written at once instead of waiting for its timer, so a draft exists
                // before the close question.
                if (side.teacher)
                    teacherOf(*w)->writeDraft();
                else
                    editorOf(*w)->writeDraft();
                ASSERT_TRUE(draftKept(id));

                // The earlier record is cleared so that count("ask") sees only the close question,
                // which gets exactly this case's answer.
                dialogs.shown.clear();
                dialogs.cancellableAnswers = {c.answer};
                // close() runs the window's close event and returns false when the close is called
                // off.
                EXPECT_EQ(w->close(), c.closes) << "through the window's own close";
                EXPECT_EQ(dialogs.count("ask"), 1);
                EXPECT_EQ(w->isVisible(), !c.closes);
                EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
                // Esc leaves the window open with its changes, so it is hidden by hand.
                if (!c.closes) {
                    EXPECT_TRUE(frame->isModified()) << "nothing thrown away";
                    w->hide();
                }
            }
            // On the teacher's side a save shows as a changed correction packet; on the pupil's
            // side it shows as one more answer save, for example 3 becoming 4.
            const bool saved = side.teacher ? store.correction(side.pupil).value_or(QByteArray()) != correctionBefore
                                            : store.answerSaves(side.pupil) != answerSavesBefore;
            EXPECT_EQ(saved, c.saved) << "on the server";
            EXPECT_EQ(draftKept(id), c.draftKept) << "the draft";
            // The draft is removed so the next case starts with none; after 아니요 or 예 it is already
            // gone.
            Drafts().remove(id);
        }
    }
}

// A later launch stacks a new workspace over the first: closing asks about each with unsaved
// changes, the newest first, each on top while it is asked.
TEST_F(Closing, EveryStackedWorkspaceWithUnsavedWorkIsAskedAboutNewestFirst)
{
    // This records which workspace is on top at each question, then answers from
    // cancellableAnswers as the recording dialogs do.
    struct Asked : RecordingDialogs {
        std::function<QString()> onTop;
        QStringList order;
        std::optional<bool> askYesNoOrCancel(const QString &text, const QString &caption) override
        {
            order << onTop();
            return RecordingDialogs::askYesNoOrCancel(text, caption);
        }
    };
    struct Case {
        const char *what;
        QList<std::optional<bool>> answers; // newest first
        bool refuse;                        // the server refuses every save
        QStringList asked;
        bool closes;
        bool firstSaved, secondSaved; // the answer of the first launch, of the second
        bool firstDraft, secondDraft;
    };
    // In the failed-save case, 예 on the newest meets a refusing server: one error is shown, the
    // close is called off, the first workspace is never asked, and both drafts stay. In the Esc
    // case, Esc on the first calls the whole close off, so the 아니요 given to the newest throws
    // nothing away.
    const Case cases[] = {
        {"예 to both", {true, true}, false, {"second", "first"}, true, true, true, false, false},
        {"아니요 to the newest, 예 to the first", {false, true}, false, {"second", "first"}, true, true, false, false, false},
        {"a failed save keeps the window open", {true}, true, {"second"}, false, false, false, true, true},
        {"Esc on the second question", {false, std::nullopt}, false, {"second", "first"}, false, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        // The first launch is kGridPupil's answer, and the second is kNewPupil's.
        const int firstBefore = store.answerSaves(DemoData::kGridPupil);
        const int secondBefore = store.answerSaves(DemoData::kNewPupil);
        {
            TfrmMain w(s001(DemoData::kGridPupil));
            useServer();
            TfmeEditor *first = editorOf(w);
            ASSERT_NE(first, nullptr);
            typeInto(*first, QStringLiteral("첫째"));
            first->writeDraft();
            // The second launch stacks a new workspace in the same window, and editorOf then
            // returns the new editor.
            w.LoadLaunchFile(s001(DemoData::kNewPupil));
            useServer();
            TfmeEditor *second = editorOf(w);
            ASSERT_NE(second, first);
            typeInto(*second, QStringLiteral("둘째"));
            second->writeDraft();
            ASSERT_TRUE(first->isModified() && second->isModified());
            // raise() moves a widget to the end of its parent's children, so the last work panel
            // found is the one on top. Anything other than the first workspace's panel counts as
            // "second".
            asked.onTop = [&] {
                const QWidget *top = nullptr;
                for (QObject *child : w.Panel1->children())
                    if (w.workPanels().contains(static_cast<QWidget *>(child)))
                        top = static_cast<QWidget *>(child);
                return top == first->parentWidget() ? QStringLiteral("first") : QStringLiteral("second");
            };
            asked.cancellableAnswers = c.answers;
            // The server refuses only during FormClose and is reset right after it.
            server.setFault(c.refuse ? CourseServer::Fault::Refuse : CourseServer::Fault::None);
            EXPECT_EQ(w.FormClose(), c.closes);
            server.setFault(CourseServer::Fault::None);
            EXPECT_EQ(asked.order, c.asked);
            // Each refused save shows exactly one error.
            EXPECT_EQ(asked.errors().size(), c.refuse ? 1 : 0);
            if (!c.closes)
                EXPECT_EQ(asked.onTop(), QStringLiteral("second")) << "the newest stays on top";
        }
        EXPECT_EQ(store.answerSaves(DemoData::kGridPupil) > firstBefore, c.firstSaved);
        EXPECT_EQ(store.answerSaves(DemoData::kNewPupil) > secondBefore, c.secondSaved);
        EXPECT_EQ(draftKept(answerId(DemoData::kGridPupil)), c.firstDraft);
        EXPECT_EQ(draftKept(answerId(DemoData::kNewPupil)), c.secondDraft);
        Drafts().remove(answerId(DemoData::kGridPupil));
        Drafts().remove(answerId(DemoData::kNewPupil));
    }
}

// The title is part of the answer: a title typed and not saved is unsaved work.
TEST_F(Closing, AnEditedTitleAloneIsAskedAbout)
{
    TfrmMain w(s001(DemoData::kGridPupil));
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    w.show();
    w.activateWindow();
    // Clicks and key presses need the window to be active, so the test waits for that before
    // typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.txtTitle, Qt::LeftButton);
    // End puts the cursor after the downloaded title "제목", so typing "2" makes it "제목2".
    QTest::keyClick(w.txtTitle, Qt::Key_End);
    QTest::keyClicks(w.txtTitle, "2");
    dialogs.shown.clear();
    dialogs.cancellableAnswers = {true};
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 1);
    // The stored title is code page 949 and is decoded before it is compared.
    EXPECT_EQ(Cp949::decode(*store.answerTitle(DemoData::kGridPupil)), QStringLiteral("제목2")) << "saved";
    w.hide();
}

} // namespace
