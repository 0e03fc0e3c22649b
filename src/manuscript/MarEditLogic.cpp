#include "manuscript/MarEditLogic.h"

#include "platform/Cp949.h"
#include "manuscript/FullWidth.h"

#include <QList>

#include <algorithm>

using G = ManuscriptGrid;

bool isStorableChar(char32_t ch)
{
    if (ch < 0x80)
        return true;
    if (ch >= 0xAC00 && ch <= 0xD7A3) // every Hangul syllable has a code
        return true;
    const QString s = QString::fromUcs4(&ch, 1);
    const QByteArray bytes = Cp949::encode(s);
    return bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0x80;
}

MarEditLogic::MarEditLogic(ManuscriptGrid *grid)
{
    setGrid(grid);
}

void MarEditLogic::setGrid(ManuscriptGrid *grid)
{
    m_grid = grid;
    if (m_grid)
        acceptCell();
}

// ---------------------------------------------------------------------------------------
// The box

void MarEditLogic::setBox(const QString &text, bool selectAll)
{
    m_box = text;
    m_caret = int(text.size());
    m_anchor = selectAll ? 0 : m_caret;
}

void MarEditLogic::showCellInBox()
{
    setBox(m_grid ? m_grid->cell(col(), row()).trimmed() : QString(), true);
}

void MarEditLogic::acceptCell()
{
    // Whatever was typed just now belongs to the cell left: a syllable typed next goes into
    // this cell, not the one after it.
    FPending.clear();
    FPendingHalf = false;
    showCellInBox();
}

// The character goes in as an ordinary edit box takes it: over the selection, else at the
// caret.
void MarEditLogic::boxType(QChar ch)
{
    const int start = selectionStart();
    m_box.remove(start, selectionLength());
    m_box.insert(start, ch);
    m_caret = m_anchor = start + 1;
}

void MarEditLogic::moveTo(int c, int r)
{
    if (!m_grid)
        return;
    c = std::clamp(c, int(G::FirstColumn), int(G::HangingColumn));
    r = std::clamp(r, 0, m_grid->rowCount() - 1);
    if (c == m_grid->col() && r == m_grid->row())
        return;
    m_grid->setCurrent(c, r);
    acceptCell();
    if (onCellChanged)
        onCellChanged();
}

// ---------------------------------------------------------------------------------------
// Operations

void MarEditLogic::MoveNext(bool skipHanging)
{
    if (!m_grid)
        return;
    int c = col() + 1, r = row();
    if (c > G::HangingColumn
        || (skipHanging && c == G::HangingColumn && G::isEmpty(m_grid->cell(c, r)))) {
        m_grid->growTo(r + 5);
        c = G::FirstColumn;
        ++r;
    }
    moveTo(c, r);
    FPendingHalf = false;
}

void MarEditLogic::MoveBack(bool skipHanging)
{
    if (!m_grid)
        return;
    int c = col() - 1, r = row();
    if (c < G::FirstColumn) {
        if (r == 0) {
            c = G::FirstColumn;
        } else {
            c = G::HangingColumn;
            --r;
        }
    }
    if (skipHanging && c == G::HangingColumn && G::isEmpty(m_grid->cell(c, r)))
        c = G::LastWritingColumn;
    moveTo(c, r);
}

void MarEditLogic::MoveUp(bool skipHanging)
{
    if (!m_grid)
        return;
    const int r = std::max(row() - 1, 0);
    int c = std::max(col(), int(G::FirstColumn));
    if (skipHanging && c == G::HangingColumn && G::isEmpty(m_grid->cell(c, r)))
        c = G::LastWritingColumn;
    moveTo(c, r);
}

void MarEditLogic::MoveDown(bool skipHanging)
{
    if (!m_grid)
        return;
    m_grid->growTo(row() + 5);
    const int r = row() + 1;
    int c = std::max(col(), int(G::FirstColumn));
    if (skipHanging && c == G::HangingColumn && G::isEmpty(m_grid->cell(c, r)))
        c = G::LastWritingColumn;
    moveTo(c, r);
}

void MarEditLogic::ClearCell()
{
    if (m_grid)
        m_grid->setCell(col(), row(), QString());
}

void MarEditLogic::FlushPending(bool enterSense)
{
    if (!enterSense && m_grid)
        m_grid->setCell(col(), row(), FPending);
    FPending.clear();
}

void MarEditLogic::ShowPending()
{
    if (m_grid)
        m_grid->setCell(col(), row(), FPending);
}

void MarEditLogic::CommitBoxText()
{
    if (!m_grid)
        return;
    // A box showing the cell unchanged leaves the cell as stored (a stored empty cell may be
    // a single space).
    const QString &current = m_grid->cell(col(), row());
    if (m_box != current.trimmed())
        m_grid->setCell(col(), row(), m_box);
}

void MarEditLogic::CommitImeChar(const QString &character)
{
    if (!m_grid)
        return;
    if (col() == G::HangingColumn)
        MoveNext(false);
    m_grid->setCell(col(), row(), character);
}

void MarEditLogic::InsertCell()
{
    if (!m_grid)
        return;
    m_grid->insertCell(col(), row());
    if (onFocusRequest)
        onFocusRequest();
}

void MarEditLogic::DeleteCell(bool backspace)
{
    if (!m_grid)
        return;
    int c = col(), r = row();
    if (backspace) {
        if (c > G::FirstColumn) {
            --c;
        } else if (r > 0) {
            c = G::HangingColumn;
            --r;
        } else {
            return; // nothing stands before the first cell
        }
    }
    m_grid->deleteCells(c, r, 1);
    // The box shows the start cell's new text; for Backspace the cursor is moved onto that
    // cell right after, which shows it again. A half-width character waiting in the cell was
    // deleted with it: it must not come back with the next one.
    if (c == col() && r == row()) {
        FPending.clear();
        FPendingHalf = false;
        showCellInBox();
    }
    if (onFocusRequest)
        onFocusRequest();
}

void MarEditLogic::BreakLine()
{
    if (!m_grid)
        return;
    const int x = col(), y = row();
    m_grid->splitRow(x, y);
    m_grid->growTo(y + 5);
    moveTo(G::FirstColumn, y + 1);
    FPendingHalf = false;
    if (x > G::FirstColumn)
        m_grid->deleteCells(G::FirstColumn, y + 1, x - G::FirstColumn);
    showCellInBox();
    if (onFocusRequest)
        onFocusRequest();
}

// ---------------------------------------------------------------------------------------
// Characters

void MarEditLogic::typeChar(char32_t ch)
{
    if (!m_grid)
        return;
    // A key that reaches the box after a finished syllable comes after all its copies.
    if (!finishComposition())
        m_finished.forget();
    switch (ch) {
    case 8:
        backspace();
        return;
    case 13:
        enter();
        return;
    case 32:
        space();
        return;
    default:
        if (ch > 0x20 && ch < 0x7F)
            typeLatin(char(ch));
        // other control characters, DEL and everything from 0x80 on are swallowed
        return;
    }
}

// Leaves the hanging column for column 1 of the next row, for input that cannot stay there.
// In insert mode a mark standing there comes after the input, as any text after the cursor
// does: it moves on to the next row first (where the input then makes room before it).
void MarEditLogic::stepOffHangingColumn()
{
    if (!FOverwrite && !G::isEmpty(m_grid->cell(col(), row())))
        InsertCell();
    MoveNext(false);
}

// A non-mark must not stay in the hanging column: the cursor goes on to the next row, and the
// pending text, its flag and the box survive the move (the cell change has emptied them).
void MarEditLogic::leaveHangingColumnFor(QString pending)
{
    if (col() != G::HangingColumn || G::IsHangingMark(pending))
        return;
    const QString box = m_box;
    const bool half = FPendingHalf;
    stepOffHangingColumn();
    FPending = pending;
    FPendingHalf = half;
    setBox(box, false);
}

void MarEditLogic::typeLatin(char ch)
{
    // 1. the box takes the character
    boxType(QChar(ch));
    if (!FLatinTyping)
        setBox(QString(QChar(ch)), false);
    FLatinTyping = true;
    FPendingHalf = true;
    // 2.
    FPending += ToFullWidth(ch);
    // 3.
    leaveHangingColumnFor(FPending);
    // 4. a pending half-width character followed by a full-width one: the half-width one
    //    completes its cell alone.
    if (cellBytes(FPending) > 2) {
        const QString rest = FPending.mid(1);
        m_grid->setCell(col(), row(), FPending.left(1));
        MoveNext(false);
        FPending = rest;
        leaveHangingColumnFor(FPending);
    }
    const int bytes = cellBytes(FPending);
    if (bytes > 1 && FPending.at(0).unicode() >= 0x80) {
        // 5. a full-width character takes a cell of its own
        if (!FOverwrite)
            InsertCell();
        FlushPending();
        MoveNext(false);
        FPendingHalf = false;
    } else if (bytes == 1) {
        // 6. one half-width character: shown, still pending; "." and "," complete the cell
        if (!FOverwrite)
            InsertCell();
        ShowPending();
        if (G::IsHangingMark(FPending))
            MoveNext(false);
    } else if (bytes == 2) {
        // 7. two half-width characters fill the cell
        FlushPending();
        MoveNext(false);
        FPendingHalf = false;
    }
}

void MarEditLogic::space()
{
    const int n = cellBytes(m_box.trimmed());
    // A single half-width character is stepped over only while it is the pending one just
    // typed. One that the cell already held (the box shows it selected) is a full cell like
    // any other: stepping over it would put the following input behind text that stood
    // after the cursor.
    if (n == 1 && FPending.isEmpty()) {
        if (!FOverwrite)
            InsertCell();
        else
            ClearCell();
        MoveNext(false);
    } else if (n == 0) {
        if (!FOverwrite)
            InsertCell();
        ClearCell();
        MoveNext(false);
    } else if (n == 1) {
        MoveNext(false);
        if (!FOverwrite)
            InsertCell();
        ClearCell();
        setBox(QString(), false);
        MoveNext(false);
    } else {
        if (!FOverwrite)
            InsertCell();
        else
            ClearCell();
        MoveNext(false);
    }
}

void MarEditLogic::enter()
{
    // A pending half-width character was typed before the Enter: its cell is complete and
    // stays on this line (breaking in front of it would put the next input before it).
    const bool pendingShown = !FPending.isEmpty();
    FlushPending(true);
    if (pendingShown)
        MoveNext(false);
    BreakLine();
}

void MarEditLogic::backspace()
{
    if (!hasSelection() && m_caret > 0) {
        m_box.remove(m_caret - 1, 1);
        m_anchor = --m_caret;
        CommitBoxText();
        // FPending stays what the cell shows as pending: the erased character must not come
        // back when the next half-width character joins the cell.
        if (!FPending.isEmpty()) {
            const QString &shown = m_grid->cell(col(), row());
            FPending = cellBytes(shown) == 1 ? shown : QString();
            if (FPending.isEmpty())
                FPendingHalf = false;
        }
        return;
    }
    if (col() == G::FirstColumn && row() == 0) {
        if (hasSelection()) {
            m_grid->deleteCells(G::FirstColumn, 0, 1);
            FPending.clear();
            showCellInBox();
        }
        return;
    }
    DeleteCell(true);
    MoveBack(false);
}

// ---------------------------------------------------------------------------------------
// Key-down messages

void MarEditLogic::keyDown(Key key)
{
    if (!m_grid)
        return;
    if (!finishComposition())
        m_finished.forget();
    switch (key) {
    case Key::Left:
        CommitBoxText();
        MoveBack(true);
        break;
    case Key::Right:
        CommitBoxText();
        MoveNext(true);
        break;
    case Key::Up:
        CommitBoxText();
        MoveUp(true);
        break;
    case Key::Down:
        CommitBoxText();
        MoveDown(true);
        break;
    case Key::PageUp:
    case Key::PageDown: {
        // The grid moves its current cell a page, as its own key handling does.
        const int step = std::max(pageRows, 1);
        const int r = key == Key::PageDown ? std::min(row() + step, m_grid->rowCount() - 1)
                                           : std::max(row() - step, 0);
        moveTo(col(), r);
        MoveDown(false);
        break;
    }
    case Key::Insert:
        FOverwrite = !FOverwrite;
        break;
    case Key::Delete:
        DeleteCell(false);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Input-method compositions (the mapping is written down in the header)

void MarEditLogic::makeRoomForSyllable()
{
    if (FOverwrite)
        return;
    if (col() == G::HangingColumn)
        stepOffHangingColumn();
    InsertCell();
    m_prepared = true;
    m_preparedCol = col();
    m_preparedRow = row();
}

void MarEditLogic::startComposition()
{
    m_composing = true;
    FLatinTyping = true;
    if (!FPending.isEmpty())
        FlushPending();
    setBox(QString(), false);
    if (FPendingHalf)
        MoveNext(false);
    makeRoomForSyllable();
    FJustCommitted = false;
}

void MarEditLogic::newSyllable()
{
    if (FJustCommitted)
        makeRoomForSyllable();
    FJustCommitted = false;
}

void MarEditLogic::result(const QString &character)
{
    FJustCommitted = true;
    CommitImeChar(character);
    m_prepared = false;
    MoveNext(false);
}

void MarEditLogic::endComposition()
{
    m_composing = false;
    m_preedit.clear();
    FLatinTyping = false;
    if (m_prepared && !FOverwrite && m_preparedCol == col() && m_preparedRow == row()
        && G::isEmpty(m_grid->cell(col(), row())))
        m_grid->deleteCells(col(), row(), 1);
    m_prepared = false;
    showCellInBox();
}

void MarEditLogic::imeEvent(const QString &preedit, const QString &commit)
{
    if (!m_grid || m_finished.isCopy(preedit, commit))
        return;
    takeImeEvent(preedit, commit);
}

bool MarEditLogic::imeEventElsewhere(const QString &preedit, const QString &commit)
{
    return m_finished.isCopy(preedit, commit);
}

void MarEditLogic::takeImeEvent(const QString &preedit, const QString &commit)
{
    // The shown syllable committed as it is, with nothing composing after it: Qt's commit on a
    // focus change, our own finish, or an input method ending the syllable before a key that
    // is no jamo. The input method may hand it over again.
    const bool finishesShown = m_composing && !commit.isEmpty() && commit == m_preedit && preedit.isEmpty();
    for (char32_t ch : commit.toUcs4()) {
        if (ch < 0x80) {
            if (m_composing)
                endComposition();
            typeChar(ch);
            continue;
        }
        if (!isStorableChar(ch))
            continue;
        if (!m_composing)
            startComposition();
        else
            newSyllable();
        result(QString::fromUcs4(&ch, 1));
    }
    if (!commit.isEmpty() && onCommitted)
        onCommitted();
    if (!preedit.isEmpty()) {
        if (!m_composing)
            startComposition();
        else
            newSyllable();
        m_preedit = preedit;
        // the syllable being composed takes the place of what the box had selected
        if (hasSelection()) {
            const int start = selectionStart();
            m_box.remove(start, selectionLength());
            m_caret = m_anchor = start;
        }
    } else if (m_composing) {
        endComposition();
    }
    if (finishesShown)
        m_finished.landed(commit);
}

bool MarEditLogic::finishComposition()
{
    if (!m_composing || !m_grid)
        return false;
    // The syllable lands first and is known as finished before the input method hears of it:
    // a copy it hands over inside the reset call is dropped like a later one.
    const QString shown = m_preedit; // a copy: taking the commit clears m_preedit
    takeImeEvent(QString(), shown);
    if (requestImeReset)
        requestImeReset();
    return true;
}

void MarEditLogic::selectCell(int c, int r)
{
    if (!m_grid)
        return;
    finishComposition();
    moveTo(c, r);
}

void MarEditLogic::takeCell(int c, int r)
{
    if (!m_grid)
        return;
    finishComposition();
    // moveTo() leaves the box alone when the cell stays the same: here the cell's text may
    // have changed under it, and a box left showing the old text would be written back.
    m_grid->setCurrent(std::clamp(c, int(G::FirstColumn), int(G::HangingColumn)),
                       std::clamp(r, 0, m_grid->rowCount() - 1));
    FPendingHalf = false;
    FJustCommitted = false;
    m_prepared = false;
    acceptCell();
    if (onCellChanged)
        onCellChanged();
}
