// The correction and review set-ups against the stand-in course server and its demo data.
#include "DemoServerTest.h"
#include "CourseServer.h"
#include "CourseStore.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "app/TfrmMain.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "manuscript/TfmeEditor.h"
#include "net/ServerConfig.h"
#include "net/TfrmProBar.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "teacher/TScoreGrid.h"
#include "teacher/TfmeTeacher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

class TeacherSetup : public DemoServerTest {
protected:
    // T001: teacher, password, load correction, key, pupil, answer URL, correction URL,
    // editable, title, point[, discussion URL[, score sheet]].
    QStringList t001(const char *pupil, const char *load = "1", const char *editable = "1") const
    {
        return {"T001", DemoData::kTeacher, DemoData::kPassword, load,
                QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)), pupil, answerUrl(pupil),
                correctionUrl(pupil), editable, QStringLiteral("『어린 왕자』를 읽고"), "0"};
    }
    // C001: teacher, password, load flag, key, answer URL, correction URL, title, point[, discussion
    // URL[, score sheet]].
    QStringList c001(const char *pupil, const char *load = "0") const
    {
        return {"C001", DemoData::kTeacher, DemoData::kPassword, load,
                QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)), answerUrl(pupil),
                correctionUrl(pupil), QStringLiteral("『어린 왕자』를 읽고"), "59"};
    }



};

} // namespace

TEST_F(TeacherSetup, FlagsShowAndEnableByModeAndFieldCount)
{
    struct Case {
        const char *what;
        QStringList fields;
        bool scoreTab, discussion, pointBox;
        int width;
    };
    auto with = [](QStringList f, std::initializer_list<QString> tail) {
        for (const QString &t : tail)
            f << t;
        return f;
    };
    const QStringList t = t001(DemoData::kGridPupil);
    const QStringList c = c001(DemoData::kGridPupil);
    const Case cases[] = {
        {"T001, 11 fields", t, false, false, false, 1018},
        {"T001, 12 fields: no score sheet flag", with(t, {"http://x/d"}), false, true, false, 1018},
        {"T001, blank discussion", with(t, {"   ", "Y"}), true, false, false, 1018},
        {"T001, sheet Y", with(t, {"http://x/d", "Y"}), true, true, false, 1018},
        {"T001, sheet N: the teacher types the point", with(t, {"", "N"}), false, false, true, 1018},
        {"C001, 9 fields", c, false, false, false, 937},
        {"C001, sheet N: still no typing", with(c, {"http://x/d", "N"}), false, true, false, 937},
        {"C001, sheet Y", with(c, {"", "Y"}), true, false, false, 937},
    };
    for (const Case &k : cases) {
        TfrmMain w(write(k.fields));
        TfmeTeacher *f = teacherOf(w);
        ASSERT_NE(f, nullptr) << k.what;
        EXPECT_TRUE(dialogs.errors().isEmpty()) << k.what << dialogs.errors().join('|').toStdString();
        EXPECT_EQ(w.width(), k.width) << k.what;
        EXPECT_EQ(f->Image6->isVisibleTo(f), k.scoreTab) << k.what;
        EXPECT_EQ(f->Label13->isVisibleTo(f), k.scoreTab) << k.what;
        EXPECT_EQ(f->Label14->isVisibleTo(f), k.scoreTab) << k.what;
        EXPECT_EQ(f->btnAG->isVisibleTo(f), k.discussion) << k.what;
        EXPECT_EQ(f->ComboBox1->isEnabled(), k.pointBox) << k.what;
        EXPECT_FALSE(w.txtTitle->isEnabled()) << k.what;
        EXPECT_EQ(w.txtTitle->text(), QStringLiteral("『어린 왕자』를 읽고")) << k.what;
        EXPECT_EQ(f->pageList().size(), 3) << k.what;
        // Whatever the top bar shows stays inside it, and nothing covers anything else.
        QList<QWidget *> shown;
        for (QWidget *c : f->pnlTop->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(f->pnlTop))
                shown << c;
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(f->pnlTop->rect().contains(shown[i]->geometry()))
                << k.what << ": " << shown[i]->objectName().toStdString();
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << k.what << ": " << shown[i]->objectName().toStdString() << " covers "
                    << shown[j]->objectName().toStdString();
        }
    }
}

TEST_F(TeacherSetup, ReopenShowsTheSavedCorrection)
{
    TfrmMain w(write(t001(DemoData::kGridPupil, "1")));
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_FALSE(f->FModified);
    EXPECT_EQ(f->Board->Items().Count(), 5) << "page 1's marks";
    EXPECT_TRUE(f->Memo2->toPlainText().startsWith(QStringLiteral("(1) 문장이 너무 길어요.")));
    EXPECT_EQ(f->Memo1->toPlainText(),
              QStringLiteral("어린 왕자의 여행을 차례대로 잘 정리했어요.\n다음에는 내 생각을 조금 더 길게 써 보세요."));
    // The scores with the box ticked; ticking recomputed the total from them: 55 + 24 - 20.
    EXPECT_EQ(f->scores().cell(2, 1), QStringLiteral("55"));
    EXPECT_EQ(f->scores().cell(2, 4), QStringLiteral("24"));
    EXPECT_TRUE(f->CheckBox1->isChecked());
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("59")) << "not the launch file's 0";

    f->cmbList->setCurrentIndex(2);
    f->cmbListChange();
    EXPECT_EQ(f->Board->Items().Count(), 3) << "page 3's marks";
    EXPECT_EQ(f->Board->Items().Item(0)->GetDrawTool(), TDrawTool::dt44);
    EXPECT_EQ(f->Board->Items().Item(0)->ReportPoint(), QStringLiteral("-1"));
    EXPECT_TRUE(f->Memo2->toPlainText().startsWith(QStringLiteral("(1) 이 문단의")));

    // Not asked to load the correction: a fresh one.
    TfrmMain fresh(write(t001(DemoData::kGridPupil, "0")));
    EXPECT_EQ(teacherOf(fresh)->Board->Items().Count(), 0);
    EXPECT_TRUE(teacherOf(fresh)->Memo1->toPlainText().isEmpty());
}

TEST_F(TeacherSetup, ReviewLoadsTheCorrectionWhateverItsLoadFlagAndEndsViewOnly)
{
    TfrmMain w(write(c001(DemoData::kGridPupil, "0")));
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Board->Items().Count(), 5);
    EXPECT_TRUE(f->FViewOnly);
    EXPECT_TRUE(f->Board->ViewOnly);
    EXPECT_FALSE(f->CheckBox1->isEnabled());
    EXPECT_FALSE(f->ComboBox1->isEnabled());
    EXPECT_FALSE(f->pnlLeft->isVisibleTo(f));
    EXPECT_FALSE(f->btn1->isVisibleTo(f));
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("59"));
    // Closing a review never asks.
    f->Memo1->setFocus();
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 0);
}

TEST_F(TeacherSetup, NoAnswerUrlAndFailedDownloads)
{
    // No answer URL: a notice, and the workspace as far as it came.
    QStringList noAnswer = t001(DemoData::kGridPupil);
    noAnswer[6] = QString();
    {
        TfrmMain w(write(noAnswer));
        EXPECT_EQ(dialogs.notices(), QStringList{QStringLiteral("답안지가 없습니다.")});
        ASSERT_NE(teacherOf(w), nullptr);
        EXPECT_TRUE(teacherOf(w)->pageList().isEmpty()) << "no pages were built";
        EXPECT_EQ(w.txtTitle->text(), QStringLiteral("『어린 왕자』를 읽고"));
        // Nothing to save: the stored correction is never replaced by an empty one.
        const QByteArray stored = *store.correction(DemoData::kGridPupil);
        teacherOf(w)->Memo1->setPlainText(QStringLiteral("새 총평"));
        teacherOf(w)->FModified = true;
        teacherOf(w)->btnSave->click();
        EXPECT_EQ(dialogs.errors().size(), 1);
        EXPECT_EQ(*store.correction(DemoData::kGridPupil), stored);
        EXPECT_TRUE(w.FormClose());
        EXPECT_EQ(dialogs.count("ask"), 0);
    }
    // A failed download of the answer or of the correction: the error box, no progress window
    // left, and a workspace that cannot save over the stored correction.
    struct Case {
        const char *what;
        int field;
    } cases[] = {{"answer", 6}, {"correction", 7}};
    for (const Case &c : cases) {
        dialogs.shown.clear();
        QStringList fields = t001(DemoData::kGridPupil, "1");
        fields[c.field] = server.baseUrl() + QStringLiteral("/answers/nobody.xml");
        TfrmMain w(write(fields));
        EXPECT_EQ(dialogs.errors().size(), 1) << c.what;
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;
        ASSERT_NE(teacherOf(w), nullptr);
        EXPECT_FALSE(teacherOf(w)->canSave()) << c.what;
        EXPECT_TRUE(w.FormClose()) << c.what;
        EXPECT_EQ(dialogs.count("ask"), 0) << c.what;
    }
}

// An answer that came back whole but cannot be read: the workspace would show empty pages, and
// a save would replace the stored correction and its thumbnail with marks on an empty grid. It
// is locked like one whose download failed, in correction and in review mode.
TEST_F(TeacherSetup, AnswerDataThatCannotBeReadLocksTheWorkspace)
{
    store.saveAnswer(DemoData::kGridPupil, "not a packet", "t");
    const QByteArray correction = *store.correction(DemoData::kGridPupil);
    const std::optional<QByteArray> thumbnail = store.thumbnail(DemoData::kGridPupil);
    struct Case {
        const char *what;
        QStringList fields;
    };
    const Case cases[] = {
        {"correcting", t001(DemoData::kGridPupil, "1")},
        {"correcting, the saved correction not loaded", t001(DemoData::kGridPupil, "0")},
        {"reviewing", c001(DemoData::kGridPupil)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        TfrmMain w(write(c.fields));
        ASSERT_EQ(dialogs.errors().size(), 1);
        EXPECT_TRUE(dialogs.errors()[0].contains(QStringLiteral("답안을 읽을 수 없습니다"))) << dialogs.errors()[0].toStdString();
        ASSERT_NE(teacherOf(w), nullptr);
        EXPECT_FALSE(teacherOf(w)->canSave());
        teacherOf(w)->Memo1->setPlainText(QStringLiteral("새 총평"));
        teacherOf(w)->btnSave->click();
        EXPECT_EQ(*store.correction(DemoData::kGridPupil), correction) << "the stored correction was replaced";
        EXPECT_EQ(store.thumbnail(DemoData::kGridPupil), thumbnail) << "the stored thumbnail was replaced";
        EXPECT_TRUE(w.FormClose());
        EXPECT_EQ(dialogs.count("ask"), 0);
    }
}

TEST_F(TeacherSetup, ACorrectionLaunchStacksOverAnAnswer)
{
    const QStringList s001 = {"S001", DemoData::kGridPupil, DemoData::kPassword, "1",
                              QString::fromLatin1(DemoData::initialLectureKey(DemoData::kGridPupil)),
                              answerUrl(DemoData::kGridPupil), "1", QStringLiteral("제목"), "0", "0"};
    TfrmMain w(write(s001));
    ASSERT_NE(w.FEditor, nullptr);
    w.LoadLaunchFile(write(t001(DemoData::kGridPupil)));
    EXPECT_EQ(w.size(), QSize(1018, 758));
    ASSERT_EQ(w.workPanels().size(), 2);
    EXPECT_NE(teacherOf(w), nullptr);
    EXPECT_NE(w.FEditor, nullptr) << "the answer stays behind";

    // Closing asks the correction first, then the answer beneath, each only when changed.
    qobject_cast<TfmeEditor *>(w.FEditor.data())->FModified = true;
    teacherOf(w)->FModified = true;
    dialogs.yesNoAnswers = {false, false};
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 2);
}
