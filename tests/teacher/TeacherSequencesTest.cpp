// A randomized check of the whole teacher's workspace, offscreen: seeded sequences of what a
// teacher does (palette clicks and tool keys, mark drags, moves, resizes and deletes, the mark
// text dialog typed into, comments on several pages, page changes, undo and redo, scores and the
// deduction, saves to the stand-in server and reopens). After every step the marks on the board
// are exactly what their page keeps; after a save and a reopen the correction is exactly what
// the teacher left.
//
// MARU_SEQ_SECONDS=<s> runs sequences until s seconds have passed; MARU_SEQ_SEED=<seed> replays
// one sequence. Without either a few sequences run. The check ends with a line
// "sequences: N steps: M"; a failing sequence prints its seed and its steps.
#include "CorrectionFixtures.h"
#include "CourseServer.h"
#include "CourseStore.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "board/TBoardGraps.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "net/ServerConfig.h"
#include "platform/ClickableImage.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "teacher/CorrectionDraft.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/Palette.h"
#include "teacher/TScoreGrid.h"
#include "teacher/TfmeTeacher.h"
#include "teacher/TfrmText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <random>

namespace {

const QString kSyllables = QStringLiteral("가나다라마바사아자차카타파하똠햏글첨삭");

// The mark text dialog as the teacher uses it: the real dialog, typed into key by key, then
// "저장" or "취소".
class TypingDialogs : public RecordingDialogs {
public:
    // Set by the Sequence that owns this object before any dialog opens. Shares that sequence's
    // generator, so a replayed seed types the same keys.
    std::mt19937_64 *rng = nullptr;
    // The sequence's step log; each dialog appends its outcome to the last line, so a step line
    // must already be recorded when the dialog opens.
    QStringList *steps = nullptr;

    // Types a random run of keys into the real dialog, then presses OK or cancel. Returns nothing
    // when cancelled or when the dialog keeps its OK button disabled; otherwise returns the text
    // and score the dialog then holds.
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override
    {
        TfrmText dialog;
        dialog.setMark(text, point);
        std::uniform_int_distribution<int> keys(0, 40);
        // Two draws from 0..40: if the first is 0 (1 chance in 41), 300 keys are typed; otherwise
        // the second draw halved gives 0..20 keys.
        const int count = keys(*rng) == 0 ? 300 : keys(*rng) / 2; // now and then far past the limit
        QString typed;
        for (int i = 0; i < count; ++i) {
            // Out of 10: 0 is Return, 1 is Backspace, 2..4 a syllable, 5..9 a lowercase letter.
            const int kind = int((*rng)() % 10);
            if (kind == 0) {
                QTest::keyClick(dialog.memText, Qt::Key_Return);
                // The log records '/' for Return and '<' for Backspace, so typed.size() counts
                // keys pressed, not the resulting text length.
                typed += QLatin1Char('/');
            } else if (kind == 1) {
                QTest::keyClick(dialog.memText, Qt::Key_Backspace);
                typed += QLatin1Char('<');
            } else if (kind < 5) {
                const QString ch = kSyllables.mid(int((*rng)() % kSyllables.size()), 1);
                // A syllable has no key code, so it is sent as a bare key press carrying only its
                // text.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                QApplication::sendEvent(dialog.memText, &press);
                typed += ch;
            } else {
                const char ch = char('a' + (*rng)() % 26);
                QTest::keyClick(dialog.memText, ch);
                typed += QLatin1Char(ch);
            }
        }
        // OK is chosen 4 times in 5.
        const bool ok = (*rng)() % 5 != 0;
        // A third of the accepted dialogs also replace the score with "-0" to "-11", after
        // selecting the old score so the keys overwrite it.
        if (ok && (*rng)() % 3 == 0) {
            dialog.cmbPoint->lineEdit()->selectAll();
            QTest::keyClicks(dialog.cmbPoint->lineEdit(), QStringLiteral("-%1").arg((*rng)() % 12));
        }
        steps->last() += QStringLiteral(" typed %1 chars%2").arg(typed.size()).arg(ok ? " 저장" : " 취소");
        // A disabled OK button (e.g. a text grown past what a mark keeps) is treated as a refusal,
        // just like cancel.
        if (!ok || !dialog.btnOk->isEnabled())
            return std::nullopt;
        return MarkText{dialog.memText->toPlainText(), dialog.cmbPoint->currentText()};
    }
};

// What snapshot() reads off the workspace: the upload set as it would be shown again, the overall
// comment text and the point box text.
struct Snapshot {
    CorrectionDraft::View view;
    QString overall;
    QString total;
};

class Sequence {
public:
    // The generator is seeded from the seed alone, so one seed always replays the same steps,
    // dialog typing included.
    Sequence(quint64 seed, CourseStore &store) : m_seed(seed), m_rng(seed), m_store(store)
    {
        m_dialogs.rng = &m_rng;
        m_dialogs.steps = &m_steps;
    }

    // Runs the sequence; an empty text when every check held.
    QString run(int stepCount)
    {
        // Half the sequences use the score grid ("Y"), the other half the point box.
        m_sheet = pick(2) == 0 ? QStringLiteral("Y") : QStringLiteral("N");
        // From the seeded correction, or a fresh one.
        const bool saved = pick(3) != 0;
        // Two sequences in three first store the demo correction, so they reopen a saved
        // correction rather than starting fresh.
        if (saved)
            m_store.saveCorrection(DemoData::kGridPupil, DemoData::kTeacher, DemoData::gridCorrection(), {},
                                   DemoData::kGridCorrectionPoint, false);
        m_steps << QStringLiteral("open %1, sheet %2").arg(saved ? "the saved correction" : "fresh").arg(m_sheet);
        // A fresh correction opens with empty bytes and the point "0".
        open(saved ? m_store.correction(DemoData::kGridPupil).value_or(QByteArray()) : QByteArray(),
             saved ? QString::fromLatin1(DemoData::kGridCorrectionPoint) : QStringLiteral("0"));
        for (int i = 0; i < stepCount; ++i) {
            // Steps that found nothing to act on (no mark to move) are not counted.
            const qsizetype before = m_steps.size();
            step();
            // A step that logged nothing did nothing, so it is neither counted nor checked.
            if (m_steps.size() == before)
                continue;
            ++m_done;
            // Checked after every counted step; the first failure ends the run, so the log ends at
            // the step that broke it.
            const QString wrong = check();
            if (!wrong.isEmpty())
                return wrong;
        }
        return QString();
    }

    int stepsDone() const { return m_done; }
    QStringList steps() const { return m_steps; }

private:
    // Uniform-ish 0..n-1 by modulo; n must be at least 1.
    int pick(int n) { return int(m_rng() % quint64(n)); }
    // Inclusive at both ends: between(-10, 150) yields one of 161 values.
    int between(int low, int high) { return low + pick(high - low + 1); }

    // Replaces any frame already open, destroying the old one, so a reopen starts from a new
    // workspace built only from the given bytes and point.
    void open(const QByteArray &correction, const QString &point)
    {
        m_frame = std::make_unique<TfmeTeacher>();
        TfmeTeacher &f = *m_frame;
        f.resize(1000, 689);
        f.show();
        TeacherLaunch values;
        values.FTeacherNo = QString::fromLatin1(DemoData::kTeacher);
        values.FPassword = QString::fromLatin1(DemoData::kPassword);
        values.FLectureKey = QString::fromLatin1(DemoData::initialLectureKey(DemoData::kTeacher));
        values.FStudentNo = QString::fromLatin1(DemoData::kGridPupil);
        values.FScoreSheet = m_sheet;
        values.FReportPoint = point;
        // The launch's second argument tells whether a correction is being reopened.
        const Launch launch = testsupport::correctionLaunch(values, !correction.isEmpty());
        f.open(launch, testsupport::fetchOf(launch, DemoData::gridAnswer(DemoData::kGridPupil), correction));
        // With the score grid, Image6Click is called here; steps that leave the grid (the overall
        // comment) call it again to return to this state.
        if (m_sheet == QLatin1String("Y"))
            f.Image6Click();
    }

    TBoardItem *randomMark()
    {
        const int n = m_frame->Board->Items().Count();
        // nullptr on an empty board, and every caller then logs and does nothing.
        return n ? m_frame->Board->Items().Item(pick(n)) : nullptr;
    }

    QPoint randomPoint()
    {
        const QSize s = m_frame->Board->size();
        // Keeps the point 40 px from the right and bottom edges; qMax(1, …) keeps pick's modulus
        // positive on a board narrower or shorter than 41 px.
        return {pick(qMax(1, s.width() - 40)), pick(qMax(1, s.height() - 40))};
    }

    static QPoint centreOf(const TBoardItem &m)
    {
        // Normalized because a mark dragged up or left can have Left > Right or Top > Bottom.
        return QRect(QPoint(m.Left(), m.Top()), QPoint(m.Right(), m.Bottom())).normalized().center();
    }

    void drag(QPoint from, QPoint to)
    {
        TMarBoard *board = m_frame->Board;
        QTest::mousePress(board, Qt::LeftButton, {}, from);
        // A move to the midpoint before the end, so the board sees movement between press and
        // release and not only a jump.
        QTest::mouseMove(board, (from + to) / 2);
        QTest::mouseMove(board, to);
        QTest::mouseRelease(board, Qt::LeftButton, {}, to);
    }

    // Same key mix as the dialog: out of 10, 0 is Return (only when lines is set, else a
    // syllable), 1 Backspace, 2..4 a syllable, 5..9 a letter.
    void typeInto(QWidget *w, int count, bool lines)
    {
        w->setFocus();
        for (int i = 0; i < count; ++i) {
            const int kind = pick(10);
            if (lines && kind == 0) {
                QTest::keyClick(w, Qt::Key_Return);
            } else if (kind == 1) {
                QTest::keyClick(w, Qt::Key_Backspace);
            } else if (kind < 5) {
                const QString ch = kSyllables.mid(pick(int(kSyllables.size())), 1);
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                QApplication::sendEvent(w, &press);
            } else {
                QTest::keyClick(w, char('a' + pick(26)));
            }
        }
    }

    void step()
    {
        TfmeTeacher &f = *m_frame;
        // Share out of 100: 22 tool and drag, 8 move, 6 resize, 5 delete, 7 double-click, 9 page
        // comment, 3 overall comment, 4 page change, 14 undo or redo, 10 score, 4 deduction, half
        // of one in 100 save and reopen; 93..99 do nothing and are not counted.
        const int what = pick(100);
        if (what < 22) {
            // A tool, by its palette button or its key, and a mark dragged.
            const PaletteButton &b = kPalette[size_t(pick(int(kPalette.size())))];
            // The select tool is always chosen by its button; other tools by button or key, half
            // and half.
            if (pick(2) == 0 || b.tool == TDrawTool::dtSelect) {
                for (QToolButton *t : f.toolButtons)
                    if (t->property("Tag").toInt() == toOrdinal(b.tool))
                        QTest::mouseClick(t, Qt::LeftButton);
            } else {
                for (const PaletteKey &k : kPaletteKeys)
                    if (k.tool == b.tool) {
                        f.Board->setFocus();
                        QTest::keyClick(f.Board, Qt::Key(k.key));
                    }
            }
            const QPoint from = randomPoint();
            // The offset runs -10..150 across and -10..100 down, so most drags go right and down,
            // some by only a few pixels.
            const QPoint to = from + QPoint(between(-10, 150), between(-10, 100));
            // Logs the tool the board ended up with, not the one aimed at, so the log shows what
            // actually drew.
            m_steps << QStringLiteral("tool %1, drag %2,%3 to %4,%5")
                           .arg(toOrdinal(f.Board->DrawTool()))
                           .arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
            drag(from, to);
        } else if (what < 30) {
            // A drag with the select tool starting at the mark's centre.
            if (TBoardItem *m = randomMark()) {
                const QPoint c = centreOf(*m);
                const QPoint by(between(-80, 80), between(-80, 80));
                m_steps << QStringLiteral("move the mark at %1,%2 by %3,%4").arg(c.x()).arg(c.y()).arg(by.x()).arg(by.y());
                f.SpeedButton1Click(TDrawTool::dtSelect);
                drag(c, c + by);
            }
        } else if (what < 36) {
            if (TBoardItem *m = randomMark()) {
                const QPoint c = centreOf(*m);
                f.SpeedButton1Click(TDrawTool::dtSelect);
                QTest::mouseClick(f.Board, Qt::LeftButton, {}, c);
                // Resizing only happens if the click selected a mark and its grips show; otherwise
                // nothing is logged and the step is not counted.
                if (f.Board->Selected() >= 0 && f.Board->Graps().AnyVisible()) {
                    // One of the kCount grips, dragged from its centre by up to 60 px each way.
                    const int grip = pick(TBoardGraps::kCount);
                    const QPoint at = f.Board->Graps().Grap(grip).BoundsRect().center();
                    const QPoint by(between(-60, 60), between(-60, 60));
                    m_steps << QStringLiteral("resize the mark at %1,%2 by grip %3 by %4,%5")
                                   .arg(c.x()).arg(c.y()).arg(grip).arg(by.x()).arg(by.y());
                    drag(at, at + by);
                }
            }
        } else if (what < 41) {
            if (TBoardItem *m = randomMark()) {
                const QPoint c = centreOf(*m);
                m_steps << QStringLiteral("delete the mark at %1,%2").arg(c.x()).arg(c.y());
                f.SpeedButton1Click(TDrawTool::dtSelect);
                QTest::mouseClick(f.Board, Qt::LeftButton, {}, c);
                f.Board->setFocus();
                // Delete goes to the board with focus, after the click has selected the mark.
                QTest::keyClick(f.Board, Qt::Key_Delete);
            }
        } else if (what < 48) {
            if (TBoardItem *m = randomMark()) {
                const QPoint c = centreOf(*m);
                m_steps << QStringLiteral("double-click the mark at %1,%2").arg(c.x()).arg(c.y());
                f.SpeedButton1Click(TDrawTool::dtSelect);
                QTest::mouseClick(f.Board, Qt::LeftButton, {}, c);
                // The single click first selects the mark; the double-click can open the mark text
                // dialog, which TypingDialogs answers.
                QTest::mouseDClick(f.Board, Qt::LeftButton, {}, c);
            }
        } else if (what < 57) {
            const int n = between(1, 40);
            m_steps << QStringLiteral("type %1 keys into the page comment").arg(n);
            // One time in three the typing starts at the beginning of the comment, otherwise at
            // its end.
            f.Memo2->moveCursor(pick(3) == 0 ? QTextCursor::Start : QTextCursor::End);
            typeInto(f.Memo2, n, true);
        } else if (what < 60) {
            const int n = between(1, 30);
            m_steps << QStringLiteral("type %1 keys into the overall comment").arg(n);
            // Image8Click brings up Memo1 for typing; with the score grid, Image6Click then
            // restores the state open leaves.
            f.Image8Click();
            typeInto(f.Memo1, n, true);
            if (m_sheet == QLatin1String("Y"))
                f.Image6Click();
        } else if (what < 64) {
            const int page = pick(f.cmbList->count());
            m_steps << QStringLiteral("page %1").arg(page + 1);
            f.cmbList->setCurrentIndex(page);
            // Called directly after setting the index; check compares FShownPage with this index.
            f.cmbListChange();
        } else if (what < 78) {
            // Undo two times in three, redo one.
            const bool undo = pick(3) != 0;
            m_steps << (undo ? QStringLiteral("Ctrl+Z") : QStringLiteral("Ctrl+Y"));
            f.Board->setFocus();
            QTest::keyClick(f.Board, undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
        } else if (what < 88) {
            if (m_sheet == QLatin1String("Y")) {
                static const int rows[] = {2, 3, 5, 6, 7};
                const int row = rows[pick(5)];
                // One value in six runs 0..79, the rest 0..10.
                const QString value = pick(6) == 0 ? QStringLiteral("%1").arg(pick(80)) : QString::number(pick(11));
                m_steps << QStringLiteral("score row %1: %2").arg(row).arg(value);
                f.pGrid->setRow(row);
                QLineEdit *cell = f.pGrid->editor();
                cell->setFocus();
                cell->selectAll();
                QTest::keyClicks(cell, value);
            } else {
                // One value in four is not a number ("a" followed by 0..199); the others are
                // 0..100.
                const QString value = pick(4) == 0 ? QStringLiteral("a%1").arg(pick(200)) : QString::number(pick(101));
                m_steps << QStringLiteral("point box: %1").arg(value);
                QTest::mouseClick(f.ComboBox1->lineEdit(), Qt::LeftButton);
                // The box has the focus once clicked (its line edit hands it to the combo box);
                // with the window not active the keys go where the focus would be.
                QWidget *box = QApplication::focusWidget() ? QApplication::focusWidget() : f.ComboBox1;
                // Ctrl+A selects the old contents so the typed value replaces them.
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, value);
            }
        } else if (what < 92) {
            if (m_sheet == QLatin1String("Y")) {
                m_steps << QStringLiteral("click the deduction");
                // Scrolls the grid to row 8 and calls the scroll handler itself before clicking
                // the deduction box.
                f.pGrid->setTopRow(8);
                f.pGridTopLeftChanged();
                QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
            }
        } else if (what == 92 && pick(2) == 0) {
            m_steps << QStringLiteral("save and reopen");
            // Kept and not returned here, because step() returns nothing; check() reports it right
            // after this step.
            m_reopenWrong = saveAndReopen();
        }
    }

    // What the teacher left: the upload set the save builds, as the workspace would show it
    // again, the overall comment and the point box.
    Snapshot snapshot()
    {
        TfmeTeacher &f = *m_frame;
        // Ends typing and stores the shown page first, so what is on the board and in the page
        // memo reaches cdTemp before the upload set is built.
        f.finishTyping();
        f.StorePage();
        RecordSet upload = CorrectionRecords::newSet();
        CorrectionRecords::buildUploadSet(f.cdTemp, upload, f.Memo1->storedText(), f.scores().values());
        // The upload set goes through DataPacket write and read, so the view is what the saved
        // bytes would yield, not the in-memory records.
        return {CorrectionDraft::viewOf(DataPacket::read(DataPacket::write(upload))), f.Memo1->toPlainText(),
                f.ComboBox1->currentText()};
    }

    // Builds a readable account of how view b differs from view a; used only when saveAndReopen
    // has found the views unequal.
    static QString difference(const CorrectionDraft::View &a, const CorrectionDraft::View &b)
    {
        QStringList d;
        if (a.pages.keys() != b.pages.keys())
            d << QStringLiteral("pages %1 saved, %2 back").arg(a.pages.size()).arg(b.pages.size());
        for (auto it = a.pages.cbegin(); it != a.pages.cend(); ++it) {
            const PageRecords other = b.pages.value(it.key());
            if (it->comment != other.comment)
                d << QStringLiteral("page %1's comment ending \"%2\" came back ending \"%3\"")
                         .arg(it.key())
                         .arg(QString::fromLatin1(it->comment.right(12).toUtf8().toPercentEncoding()),
                              QString::fromLatin1(other.comment.right(12).toUtf8().toPercentEncoding()));
            if (it->marks.size() != other.marks.size())
                d << QStringLiteral("page %1: %2 marks saved, %3 back").arg(it.key()).arg(it->marks.size()).arg(other.marks.size());
            // Marks are compared position by position up to the shorter list; a count mismatch is
            // reported above.
            for (int i = 0; i < qMin(it->marks.size(), other.marks.size()); ++i)
                if (!(it->marks[i] == other.marks[i]))
                    d << QStringLiteral("page %1 mark %2 differs (\"%3\" / \"%4\")").arg(it.key()).arg(i)
                             .arg(it->marks[i].Strings, other.marks[i].Strings);
        }
        if (a.overallComment != b.overallComment)
            d << QStringLiteral("overall comment \"%1\" came back as \"%2\"").arg(a.overallComment, b.overallComment);
        if (!(a.scores == b.scores))
            d << QStringLiteral("scores %1 %2 came back as %3 %4")
                     .arg(QStringList(a.scores.p.begin(), a.scores.p.end()).join(QLatin1Char(',')))
                     .arg(a.scores.deduction)
                     .arg(QStringList(b.scores.p.begin(), b.scores.p.end()).join(QLatin1Char(',')))
                     .arg(b.scores.deduction);
        return d.join(QStringLiteral("; "));
    }

    QString saveAndReopen()
    {
        const Snapshot left = snapshot();
        // Clears earlier dialogs so errors() holds only what this save shows.
        m_dialogs.shown.clear();
        QTest::mouseClick(m_frame->btnSave, Qt::LeftButton);
        if (!m_dialogs.errors().isEmpty())
            return QStringLiteral("the save failed: ") + m_dialogs.errors().join(QLatin1Char('|'));
        if (m_frame->FModified)
            return QStringLiteral("still modified after the save");
        const QByteArray stored = m_store.correction(DemoData::kGridPupil).value_or(QByteArray());
        const QString point = QString::fromLatin1(m_store.reportPoint(DemoData::kGridPupil).value_or(QByteArray()));
        // The server's stored point must match the point box's text as it was before the save.
        if (point != left.total)
            return QStringLiteral("the server holds the point %1, the box showed %2").arg(point, left.total);
        // Reopens from the server's bytes and point, replacing the frame; later steps act on the
        // reopened workspace.
        open(stored, point);
        const Snapshot back = snapshot();
        if (!(back.view == left.view))
            return QStringLiteral("the reopened correction differs from the one saved: ") + difference(left.view, back.view);
        // As stored: the memo does not show the line break that ends its last line again.
        if (CorrectionRecords::memoText(back.overall) != CorrectionRecords::memoText(left.overall))
            return QStringLiteral("the overall comment came back as \"%1\", not \"%2\"").arg(back.overall, left.overall);
        if (back.total != left.total)
            return QStringLiteral("the total came back as %1, not %2").arg(back.total, left.total);
        return QString();
    }

    // The marks on the board are exactly what their page keeps, texts byte for byte.
    QString check()
    {
        // A failed save and reopen from the last step is reported first.
        if (!m_reopenWrong.isEmpty())
            return m_reopenWrong;
        TfmeTeacher &f = *m_frame;
        if (!m_dialogs.errors().isEmpty())
            return QStringLiteral("an error box: ") + m_dialogs.errors().join(QLatin1Char('|'));
        // The board must show the page the list has selected.
        if (f.FShownPage != f.cmbList->currentIndex())
            return QStringLiteral("page %1 listed, page %2 on the board").arg(f.cmbList->currentIndex() + 1).arg(f.FShownPage + 1);
        QList<MarkRecord> board;
        for (int i = 0; i < f.Board->Items().Count(); ++i)
            board << CorrectionRecords::markOf(*f.Board->Items().Item(i));
        // A copy of cdTemp, so storing the board's marks for comparison leaves the workspace's own
        // records untouched.
        RecordSet working = f.cdTemp;
        CorrectionRecords::storePage(working, f.FShownPage, board, f.Memo2->storedText());
        // restorePage is given FShownPage + 1, one above the index storePage took.
        const PageRecords kept = CorrectionRecords::restorePage(working, f.FShownPage + 1);
        // On a mismatch, the first differing mark is reported; if all shared positions match, the
        // counts are what differ.
        if (kept.marks != board) {
            for (int i = 0; i < qMin(kept.marks.size(), board.size()); ++i)
                if (!(kept.marks[i] == board[i]))
                    return QStringLiteral("mark %1 on the board is not what its page keeps: \"%2\" / \"%3\"")
                        .arg(i).arg(board[i].Strings, kept.marks[i].Strings);
            return QStringLiteral("%1 marks on the board, %2 kept").arg(board.size()).arg(kept.marks.size());
        }
        // Compared through memoText, as the page keeps it, rather than as raw memo text.
        if (CorrectionRecords::memoText(kept.comment) != CorrectionRecords::memoText(f.Memo2->storedText()))
            return QStringLiteral("the page comment is not what its page keeps");
        return QString();
    }

    quint64 m_seed;
    std::mt19937_64 m_rng;
    CourseStore &m_store;
    TypingDialogs m_dialogs;
    std::unique_ptr<TfmeTeacher> m_frame;
    QString m_sheet;
    QStringList m_steps;
    QString m_reopenWrong;
    int m_done = 0;
};

TEST(TeacherSequences, WhatTheTeacherLeftIsWhatIsKept)
{
    // One in-memory store, seeded with the demo data, shared by every sequence; a served server
    // over it receives the saves.
    CourseStore store(":memory:");
    DemoData::seed(store);
    CourseServer server(store);
    server.start();
    ServerConfig::setBaseUrl(server.baseUrl());

    const QByteArray seedText = qgetenv("MARU_SEQ_SEED");
    const double seconds = qEnvironmentVariableIsSet("MARU_SEQ_SECONDS") ? qgetenv("MARU_SEQ_SECONDS").toDouble() : 0;
    // Without a seed, the first seed is the current time in ms; later sequences use the following
    // seeds.
    const quint64 first = seedText.isEmpty() ? quint64(QDateTime::currentMSecsSinceEpoch()) : seedText.toULongLong();
    QElapsedTimer clock;
    clock.start();
    int sequences = 0;
    qint64 steps = 0;
    // Each pass runs one sequence of up to 300 steps. The loop stops at the first failure, after a
    // single sequence when a seed is given, after the time when one is given, and otherwise after
    // 4 sequences.
    for (quint64 seed = first;; ++seed) {
        Sequence s(seed, store);
        const QString wrong = s.run(300);
        ++sequences;
        steps += s.stepsDone();
        if (!wrong.isEmpty()) {
            QString list;
            for (const QString &st : s.steps())
                list += QStringLiteral("  ") + st + QLatin1Char('\n');
            // The seed is printed in the form that replays it.
            ADD_FAILURE() << "MARU_SEQ_SEED=" << seed << ": " << wrong.toStdString() << "\nsteps:\n"
                          << list.toStdString();
            break;
        }
        if (!seedText.isEmpty())
            break;
        if (seconds > 0 ? clock.elapsed() >= seconds * 1000 : sequences >= 4)
            break;
    }
    std::printf("sequences: %d steps: %lld\n", sequences, static_cast<long long>(steps));
}

} // namespace
