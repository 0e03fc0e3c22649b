// Drafts that survive a crash, end to end: the program (a real child process, and the same
// program in this process) against the stand-in course server. A child types, is killed with
// SIGKILL, and the draft it left is what the next start offers and restores.
#include "DemoServerTest.h"
#include "CourseServer.h"
#include "manuscript/DraftKeeper.h"
#include "CourseStore.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "app/AppMain.h"
#include "app/TfrmMain.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "manuscript/AnswerDraft.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "net/ServerConfig.h"
#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/WorkspaceFrame.h"
#include "records/Drafts.h"
#include "teacher/CorrectionDraft.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/TScoreGrid.h"
#include "teacher/TfmeTeacher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password no packet, address or number holds, so that finding it in a draft means the
// draft holds the password.
const QString kSecret = QStringLiteral("비밀Qz7x");

class DraftRecovery : public DemoServerTest {
protected:
    DraftRecovery()
        : m_appName(QCoreApplication::applicationName())
    {
        const QByteArray secret = Cp949::encode(kSecret);
        for (const char *pupil : {DemoData::kGridPupil, DemoData::kBlankPupil, DemoData::kNewPupil})
            store.addUser(pupil, secret, DemoData::initialLectureKey(pupil));
        store.addUser(DemoData::kTeacher, secret, DemoData::initialLectureKey(DemoData::kTeacher),
                      CourseStore::Role::Teacher);
        // The program's own name: the drafts folder here is the one a child program uses
        // (both under the test's private XDG_DATA_HOME).
        setUpApplication();
    }
    ~DraftRecovery() override { QCoreApplication::setApplicationName(m_appName); }

    // S001: pupil, password, load, key, answer URL, editable, title, fixed sheet, sheet kind.
    QString s001(const char *pupil, const char *editable = "1", const char *sheet = "0")
    {
        return write({"S001", pupil, kSecret, "1", QString::fromLatin1(DemoData::initialLectureKey(pupil)),
                      answerUrl(pupil), editable, QStringLiteral("『어린 왕자』를 읽고"), "0", sheet});
    }
    // T001 with the scoring sheet: teacher, password, load correction, key, pupil, answer URL,
    // correction URL, editable, title, point, discussion URL, score sheet.
    QString t001(const char *pupil, const char *editable = "1")
    {
        return write({"T001", DemoData::kTeacher, kSecret, "1",
                      QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)), pupil, answerUrl(pupil),
                      correctionUrl(pupil), editable,
                      QStringLiteral("『어린 왕자』를 읽고"), "59", QString(), "Y"});
    }
    QString c001(const char *pupil)
    {
        return write({"C001", DemoData::kTeacher, kSecret, "0",
                      QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher)), answerUrl(pupil),
                      correctionUrl(pupil), QStringLiteral("『어린 왕자』를 읽고"),
                      "59", QString(), "Y"});
    }

    DraftIdentity answerId(const char *pupil) const { return {DraftKind::Answer, pupil, QString(), answerUrl(pupil)}; }
    DraftIdentity correctionId(const char *pupil) const
    {
        return {DraftKind::Correction, pupil, DemoData::kTeacher, answerUrl(pupil)};
    }

    // The pupil's and the teacher's side, for tests that hold for both.
    struct Side {
        const char *what;
        QString launch;
        DraftIdentity identity;
        // A change a user makes, and what the workspace shows of it.
        std::function<void(TfrmMain &)> edit;
        std::function<QString(TfrmMain &)> shown;
        std::function<void(TfrmMain &)> writeDraft;
    };
    QList<Side> sides()
    {
        return {
            {"pupil", s001(DemoData::kGridPupil), answerId(DemoData::kGridPupil),
             [](TfrmMain &w) { typeText(editorOf(w)->edt, QStringLiteral("고친 글")); },
             [](TfrmMain &w) { return editorOf(w)->GridText(); }, [](TfrmMain &w) { editorOf(w)->writeDraft(); }},
            {"teacher", t001(DemoData::kGridPupil), correctionId(DemoData::kGridPupil),
             [](TfrmMain &w) { typeText(teacherOf(w)->Memo1, QStringLiteral("고친 총평")); },
             [](TfrmMain &w) { return teacherOf(w)->Memo1->toPlainText() + u'|' + teacherOf(w)->Memo2->toPlainText(); },
             [](TfrmMain &w) { teacherOf(w)->writeDraft(); }},
        };
    }

    // Opens the side's workspace, changes it, writes its draft and ends without closing.
    // Returns what the workspace showed after the change.
    QString leaveDraft(const Side &side)
    {
        TfrmMain w(side.launch);
        useServer();
        side.edit(w);
        side.writeDraft(w);
        EXPECT_TRUE(QFileInfo::exists(drafts().pathOf(side.identity))) << side.what;
        return side.shown(w);
    }
    // What the side's workspace shows when nothing is kept.
    QString downloaded(const Side &side)
    {
        Drafts().remove(side.identity);
        TfrmMain w(side.launch);
        return side.shown(w);
    }

    // Types text as key presses that carry it (QTest's key clicks take Latin letters only).
    static void typeText(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(w, &release);
        }
    }

    static void expectNoSecret(const QString &path)
    {
        const QByteArray bytes = testsupport::readFile(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        EXPECT_FALSE(bytes.contains(kSecret.toUtf8()));
        EXPECT_FALSE(bytes.contains(Cp949::encode(kSecret)));
        EXPECT_FALSE(bytes.contains("Qz7x")) << "no part of the password either";
    }

    // The program's drafts, in its own folder.
    static Drafts drafts() { return Drafts(); }
    // The drafts moved aside.
    static QStringList setAside()
    {
        return QDir(drafts().folder()).entryList({QStringLiteral("*.rejected-*")}, QDir::Files);
    }

    // The program beside a "maruclass.ini" of its own that names the test's server.
    QString programCopy()
    {
        const QString folder = dir.filePath(QStringLiteral("program"));
        const QString program = folder + QStringLiteral("/maruclass");
        if (!QFileInfo::exists(program)) {
            EXPECT_TRUE(QDir().mkpath(folder));
            EXPECT_TRUE(QFile::copy(QStringLiteral(MARU_BIN_DIR "/maruclass"), program));
            QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
            testsupport::writeFile(folder + QStringLiteral("/maruclass.ini"),
                                   "[CONFIG]\r\nURL=" + Base64::encode(server.baseUrl().toLatin1()) + "\r\n");
        }
        return program;
    }

    // The program as a process of its own (a copy started by the launcher, or one of another
    // session of the same user): its own place for the single-instance hand-off, so no running
    // program takes the launch. It types `typed` once it runs, at once or a key every
    // intervalMs; with `answers` ("yes", "no") its boxes wait for nobody and are written to its
    // standard error output.
    std::unique_ptr<QProcess> startProgram(const QString &launch, const QString &typed, int intervalMs = 0,
                                           const char *answers = nullptr)
    {
#ifndef MARU_TEST_HOOKS
        ADD_FAILURE() << "the program has no typing hook: configure with -DMARU_TEST_HOOKS=ON (./run.sh test does)";
#endif
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MARUCLASS_TEST_TYPE"), typed);
        if (intervalMs > 0)
            env.insert(QStringLiteral("MARUCLASS_TEST_TYPE_INTERVAL"), QString::number(intervalMs));
        if (answers)
            env.insert(QStringLiteral("MARUCLASS_TEST_DIALOGS"), QString::fromLatin1(answers));
        const QString runtime = dir.filePath(QStringLiteral("runtime-%1").arg(++m_children));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        child->setProcessEnvironment(env);
        child->setProgram(programCopy());
        child->setArguments({launch});
        child->start();
        EXPECT_TRUE(child->waitForStarted(10000));
        return child;
    }

    // Waits until a steadily typing program reports `keys` typed; false when it ended first.
    static bool waitForTyped(QProcess &child, int keys, QByteArray &out)
    {
        return QTest::qWaitFor(
                   [&] {
                       out += child.readAllStandardOutput();
                       return typedIn(out) >= keys || child.state() == QProcess::NotRunning;
                   },
                   keys * 1000 + 30000)
            && child.state() == QProcess::Running;
    }
    // The keys the program reported typed in its output.
    static int typedIn(const QByteArray &out)
    {
        const qsizetype at = out.lastIndexOf("typed ");
        return at < 0 ? 0 : out.mid(at + 6, out.indexOf('\n', at) - at - 6).toInt();
    }
    static void kill(QProcess &child)
    {
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    // Starts the program on a launch file with text to type, waits until the draft of
    // `identity` holds the typing, and kills the program (SIGKILL).
    void typeAndKill(const QString &launch, const QString &typed, const DraftIdentity &identity)
    {
        const std::unique_ptr<QProcess> child = startProgram(launch, typed);
        const QString path = drafts().pathOf(identity);
        const bool written = QTest::qWaitFor(
            [&] { return QFileInfo::exists(path) || child->state() == QProcess::NotRunning; }, 30000);
        ASSERT_TRUE(written && child->state() == QProcess::Running)
            << "no draft before the program ended: " << child->readAllStandardError().toStdString();
        kill(*child);
    }

    int m_children = 0;
    QString m_appName;
};

QToolButton *toolButton(TfmeTeacher &f, TDrawTool tool)
{
    for (QToolButton *b : f.toolButtons)
        if (b->property("Tag").toInt() == toOrdinal(tool))
            return b;
    return nullptr;
}

void drawMark(TfmeTeacher &f, TDrawTool tool, QPoint from, QPoint to)
{
    QTest::mouseClick(toolButton(f, tool), Qt::LeftButton);
    const int before = f.Board->Items().Count();
    QTest::mousePress(f.Board, Qt::LeftButton, {}, from);
    QTest::mouseMove(f.Board, (from + to) / 2);
    QTest::mouseMove(f.Board, to);
    QTest::mouseRelease(f.Board, Qt::LeftButton, {}, to);
    ASSERT_EQ(f.Board->Items().Count(), before + 1);
}

void goToPage(TfmeTeacher &f, int page)
{
    f.cmbList->setCurrentIndex(page - 1);
    f.cmbListChange();
}

QList<MarkRecord> marksOf(TfmeTeacher &f)
{
    QList<MarkRecord> marks;
    for (int i = 0; i < f.Board->Items().Count(); ++i)
        marks << CorrectionRecords::markOf(*f.Board->Items().Item(i));
    return marks;
}

} // namespace

TEST_F(DraftRecovery, APupilsTypingSurvivesAKilledProgram)
{
    const QString launch = s001(DemoData::kGridPupil);
    const QString typed = QStringLiteral("죽기 전에 쓴 글");
    typeAndKill(launch, typed, answerId(DemoData::kGridPupil));
    const QString path = drafts().pathOf(answerId(DemoData::kGridPupil));
    expectNoSecret(path);
    EXPECT_EQ(store.answerSaves(DemoData::kGridPupil), 1) << "nothing reached the server but the seed";

    // The next start asks once and lays the draft out.
    dialogs.yesNoAnswers = {true};
    TfrmMain w(launch);
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    ASSERT_EQ(dialogs.count("ask"), 1);
    EXPECT_EQ(dialogs.shown.value(0).caption, QStringLiteral("확인"));
    EXPECT_EQ(dialogs.shown.value(0).text, QStringLiteral("저장하지 않은 답안이 있습니다. 불러오시겠습니까?"));
    EXPECT_TRUE(e->GridText().contains(typed)) << e->GridText().right(40).toStdString();
    EXPECT_TRUE(e->FModified) << "not saved yet: closing asks";
    EXPECT_TRUE(QFileInfo::exists(path)) << "kept until it is saved";
    dialogs.yesNoAnswers = {false};
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 2) << "closing asks to save";
    EXPECT_FALSE(QFileInfo::exists(path)) << "아니요 at closing throws the draft away: the pupil said no";

    // Saved, the text is on the server and the draft is gone.
    ASSERT_TRUE(e->SaveAnswer());
    EXPECT_EQ(AnswerDraft::shownOf(*store.answer(DemoData::kGridPupil)), AnswerDraft::shownOf(e->sheetPacket()));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DraftRecovery, ATeachersCommentSurvivesAKilledProgram)
{
    const QString launch = t001(DemoData::kGridPupil);
    const QString typed = QStringLiteral("죽기 전에 쓴 의견 ");
    typeAndKill(launch, typed, correctionId(DemoData::kGridPupil));
    const QString path = drafts().pathOf(correctionId(DemoData::kGridPupil));
    expectNoSecret(path);

    dialogs.yesNoAnswers = {true};
    TfrmMain w(launch);
    useServer();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    ASSERT_EQ(dialogs.count("ask"), 1);
    EXPECT_EQ(dialogs.shown.value(0).caption, QStringLiteral("확인"));
    EXPECT_EQ(dialogs.shown.value(0).text, QStringLiteral("저장하지 않은 첨삭이 있습니다. 불러오시겠습니까?"));
    EXPECT_TRUE(f->Memo2->toPlainText().startsWith(typed + QStringLiteral("(1) 문장이 너무 길어요.")))
        << f->Memo2->toPlainText().left(40).toStdString();
    EXPECT_EQ(f->Board->Items().Count(), 5) << "page 1's marks as saved";
    EXPECT_TRUE(f->FModified);
}

TEST_F(DraftRecovery, MarksOnTwoPagesCommentsAndScoresComeBack)
{
    const QString launch = t001(DemoData::kGridPupil);
    QList<MarkRecord> page1, page2;
    QString comment2, overall, point;
    ScoreValues scores;
    {
        auto w = std::make_unique<TfrmMain>(launch);
        useServer();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        TfmeTeacher *f = teacherOf(*w);
        ASSERT_NE(f, nullptr);
        drawMark(*f, TDrawTool::dt16, {300, 300}, {360, 330});
        page1 = marksOf(*f);
        goToPage(*f, 2);
        drawMark(*f, TDrawTool::dt45, {200, 400}, {240, 440});
        drawMark(*f, TDrawTool::dt17, {120, 500}, {150, 520});
        page2 = marksOf(*f);
        f->Memo2->setFocus();
        typeText(f->Memo2, QStringLiteral("둘째 쪽 의견"));
        comment2 = f->Memo2->toPlainText();
        f->Memo1->setFocus();
        typeText(f->Memo1, QStringLiteral(" 잘했어요."));
        overall = f->Memo1->toPlainText();
        f->Image6Click();
        f->pGrid->setRow(3);
        f->pGrid->editor()->setFocus();
        f->pGrid->editor()->selectAll();
        QTest::keyClicks(f->pGrid->editor(), "18");
        scores = f->scores().values();
        point = f->ComboBox1->currentText();
        ASSERT_EQ(scores.p[2], QStringLiteral("18"));
        ASSERT_NE(point, QStringLiteral("59")) << "the total follows the new score";

        // The draft comes a few seconds after the last change, by itself.
        const QDateTime lastChange = QDateTime::currentDateTimeUtc().addMSecs(-1);
        EXPECT_TRUE(f->draftTimer->isActive());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto d = drafts().read(correctionId(DemoData::kGridPupil));
                return d && d->written >= lastChange;
            },
            DraftKeeper::kDelayMs + 5000));
        // The program ends here without closing: nothing more reaches the draft or the server.
    }
    expectNoSecret(drafts().pathOf(correctionId(DemoData::kGridPupil)));
    const QByteArray savedBefore = *store.correction(DemoData::kGridPupil);

    dialogs.yesNoAnswers = {true};
    TfrmMain w(launch);
    useServer();
    TfmeTeacher *f = teacherOf(w);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(dialogs.count("ask"), 1);
    EXPECT_EQ(marksOf(*f), page1);
    EXPECT_EQ(f->Memo1->toPlainText(), overall);
    EXPECT_EQ(f->scores().values(), scores);
    EXPECT_EQ(f->ComboBox1->currentText(), point);
    goToPage(*f, 2);
    EXPECT_EQ(marksOf(*f), page2);
    EXPECT_EQ(f->Memo2->toPlainText(), comment2);
    EXPECT_TRUE(f->FModified);
    EXPECT_EQ(*store.correction(DemoData::kGridPupil), savedBefore);

    // Saved, the server has it and the draft is gone; opened again, nothing is asked.
    f->btnClick(TfmeTeacher::TagSave);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_EQ(*store.reportPoint(DemoData::kGridPupil), point.toLatin1());
    EXPECT_FALSE(QFileInfo::exists(drafts().pathOf(correctionId(DemoData::kGridPupil))));
    dialogs.shown.clear();
    TfrmMain again(launch);
    EXPECT_EQ(dialogs.count("ask"), 0);
    goToPage(*teacherOf(again), 2);
    EXPECT_EQ(marksOf(*teacherOf(again)), page2);
}

TEST_F(DraftRecovery, NoKeepsTheDownloadAndSetsTheDraftAside)
{
    for (const Side &side : sides()) {
        const QString clean = downloaded(side);
        const QString changed = leaveDraft(side);
        ASSERT_NE(changed, clean) << side.what;
        const QByteArray kept = testsupport::readFile(drafts().pathOf(side.identity));

        dialogs.shown.clear();
        dialogs.yesNoAnswers = {false};
        {
            TfrmMain w(side.launch);
            EXPECT_EQ(dialogs.count("ask"), 1) << side.what;
            EXPECT_EQ(side.shown(w), clean) << side.what;
            EXPECT_TRUE(w.FormClose()) << side.what;
            EXPECT_EQ(dialogs.count("ask"), 1) << side.what << ": nothing unsaved";
        }
        EXPECT_FALSE(QFileInfo::exists(drafts().pathOf(side.identity))) << side.what;
        ASSERT_EQ(setAside().size(), 1) << side.what;
        EXPECT_EQ(testsupport::readFile(QDir(drafts().folder()).filePath(setAside().value(0))), kept)
            << side.what << ": set aside as it was";

        // Asked once only: the next start offers nothing.
        TfrmMain again(side.launch);
        EXPECT_EQ(dialogs.count("ask"), 1) << side.what;
        QDir(drafts().folder()).removeRecursively();
    }
}

TEST_F(DraftRecovery, ADraftEqualToTheDownloadIsRemovedWithoutAsking)
{
    for (const Side &side : sides()) {
        {
            TfrmMain w(side.launch);
            useServer();
            side.writeDraft(w); // as the timer does after a change that was undone
        }
        ASSERT_TRUE(QFileInfo::exists(drafts().pathOf(side.identity))) << side.what;
        dialogs.shown.clear();
        TfrmMain w(side.launch);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << side.what << ": " << dialogs.shown.value(0).text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(drafts().pathOf(side.identity))) << side.what;
        EXPECT_TRUE(setAside().isEmpty()) << side.what;
    }
}

TEST_F(DraftRecovery, DamagedOrForeignDraftsAreToldAndSetAside)
{
    // A draft of another identity, and packets of the other workspace.
    const DraftIdentity stranger{DraftKind::Answer, DemoData::kBlankPupil, QString(), answerUrl(DemoData::kBlankPupil)};
    struct Damage {
        const char *what;
        std::function<QByteArray(const Side &, const QByteArray &good)> bytes;
        const char *message;
    };
    const Damage damages[] = {
        {"not a draft", [](const Side &, const QByteArray &) { return QByteArray("<?xml?><DATAPACKET/>"); }, "손상"},
        {"cut short", [](const Side &, const QByteArray &good) { return good.left(good.size() - 40); }, "손상"},
        {"another answer's draft",
         [&](const Side &, const QByteArray &) {
             Draft d{stranger, {}, DemoData::blankAnswer(DemoData::kBlankPupil), QString(), QString()};
             return Drafts::encode(d);
         },
         "것이 아닙니다"},
        {"a packet the workspace cannot open",
         [](const Side &side, const QByteArray &) {
             // The pupil gets a correction, the teacher an answer.
             Draft d{side.identity, {},
                     side.identity.kind == DraftKind::Answer ? DemoData::gridCorrection()
                                                             : DemoData::gridAnswer(DemoData::kGridPupil),
                     QString(), QString()};
             return Drafts::encode(d);
         },
         ""},
    };
    for (const Side &side : sides()) {
        const QString clean = downloaded(side);
        leaveDraft(side);
        const QByteArray good = testsupport::readFile(drafts().pathOf(side.identity));
        for (const Damage &damage : damages) {
            const QByteArray bad = damage.bytes(side, good);
            testsupport::writeFile(drafts().pathOf(side.identity), bad);
            dialogs.shown.clear();
            TfrmMain w(side.launch);
            const QString what = QString::fromLatin1(side.what) + u'/' + QString::fromUtf8(damage.what);
            EXPECT_EQ(dialogs.count("ask"), 0) << what.toStdString();
            EXPECT_EQ(dialogs.count("error"), 0) << what.toStdString() << dialogs.errors().join('|').toStdString();
            ASSERT_EQ(dialogs.notices().size(), 1) << what.toStdString();
            const QString notice = dialogs.notices().value(0);
            EXPECT_TRUE(notice.contains(QString::fromUtf8(damage.message))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("옮겨 두었습니다"))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral(".rejected-"))) << "says where it went: " << notice.toStdString();
            EXPECT_EQ(side.shown(w), clean) << what.toStdString() << ": opens as downloaded";
            EXPECT_FALSE(QFileInfo::exists(drafts().pathOf(side.identity))) << what.toStdString();
            ASSERT_EQ(setAside().size(), 1) << what.toStdString();
            EXPECT_EQ(testsupport::readFile(QDir(drafts().folder()).filePath(setAside().value(0))), bad)
                << what.toStdString() << ": kept as it was";
            QFile::remove(QDir(drafts().folder()).filePath(setAside().value(0)));
        }
    }
}

TEST_F(DraftRecovery, TwoAnswersKeepTwoDrafts)
{
    const QString gridLaunch = s001(DemoData::kGridPupil);
    const QString blankLaunch = s001(DemoData::kBlankPupil, "1", "2");
    {
        TfrmMain grid(gridLaunch);
        TfrmMain blank(blankLaunch);
        typeText(editorOf(grid)->edt, QStringLiteral("격자"));
        editorOf(blank)->mem->moveCursor(QTextCursor::End);
        typeText(editorOf(blank)->mem, QStringLiteral("백지 끝"));
        editorOf(grid)->writeDraft();
        editorOf(blank)->writeDraft();
    }
    const QString gridDraft = drafts().pathOf(answerId(DemoData::kGridPupil));
    const QString blankDraft = drafts().pathOf(answerId(DemoData::kBlankPupil));
    EXPECT_NE(gridDraft, blankDraft);
    EXPECT_EQ(QDir(drafts().folder()).entryList(QDir::Files).size(), 2);

    dialogs.yesNoAnswers = {true, true};
    TfrmMain blank(blankLaunch);
    TfrmMain grid(gridLaunch);
    EXPECT_EQ(dialogs.count("ask"), 2);
    EXPECT_EQ(editorOf(blank)->Inx(), 2);
    EXPECT_TRUE(editorOf(blank)->mem->toPlainText().endsWith(QStringLiteral("백지 끝")));
    EXPECT_FALSE(editorOf(blank)->mem->toPlainText().contains(QStringLiteral("격자")));
    EXPECT_TRUE(editorOf(grid)->GridText().contains(QStringLiteral("격자")));
    EXPECT_FALSE(editorOf(grid)->GridText().contains(QStringLiteral("백지 끝")));
}

TEST_F(DraftRecovery, OnlyASaveTheServerAcceptsRemovesTheDraft)
{
    struct Reply {
        const char *what;
        CourseServer::Fault fault;
        bool removed;
    };
    const Reply replies[] = {
        {"refused", CourseServer::Fault::Refuse, false},
        {"HTTP 500", CourseServer::Fault::Http500, false},
        {"accepted", CourseServer::Fault::None, true},
    };
    for (const Side &side : sides()) {
        for (const Reply &reply : replies) {
            QDir(drafts().folder()).removeRecursively();
            const QString what = QString::fromLatin1(side.what) + u'/' + QString::fromLatin1(reply.what);
            dialogs.yesNoAnswers = {true};
            TfrmMain w(side.launch);
            useServer();
            side.edit(w);
            server.setFault(reply.fault);
            guarded([&] { (w.FEditor ? w.FEditor : w.FTeacher)->saveFromClose(); });
            server.setFault(CourseServer::Fault::None);
            const QString path = drafts().pathOf(side.identity);
            EXPECT_EQ(!QFileInfo::exists(path), reply.removed) << what.toStdString();
            if (!reply.removed) {
                // What stays is what the save sent: it comes back whole.
                TfrmMain again(side.launch);
                EXPECT_EQ(side.shown(again), side.shown(w)) << what.toStdString();
            }
        }
    }
}

TEST_F(DraftRecovery, LockedWorkspacesNeitherKeepNorOfferDrafts)
{
    struct Locked {
        const char *what;
        QString launch;
        DraftIdentity identity;
    };
    const Locked cases[] = {
        {"read-only answer", s001(DemoData::kGridPupil, "0"), answerId(DemoData::kGridPupil)},
        {"read-only correction", t001(DemoData::kGridPupil, "0"), correctionId(DemoData::kGridPupil)},
        // A review has no pupil's number in its launch file.
        {"review", c001(DemoData::kGridPupil),
         {DraftKind::Correction, QString(), DemoData::kTeacher, answerUrl(DemoData::kGridPupil)}},
    };
    for (const Locked &c : cases) {
        QDir(drafts().folder()).removeRecursively();
        // A draft that differs from what the server has.
        const bool answer = c.identity.kind == DraftKind::Answer;
        drafts().write({c.identity, {}, 
                        answer ? DemoData::blankAnswer(DemoData::kGridPupil) : DataPacket::write(CorrectionRecords::newSet()),
                        QStringLiteral("다른 제목"), QStringLiteral("1")});
        const QByteArray before = testsupport::readFile(drafts().pathOf(c.identity));
        dialogs.shown.clear();
        TfrmMain w(c.launch);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << c.what;
        if (answer) {
            editorOf(w)->writeDraft();
        } else {
            teacherOf(w)->writeDraft();
            typeText(teacherOf(w)->Memo1, QStringLiteral("x"));
            EXPECT_FALSE(teacherOf(w)->draftTimer->isActive()) << c.what;
        }
        EXPECT_EQ(testsupport::readFile(drafts().pathOf(c.identity)), before) << c.what;
        EXPECT_EQ(QDir(drafts().folder()).entryList(QDir::Files).size(), 1) << c.what;
    }
}

namespace {

// Letters typed without a pause: all different, so that how much of them a text holds is how
// long a start of them it contains.
QString steadyLetters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(0xAC00 + (i * 131) % 11172);
    return text;
}

// How many of the letters, from the first on, the text holds.
int keptOf(const QString &letters, const QString &text)
{
    int n = 0;
    while (n < letters.size() && text.contains(letters.left(n + 1)))
        ++n;
    return n;
}

} // namespace

// Killed at any moment of steady typing (a key every 150 ms, never a pause), the program loses
// at most the last few seconds: while the changes go on, the draft is kept every few seconds.
TEST_F(DraftRecovery, AKillDuringSteadyTypingLosesOnlyTheLastSeconds)
{
    constexpr int kIntervalMs = 150;
    constexpr int kTypedBeforeKill = 90; // about 14 s of typing
    // What may be lost: the longest wait of the draft, and some room for a busy machine.
    constexpr int kMayLose = (DraftKeeper::kMaxWaitMs + 2000) / kIntervalMs;
    const QString letters = steadyLetters(200);
    for (const Side &side : sides()) {
        QDir(drafts().folder()).removeRecursively();
        const std::unique_ptr<QProcess> child = startProgram(side.launch, letters, kIntervalMs);
        QByteArray out;
        ASSERT_TRUE(waitForTyped(*child, kTypedBeforeKill, out))
            << side.what << ": " << child->readAllStandardError().toStdString();
        kill(*child);
        const int typed = typedIn(out + child->readAllStandardOutput());

        dialogs.shown.clear();
        dialogs.yesNoAnswers = {true};
        TfrmMain w(side.launch);
        ASSERT_EQ(dialogs.count("ask"), 1) << side.what << ": no draft after " << typed << " keys";
        const int kept = keptOf(letters, side.shown(w));
        EXPECT_GE(kept, typed - kMayLose) << side.what << ": " << kept << " of " << typed << " keys came back";
        EXPECT_LE(kept, typed) << side.what;
    }
}

// A full disk at a restored draft: the letters typed then cannot be kept, the pupil is told so
// once, and after a kill the next start still offers the draft as it was, whole.
TEST_F(DraftRecovery, AFullDiskKeepsThePreviousDraftThroughAKill)
{
    testsupport::SmallDisk disk(drafts().folder(), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    const QString launch = s001(DemoData::kGridPupil);
    const DraftIdentity identity = answerId(DemoData::kGridPupil);
    const QString before = QStringLiteral("디스크가 차기 전에 쓴 글");
    typeAndKill(launch, before, identity);
    const QString path = drafts().pathOf(identity);
    const QByteArray kept = testsupport::readFile(path);
    ASSERT_FALSE(kept.isEmpty());
    disk.fill();

    // Restored, then typed on for three times the longest wait of a draft, then killed.
    const QString letters = steadyLetters(200);
    const int keys = 3 * DraftKeeper::kMaxWaitMs / 150 + 10;
    const std::unique_ptr<QProcess> child = startProgram(launch, letters, 150, "yes");
    QByteArray out;
    ASSERT_TRUE(waitForTyped(*child, keys, out)) << child->readAllStandardError().toStdString();
    kill(*child);
    const QStringList told = QString::fromUtf8(child->readAllStandardError()).split(u'\n');
    EXPECT_TRUE(told.contains(QStringLiteral("ask: 저장하지 않은 답안이 있습니다. 불러오시겠습니까?")))
        << told.join('\n').toStdString();
    const QStringList notices = told.filter(QRegularExpression(QStringLiteral("^notice: ")));
    ASSERT_EQ(notices.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("답안을 임시 저장하지 못했습니다. 저장 공간이 부족합니다.")))
        << notices[0].toStdString();

    EXPECT_TRUE(testsupport::readFile(path) == kept) << "the previous draft is as it was";
    EXPECT_TRUE(QDir(drafts().folder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());

    dialogs.yesNoAnswers = {true};
    TfrmMain w(launch);
    ASSERT_EQ(dialogs.count("ask"), 1) << dialogs.notices().join('|').toStdString();
    EXPECT_TRUE(editorOf(w)->GridText().contains(before));
    EXPECT_FALSE(editorOf(w)->GridText().contains(letters.left(4))) << "nothing of what could not be kept";
}

// A second copy of the program on an answer already open (another session of the same user:
// the hand-off does not join them) opens it read-only and says why; it never writes nor removes
// the other copy's draft. When that copy is gone (killed), its lock holds nothing any more.
TEST_F(DraftRecovery, ASecondCopyOnTheSameAnswerOpensItReadOnly)
{
    const QString typed = QStringLiteral("먼저 연 프로그램에서 쓴 글");
    for (const Side &side : sides()) {
        QDir(drafts().folder()).removeRecursively();
        const std::unique_ptr<QProcess> first = startProgram(side.launch, typed);
        const QString path = drafts().pathOf(side.identity);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 30000)) << side.what;
        const QByteArray draft = testsupport::readFile(path);

        dialogs.shown.clear();
        {
            TfrmMain second(side.launch);
            useServer();
            WorkspaceFrame *frame = second.FEditor ? static_cast<WorkspaceFrame *>(second.FEditor.data())
                                                   : second.FTeacher.data();
            EXPECT_EQ(dialogs.count("ask"), 0) << side.what << ": the other copy's draft is not offered";
            ASSERT_EQ(dialogs.notices().size(), 1) << side.what;
            EXPECT_TRUE(dialogs.notices().value(0).contains(QStringLiteral("다른 창에서 열려 있어")))
                << dialogs.notices().value(0).toStdString();
            EXPECT_FALSE(frame->canSave()) << side.what;
            side.writeDraft(second);
            EXPECT_TRUE(second.FormClose());
            EXPECT_EQ(dialogs.count("ask"), 0) << side.what << ": nothing to save";
        }
        EXPECT_TRUE(testsupport::readFile(path) == draft) << side.what << ": the first copy's draft as it was";
        ASSERT_EQ(first->state(), QProcess::Running) << side.what;
        kill(*first);

        // The killed copy's lock holds nothing: the next start takes the answer over.
        dialogs.shown.clear();
        dialogs.yesNoAnswers = {true};
        TfrmMain next(side.launch);
        EXPECT_TRUE(dialogs.notices().isEmpty()) << side.what << ": " << dialogs.notices().join('|').toStdString();
        EXPECT_EQ(dialogs.count("ask"), 1) << side.what << ": the killed copy's draft is offered";
        EXPECT_TRUE((next.FEditor ? static_cast<WorkspaceFrame *>(next.FEditor.data()) : next.FTeacher.data())->canSave())
            << side.what;
        EXPECT_TRUE(side.shown(next).contains(typed)) << side.what;
    }
}

// The same answer launched again in the running program (the hand-off stacks a workspace on
// the first one): the new workspace takes the draft over, with what the first had not written.
TEST_F(DraftRecovery, TheSameAnswerLaunchedAgainTakesTheDraftOver)
{
    for (const Side &side : sides()) {
        QDir(drafts().folder()).removeRecursively();
        TfrmMain w(side.launch);
        useServer();
        side.edit(w);
        const QString changed = side.shown(w);
        dialogs.shown.clear();
        dialogs.yesNoAnswers = {true};
        w.LoadLaunchFile(side.launch);
        EXPECT_EQ(dialogs.count("ask"), 1) << side.what;
        EXPECT_TRUE(dialogs.notices().isEmpty()) << side.what << ": " << dialogs.notices().join('|').toStdString();
        EXPECT_EQ(side.shown(w), changed) << side.what << ": the new workspace shows the change";
        WorkspaceFrame *top = w.FEditor ? static_cast<WorkspaceFrame *>(w.FEditor.data()) : w.FTeacher.data();
        EXPECT_TRUE(top->canSave() && top->isModified()) << side.what;
    }
}

// What sits where the program keeps its drafts and was not made by it is never waited on,
// followed or changed: a FIFO at a draft's path is set aside with a notice and the window opens;
// a drafts folder that is a link to a shared folder is refused with a notice, and that folder
// keeps its mode and gets no file, while the pupil writes on as usual.
TEST_F(DraftRecovery, AFifoOrALinkedDraftsFolderIsToldAndLeftAlone)
{
    const QString launch = s001(DemoData::kGridPupil);
    const QString path = drafts().pathOf(answerId(DemoData::kGridPupil));
    drafts().prepareFolder();
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    qputenv("MARU_FIRST_PAINT", "1");
    const std::unique_ptr<QProcess> child = startProgram(launch, QString(), 0, "yes");
    qunsetenv("MARU_FIRST_PAINT");
    QByteArray out;
    const bool painted = QTest::qWaitFor(
        [&] {
            out += child->readAllStandardOutput();
            return out.contains("first paint");
        },
        30000);
    if (!painted) {
        // Let a program that waits on the FIFO go, so that it can be ended.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    kill(*child);
    EXPECT_TRUE(painted) << "the window never came";
    const QString told = QString::fromUtf8(child->readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("일반 파일이 아닙니다")) && told.contains(QStringLiteral("옮겨 두었습니다")))
        << told.toStdString();
    // A FIFO is no file to QDir: asked for as a system entry.
    EXPECT_EQ(QDir(drafts().folder()).entryList({QStringLiteral("*.rejected-*")}, QDir::System).size(), 1);
    EXPECT_FALSE(QFileInfo(path).exists());

    QDir(drafts().folder()).removeRecursively();
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(shared.path(), drafts().folder()));
    dialogs.shown.clear();
    TfrmMain w(launch);
    TfmeEditor *e = editorOf(w);
    ASSERT_EQ(dialogs.notices().size(), 1);
    EXPECT_TRUE(dialogs.notices().value(0).contains(QStringLiteral("링크"))) << dialogs.notices().value(0).toStdString();
    EXPECT_TRUE(e->canSave()) << "the pupil writes on";
    typeText(e->edt, QStringLiteral("링크 폴더"));
    e->writeDraft();
    e->writeDraft();
    EXPECT_EQ(dialogs.notices().size(), 1) << "told once";
    EXPECT_TRUE(QDir(shared.path()).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
}
