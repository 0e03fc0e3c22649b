#include "records/AnswerSheet.h"
#include "platform/ClickableImage.h"
#include "DemoServerTest.h"
#include "CourseServer.h"
#include "CourseStore.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "DemoData.h"
#include "platform/Dialogs.h"
#include "net/HttpTransfer.h"
#include "manuscript/ManuscriptGrid.h"
#include "net/ServerConfig.h"
#include "manuscript/TMarEdit.h"
#include "TestSupport.h"
#include "manuscript/TfmeEditor.h"
#include "app/TfrmMain.h"
#include "net/TfrmProBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The program against the stand-in course server with its demo data.
class PupilFlow : public DemoServerTest {
protected:
    ~PupilFlow() override { HttpTransfer::setDefaultStallTimeout(60000); }

    // An S001 launch file: pupil, load saved, editable, fixed sheet, sheet kind field.
    QString launch(const char *pupil, const char *load = "1", const char *editable = "1", const char *fixed = "0",
                   const char *sheet = "0", const QString &otherAnswerUrl = QString())
    {
        const QString url = otherAnswerUrl.isNull() ? answerUrl(pupil) : otherAnswerUrl;
        const QStringList fields = {"S001", pupil, DemoData::kPassword, load,
                                    QString::fromLatin1(DemoData::initialLectureKey(pupil)), url, editable,
                                    QStringLiteral("제목"), fixed, sheet};
        return write(fields);
    }

    AnswerSheet::GridCells storedGrid(const char *pupil)
    {
        RecordSet sheet = DataPacket::read(*store.answer(pupil));
        sheet.first();
        return AnswerSheet::gridFromSheet(sheet);
    }

    static AnswerSheet::GridCells screenGrid(TfmeEditor &e) { return e.cells().storedCells(); }

    static void typeKorean(TMarEdit *edt, const QString &syllables)
    {
        for (const QChar ch : syllables) {
            QInputMethodEvent preedit(QString(ch), {});
            QCoreApplication::sendEvent(edt, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(edt, &commit);
        }
    }
};

} // namespace

TEST_F(PupilFlow, LoadTypeSaveAndReopen)
{
    TfrmMain w(launch(DemoData::kGridPupil));
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_EQ(screenGrid(*e), storedGrid(DemoData::kGridPupil)) << "the saved answer is on the grid";
    EXPECT_GT(e->cells().rowCount(), 60) << "three pages";
    EXPECT_GT(e->CountLetters(), 1000);

    w.show();
    e->edt->setFocus();
    typeKorean(e->edt, QStringLiteral("끝"));
    QTest::keyClicks(e->edt, "!");
    EXPECT_TRUE(e->FModified);
    // The cursor stood at the start of the last written row; "!" after a syllable is full width.
    EXPECT_TRUE(e->GridText().contains(QStringLiteral("끝！그 마음을"))) << e->GridText().right(30).toStdString();

    const QByteArray firstKey = DemoData::initialLectureKey(DemoData::kGridPupil);
    EXPECT_TRUE(e->SaveAnswer());
    EXPECT_EQ(storedGrid(DemoData::kGridPupil), screenGrid(*e)) << "L1 … L21 as on the grid";
    const QByteArray key = *store.lectureKey(DemoData::kGridPupil);
    EXPECT_NE(key, firstKey) << "the lecture key rotates";
    EXPECT_EQ(e->FLectureKey, QString::fromLatin1(key));
    EXPECT_EQ(e->cdEditor.recordCount(), 0);
    EXPECT_EQ(e->cdTemp.recordCount(), 1);
    EXPECT_TRUE(e->FModified) << "saving does not clear the flag";

    // A second save goes through with the new key; typing the title changes what is sent.
    w.txtTitle->setText(QStringLiteral("새 제목"));
    EXPECT_TRUE(e->SaveAnswer());
    EXPECT_EQ(store.answerSaves(DemoData::kGridPupil), 3) << "the seeded answer and two saves";
    EXPECT_EQ(Cp949::decode(*store.answerTitle(DemoData::kGridPupil)), QStringLiteral("새 제목"));

    // Reopened, the text is there again.
    TfrmMain again(launch(DemoData::kGridPupil));
    useServer();
    EXPECT_EQ(editorOf(again)->GridText(), e->GridText());
    EXPECT_GE(editorOf(again)->cells().rowCount(), e->cells().rowCount());
    w.hide();
}

TEST_F(PupilFlow, BlankSheetSavesItsText)
{
    TfrmMain w(launch(DemoData::kNewPupil, "0", "1", "1", "2"));
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Inx(), 2);
    EXPECT_FALSE(e->btn1->isVisibleTo(e)) << "fixed sheet: only the chosen kind";
    EXPECT_TRUE(e->btn2->isVisibleTo(e));
    EXPECT_EQ(e->lblCount->text(), QStringLiteral("0 자"));
    e->mem->setPlainText(QStringLiteral("첫째 줄\n둘째 줄"));
    ASSERT_TRUE(e->SaveAnswer());
    RecordSet sheet = DataPacket::read(*store.answer(DemoData::kNewPupil));
    sheet.first();
    EXPECT_EQ(sheet.field(u"NType").asInteger(), 2);
    EXPECT_EQ(sheet.field(u"LText").asText(), QStringLiteral("첫째 줄\r\n둘째 줄"));
    EXPECT_TRUE(sheet.field(u"L1").isNull());
    EXPECT_EQ(sheet.field(u"USER_ID").asText(), QString::fromLatin1(DemoData::kNewPupil));
}

TEST_F(PupilFlow, ScannedAnswerGoesBackUnchanged)
{
    const RecordSet before = DataPacket::read(*store.answer(DemoData::kScanPupil));
    TfrmMain w(launch(DemoData::kScanPupil));
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Inx(), 3);
    EXPECT_EQ(e->CountLetters(), 0);
    ASSERT_TRUE(e->SaveAnswer());
    RecordSet after = DataPacket::read(*store.answer(DemoData::kScanPupil));
    ASSERT_EQ(after.recordCount(), before.recordCount());
    EXPECT_EQ(DataPacket::write(after), DataPacket::write(before));
    EXPECT_EQ(e->cdEditor.recordCount(), 2) << "the pages stay for the next save or print";
}

TEST_F(PupilFlow, ServerFaultsLoseNothing)
{
    struct Case {
        const char *what;
        CourseServer::Fault fault;
        bool raises;
    };
    const Case cases[] = {
        {"HTTP 500", CourseServer::Fault::Http500, true},
        {"refused reply", CourseServer::Fault::Refuse, false},
        {"server down", CourseServer::Fault::None, true},
    };
    for (const auto &c : cases) {
        TfrmMain w(launch(DemoData::kGridPupil));
        useServer();
        TfmeEditor *e = editorOf(w);
        ASSERT_NE(e, nullptr);
        e->cells().setCell(1, 0, QStringLiteral("수"));
        e->FModified = true;
        const AnswerSheet::GridCells screen = screenGrid(*e);
        const QByteArray temp = DataPacket::write(e->cdTemp);
        const QString key = e->FLectureKey;
        server.setFault(c.fault);
        if (std::string(c.what) == "server down")
            ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:1"));

        bool threw = false;
        try {
            e->SaveAnswer();
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.raises) << c.what;
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;
        EXPECT_EQ(screenGrid(*e), screen) << c.what;
        EXPECT_EQ(DataPacket::write(e->cdTemp), temp) << c.what;
        EXPECT_EQ(e->FLectureKey, key) << c.what;
        EXPECT_TRUE(e->FModified) << c.what;
        EXPECT_EQ(e->cdEditor.recordCount(), 0) << c.what;

        // Closing still asks, and a save that fails at closing keeps the window open.
        dialogs.shown.clear();
        dialogs.yesNoAnswers = {true};
        EXPECT_FALSE(w.FormClose()) << c.what;
        EXPECT_EQ(dialogs.count("ask"), 1) << c.what;
        EXPECT_EQ(dialogs.count("error"), 1) << c.what;

        server.setFault(CourseServer::Fault::None);
        useServer();
    }
}

TEST_F(PupilFlow, ReadOnlyAndFreshAnswers)
{
    TfrmMain ro(launch(DemoData::kReadOnlyPupil, "1", "0"));
    useServer();
    TfmeEditor *e = editorOf(ro);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->FReadOnly);
    EXPECT_FALSE(ro.txtTitle->isEnabled());
    EXPECT_FALSE(e->edt->isVisibleTo(e));
    dialogs.shown.clear();
    EXPECT_TRUE(ro.FormClose());
    EXPECT_EQ(dialogs.count("ask"), 0);

    // Load flag set but no address: nothing is downloaded, the sheet opens empty.
    TfrmMain fresh(launch(DemoData::kNewPupil, "1", "1", "0", "0", QStringLiteral("")));
    useServer();
    EXPECT_EQ(editorOf(fresh)->CountLetters(), 0);
    EXPECT_EQ(editorOf(fresh)->lblCount->text(), QStringLiteral("0 자"));
    EXPECT_TRUE(fresh.FormClose()) << "straight after loading nothing is unsaved";
}

// A saved answer that could not be loaded must never be overwritten by the empty sheet on
// screen: the workspace stays read-only, whatever the launch file allowed.
TEST_F(PupilFlow, AnAnswerThatCouldNotBeLoadedIsNeverOverwritten)
{
    static constexpr const char *kHugePupil = "20269999";
    struct Case {
        const char *what;
        QString url;
        const char *editable;
        const char *transportText;
    };
    const Case cases[] = {
        {"no such answer", server.baseUrl() + "/answers/nobody.xml", "1", "404"},
        {"server down", QStringLiteral("http://127.0.0.1:1/answers/x.xml"), "1", "refused"},
        {"not an answer packet", server.baseUrl() + CourseServer::discussionPath("t1"), "1", ""},
        {"read-only launch", server.baseUrl() + "/answers/nobody.xml", "0", "404"},
        // Stopped as it passes the largest answer the program opens, not taken in whole.
        {"answer too large", answerUrl(kHugePupil), "1", "응답이 너무 큽니다"},
    };
    store.saveAnswer(kHugePupil, QByteArray(AnswerSheet::kMaxAnswerBytes + 1024 * 1024, 'x'), "제목");
    for (const auto &c : cases) {
        dialogs.shown.clear();
        const int savesBefore = store.answerSaves(DemoData::kGridPupil);
        TfrmMain w(launch(DemoData::kGridPupil, "1", c.editable, "0", "0", c.url));
        useServer();
        TfmeEditor *e = editorOf(w);
        ASSERT_NE(e, nullptr) << c.what;
        ASSERT_EQ(dialogs.errors().size(), 1) << c.what;
        const QString error = dialogs.errors().first();
        EXPECT_TRUE(error.contains(QStringLiteral("답안을 불러오지 못했습니다"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.transportText), Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_EQ(w.size(), QSize(818, 628)) << c.what;
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;

        EXPECT_TRUE(e->FReadOnly) << c.what;
        EXPECT_FALSE(e->btnSave->isEnabled()) << c.what;
        EXPECT_FALSE(e->edt->isVisibleTo(e)) << c.what;
        EXPECT_TRUE(e->Image5->isEnabled()) << c.what << ": printing stays";
        EXPECT_FALSE(w.txtTitle->isEnabled()) << c.what;
        // Closing asks nothing and saves nothing, even after something was typed.
        e->mem->setPlainText(QStringLiteral("덮어쓰면 안 됩니다"));
        e->FModified = true;
        dialogs.defaultYes = true;
        EXPECT_TRUE(w.FormClose()) << c.what;
        EXPECT_EQ(dialogs.count("ask"), 0) << c.what;
        dialogs.defaultYes = false;
        EXPECT_EQ(store.answerSaves(DemoData::kGridPupil), savesBefore) << c.what;
    }
}

TEST_F(PupilFlow, ARefusedSaveShowsTheServersMessage)
{
    TfrmMain w(launch(DemoData::kGridPupil));
    useServer();
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    e->cells().setCell(1, 0, QStringLiteral("수"));
    e->FModified = true;
    const AnswerSheet::GridCells screen = screenGrid(*e);
    const QByteArray temp = DataPacket::write(e->cdTemp);
    server.setFault(CourseServer::Fault::Refuse);
    dialogs.shown.clear();
    ASSERT_NE(e->statusLine(), nullptr);
    e->statusLine()->setText(QStringLiteral("임시 보관 09:41"));
    e->btnSave->click();
    ASSERT_EQ(dialogs.errors().size(), 1) << "the pupil believed it saved";
    EXPECT_EQ(e->statusLine()->text(), QStringLiteral("임시 보관 09:41")) << "a refused save is no save";
    EXPECT_TRUE(dialogs.errors().first().contains(QStringLiteral("지금은 저장할 수 없습니다."))) << dialogs.errors().first().toStdString();
    EXPECT_EQ(screenGrid(*e), screen);
    EXPECT_EQ(DataPacket::write(e->cdTemp), temp);
    EXPECT_TRUE(e->FModified);

    // Accepted, the button says nothing.
    server.setFault(CourseServer::Fault::None);
    dialogs.shown.clear();
    const QTime before = QTime::currentTime();
    e->btnSave->click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(storedGrid(DemoData::kGridPupil), screenGrid(*e));
    // The status line says it, quietly.
    const QString saved = e->statusLine()->text();
    EXPECT_TRUE(saved == WorkspaceFrame::statusText(WorkspaceFrame::WorkStatus::Saved, before)
                || saved == WorkspaceFrame::statusText(WorkspaceFrame::WorkStatus::Saved, QTime::currentTime()))
        << saved.toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("임시저장 ")));

    // A draft written while the pupil goes on typing says so in the same line.
    e->cells().setCell(2, 0, QStringLiteral("고"));
    e->writeDraft();
    EXPECT_TRUE(e->statusLine()->text().startsWith(QStringLiteral("임시 보관 "))) << e->statusLine()->text().toStdString();
}

// 다 is still composing when the pupil clicks 임시저장 or the title box. The input method
// still holds it and hands it over again: ibus some milliseconds later (while the transfer
// waits, to whatever has the focus), fcitx5 at once inside the reset. It is stored and shown
// once, and nothing of it reaches the title.
namespace {

void sendIme(QObject *to, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(to, &e);
}

// Types 가나 as ibus does and leaves 다 composing.
void typeUpToDa(TMarEdit *edt)
{
    sendIme(edt, QStringLiteral("가"));
    sendIme(edt, QString());
    sendIme(edt, QString(), QStringLiteral("가"));
    sendIme(edt, QStringLiteral("나"));
    sendIme(edt, QString());
    sendIme(edt, QString(), QStringLiteral("나"));
    sendIme(edt, QStringLiteral("다"));
}

// Shows the new pupil's answer window active, with 가나 typed and 다 composing in the grid.
// Nothing when the window has no answer workspace or never becomes active.
TfmeEditor *showAndTypeUpToDa(TfrmMain &w)
{
    TfmeEditor *e = DemoServerTest::editorOf(w);
    if (!e)
        return nullptr;
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return nullptr;
    e->edt->setFocus();
    typeUpToDa(e->edt);
    return e;
}

} // namespace

TEST_F(PupilFlow, SyllableComposingAtASaveIsStoredAndShownOnce)
{
    for (const bool ibus : {true, false}) {
        SCOPED_TRACE(ibus ? "ibus" : "fcitx5");
        TfrmMain w(launch(DemoData::kNewPupil, "0"));
        useServer();
        TfmeEditor *e = showAndTypeUpToDa(w);
        ASSERT_NE(e, nullptr);
        if (ibus) {
            QTimer::singleShot(0, [e] {
                QObject *to = QGuiApplication::focusObject() ? QGuiApplication::focusObject() : e->edt;
                sendIme(to, QString());
                sendIme(to, QString(), QStringLiteral("다"));
                sendIme(to, QString());
            });
        } else {
            e->edt->logic().requestImeReset = [e] { sendIme(e->edt, QString(), QStringLiteral("다")); };
        }
        e->btnSave->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(gridStream(storedGrid(DemoData::kNewPupil)), QStringLiteral("가나다")) << "the first save";
        EXPECT_EQ(e->cells().streamText(), QStringLiteral("가나다")) << "on the grid afterwards";
        e->btnSave->click();
        EXPECT_EQ(gridStream(storedGrid(DemoData::kNewPupil)), QStringLiteral("가나다")) << "the next save";
        EXPECT_EQ(w.txtTitle->text(), QStringLiteral("제목"));
        w.hide();
    }
}

// Ctrl+S typed in the grid, with a syllable still composing, saves as a click on 임시저장 does.
TEST_F(PupilFlow, CtrlSInTheGridSavesWhatIsTyped)
{
    TfrmMain w(launch(DemoData::kNewPupil, "0"));
    useServer();
    TfmeEditor *e = showAndTypeUpToDa(w);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), e->edt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    EXPECT_EQ(gridStream(storedGrid(DemoData::kNewPupil)), QStringLiteral("가나다"));
    EXPECT_EQ(e->cells().streamText(), QStringLiteral("가나다")) << "and once on the grid";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->edt; }, 2000))
        << "typing goes on where it was";
    // Every button picture has a name a screen reader reads (and the keys look for).
    for (ClickableImage *b : e->findChildren<ClickableImage *>())
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    w.hide();
}

TEST_F(PupilFlow, SyllableComposingWhenTheTitleBoxIsClickedStaysOutOfTheTitle)
{
    TfrmMain w(launch(DemoData::kNewPupil, "0"));
    useServer();
    TfmeEditor *e = showAndTypeUpToDa(w);
    ASSERT_NE(e, nullptr);
    // Qt commits the shown syllable to the box before the focus moves; ibus's copy follows
    // to the title box.
    sendIme(e->edt, QString(), QStringLiteral("다"));
    w.txtTitle->setFocus();
    sendIme(w.txtTitle, QString());
    sendIme(w.txtTitle, QString(), QStringLiteral("다"));
    sendIme(w.txtTitle, QString());
    EXPECT_EQ(w.txtTitle->text(), QStringLiteral("제목"));
    EXPECT_EQ(e->FTitle, QStringLiteral("제목"));
    EXPECT_EQ(e->cells().streamText(), QStringLiteral("가나다"));
    // What the pupil then types into the title goes in.
    w.txtTitle->end(false);
    sendIme(w.txtTitle, QStringLiteral("라"));
    sendIme(w.txtTitle, QString());
    sendIme(w.txtTitle, QString(), QStringLiteral("라"));
    EXPECT_EQ(w.txtTitle->text(), QStringLiteral("제목라"));
    w.hide();
}


// The server holds its reply: the progress window says that it waits until the reply is
// there, and what the pupil types meanwhile lands after the save, in the order typed, while
// the save sends the text as it was at the click.
TEST_F(PupilFlow, TypingDuringASlowSaveIsKeptAndTheWindowWaitsForTheReply)
{
    TfrmMain w(launch(DemoData::kNewPupil, "0"));
    useServer();
    TfmeEditor *e = showAndTypeUpToDa(w);
    ASSERT_NE(e, nullptr);
    sendIme(e->edt, QString(), QStringLiteral("다"));
    ASSERT_EQ(e->cells().streamText(), QStringLiteral("가나다"));

    server.setReplyDelay(1500);
    ProgressSeen early, late;
    QTimer::singleShot(500, [&] {
        early = lookAtProgress();
        // 라 and 마 as the input method delivers them, then Backspace: to whatever has the focus
        // (the system may have given it to the progress window).
        QObject *to = QGuiApplication::focusObject();
        ASSERT_NE(to, nullptr);
        sendIme(to, QStringLiteral("라"));
        sendIme(to, QString(), QStringLiteral("라"));
        sendIme(to, QStringLiteral("마"));
        sendIme(to, QString(), QStringLiteral("마"));
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(keys, nullptr);
        QTest::keyClick(keys, Qt::Key_Backspace);
    });
    QString statusWhileWaiting;
    QTimer::singleShot(1300, [&] {
        late = lookAtProgress();
        statusWhileWaiting = e->statusLine()->text();
    });
    QTest::mouseClick(e->btnSave, Qt::LeftButton);
    server.setReplyDelay(0);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
    for (const ProgressSeen *seen : {&early, &late}) {
        EXPECT_TRUE(seen->visible) << "the progress window went before the reply";
        EXPECT_TRUE(seen->busy) << "waiting shows a busy bar";
        EXPECT_TRUE(seen->state.contains(QStringLiteral("응답을 기다리고"))) << seen->state.toStdString();
    }
    EXPECT_FALSE(TfrmProBar::anyVisible());
    EXPECT_EQ(statusWhileWaiting, QStringLiteral("저장 중…"));
    EXPECT_TRUE(e->statusLine()->text().startsWith(QStringLiteral("임시저장 ")));
    EXPECT_EQ(gridStream(storedGrid(DemoData::kNewPupil)), QStringLiteral("가나다"))
        << "the text at the click";
    QTest::qWait(100);
    EXPECT_EQ(e->cells().streamText(), QStringLiteral("가나다라")) << "typed during the save, in order";
    EXPECT_TRUE(e->FModified);
    w.hide();
}
