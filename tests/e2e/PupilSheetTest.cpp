// The pupil's sheet as laid out by the program: what the cell editor's box shows after a load,
// a restore or a sheet change, and the questions before a sheet switch would drop an answer.
#include "DemoServerTest.h"

#include "manuscript/AnswerDraft.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"
#include "platform/ClickableImage.h"
#include "platform/DataPacket.h"
#include "records/AnswerSheet.h"
#include "records/Drafts.h"
#include "records/FieldLists.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace {

class PupilSheet : public DemoServerTest {
protected:
    // S001: pupil, password, load, key, answer URL, editable, title, fixed sheet, sheet kind.
    QString launch(const char *pupil, const char *sheet = "0")
    {
        return write({"S001", pupil, DemoData::kPassword, "1", QString::fromLatin1(*store.lectureKey(pupil)),
                      answerUrl(pupil), "1", QStringLiteral("제목"), "0", sheet});
    }

    static QByteArray gridPacket(const char *pupil, const QList<std::tuple<int, int, QString>> &cells)
    {
        AnswerSheet::GridCells grid(21);
        for (const auto &[col, row, text] : cells)
            grid.setCell(row, col, text);
        RecordSet sheet(FieldLists::answerSheet());
        AnswerSheet::appendGridSheet(sheet, pupil, grid);
        return DataPacket::write(sheet);
    }
    static QList<std::tuple<int, int, QString>> firstRow(const QString &text)
    {
        QList<std::tuple<int, int, QString>> cells;
        for (int i = 0; i < text.size(); ++i)
            cells.append({i + 1, 0, QString(text[i])});
        return cells;
    }

    QString storedStream(const char *pupil) { return storedGridStream(*store.answer(pupil)); }

    static bool showActive(TfrmMain &w)
    {
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    }
    static void key(int k)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(k));
    }
};

// An answer whose text ends in the first row opens with the cursor on its first cell. The box
// floating over that cell shows the cell's text; leaving the sheet and coming back through the
// keyboard writes nothing over it.
TEST_F(PupilSheet, TheFirstCellIsShownAndKeptAfterEveryLayout)
{
    const QString text = QStringLiteral("가나다라마바사");
    struct Case {
        const char *what;
        bool draft; // the text comes from a draft kept from before a crash, taken in at start
        std::function<void(TfmeEditor &)> after; // what the pupil does first
    };
    const Case cases[] = {
        {"a saved answer opened", false, nullptr},
        {"a draft restored", true, nullptr},
        {"the saved copy put back while the box showed other text", false,
         [&](TfmeEditor &e) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("끝"));
             QCoreApplication::sendEvent(e.edt, &commit);
             key(Qt::Key_Left);
             ASSERT_EQ(e.edt->logic().boxText(), QStringLiteral("끝"));
             e.clickTag(TfmeEditor::TagCancel);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool draft = c.draft;
        const QByteArray saved = gridPacket(DemoData::kNewPupil, firstRow(draft ? QStringLiteral("옛") : text));
        store.saveAnswer(DemoData::kNewPupil, saved, "제목");
        const DraftIdentity id{DraftKind::Answer, DemoData::kNewPupil, QString(), answerUrl(DemoData::kNewPupil)};
        Drafts().remove(id);
        if (draft) {
            Drafts().write({id, QDateTime::currentDateTimeUtc(), gridPacket(DemoData::kNewPupil, firstRow(text)),
                            QStringLiteral("제목"), QString()});
            dialogs.yesNoAnswers = {true};
        }
        TfrmMain w(launch(DemoData::kNewPupil));
        useServer();
        TfmeEditor *e = editorOf(w);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(showActive(w));
        e->edt->setFocus();
        if (c.after)
            c.after(*e);
        ASSERT_EQ(e->cells().streamText(), text);
        EXPECT_EQ(QPoint(e->cells().col(), e->cells().row()), QPoint(1, 0));
        EXPECT_EQ(e->edt->logic().boxText(), QStringLiteral("가")) << "the box over the first cell";

        // Into the title box and back to the sheet through the keyboard, then a step right.
        QTest::mouseClick(w.txtTitle, Qt::LeftButton);
        key(Qt::Key_End);
        e->edt->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Right);
        e->btnSave->click();
        EXPECT_EQ(e->cells().streamText(), text);
        EXPECT_EQ(storedStream(DemoData::kNewPupil), text) << "on the server";
        dialogs.yesNoAnswers.clear();
        Drafts().remove(id);
        w.hide();
    }
}

// A switch between the sheets would leave what the sheet shown holds out of the next save, or
// replace the scanned pages on the server: it is asked about first, and 아니요 keeps the sheet.
TEST_F(PupilSheet, ASheetSwitchThatWouldDropTheAnswerIsAskedAboutFirst)
{
    struct Case {
        const char *what;
        const char *pupil;
        int from, to;
        std::function<void(TfmeEditor &)> write; // what the pupil writes first
        QString question;                        // empty: nothing is asked
    };
    const auto onGrid = [](TfmeEditor &e) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("가나"));
        QCoreApplication::sendEvent(e.edt, &commit);
    };
    const auto onBlank = [](TfmeEditor &e) { QTest::keyClicks(e.mem, "abc"); };
    const Case cases[] = {
        {"a scanned answer to the grid", DemoData::kScanPupil, 3, 1, nullptr,
         QStringLiteral("원고지로 바꾸면 지금 스캔한 답안(2쪽)은 저장되지 않고, 임시저장하면 서버의 스캔한 답안이 원고지 "
                        "답안으로 바뀝니다. 바꾸시겠습니까?")},
        {"a scanned answer to the blank sheet", DemoData::kScanPupil, 3, 2, nullptr,
         QStringLiteral("백지로 바꾸면 지금 스캔한 답안(2쪽)은 저장되지 않고, 임시저장하면 서버의 스캔한 답안이 백지 "
                        "답안으로 바뀝니다. 바꾸시겠습니까?")},
        {"the grid with text to the blank sheet", DemoData::kNewPupil, 1, 2, onGrid,
         QStringLiteral("백지로 바꾸면 지금 원고지에 쓴 답안은 저장되지 않습니다. 바꾸시겠습니까?")},
        {"the blank sheet with text to the grid", DemoData::kNewPupil, 2, 1, onBlank,
         QStringLiteral("원고지로 바꾸면 지금 백지에 쓴 답안은 저장되지 않습니다. 바꾸시겠습니까?")},
        {"an empty grid to the blank sheet", DemoData::kNewPupil, 1, 2, nullptr, QString()},
    };
    for (const Case &c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (yes ? ", 예" : ", 아니요"));
            const bool saved = store.answer(c.pupil).has_value();
            const QByteArray before = store.answer(c.pupil).value_or(QByteArray());
            TfrmMain w(write({"S001", c.pupil, DemoData::kPassword, saved ? "1" : "0",
                              QString::fromLatin1(*store.lectureKey(c.pupil)), answerUrl(c.pupil), "1",
                              QStringLiteral("제목"), "0", c.from == 2 ? "2" : "0"}));
            useServer();
            TfmeEditor *e = editorOf(w);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->Inx(), c.from);
            ASSERT_TRUE(showActive(w));
            if (c.write) {
                (c.from == 1 ? static_cast<QWidget *>(e->edt) : e->mem)->setFocus();
                c.write(*e);
            }
            dialogs.shown.clear();
            dialogs.yesNoAnswers = {yes};
            QTest::mouseClick(c.to == 1 ? e->btn1 : e->btn2, Qt::LeftButton);
            if (c.question.isEmpty()) {
                EXPECT_EQ(dialogs.count("ask"), 0);
                EXPECT_EQ(e->Inx(), c.to);
                dialogs.yesNoAnswers.clear();
                w.hide();
                break;
            }
            ASSERT_EQ(dialogs.count("ask"), 1);
            EXPECT_EQ(dialogs.shown.first().text, c.question);
            EXPECT_EQ(dialogs.shown.first().caption, QStringLiteral("확인"));
            EXPECT_EQ(e->Inx(), yes ? c.to : c.from);
            if (!yes && c.from == 3) {
                // The scanned pages go back to the server as they came.
                e->btnSave->click();
                EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
                EXPECT_EQ(DataPacket::write(DataPacket::read(*store.answer(c.pupil))),
                          DataPacket::write(DataPacket::read(before)));
            }
            w.hide();
        }
    }
}

} // namespace
