#pragma once

#include "manuscript/ManuscriptGrid.h"
#include "manuscript/FinishedSyllable.h"

#include <QString>

#include <functional>

// The manuscript-paper input rules of the cell editor, apart from any window: a test or the
// TMarEdit widget feeds it characters, key-downs and input-method events, and it writes into
// the grid. The members keep the names of the system's vocabulary (FPending, MoveNext, …).
//
// The box is the small single-line edit box that floats over the current cell; it is
// modelled here as its text, caret and selection, plus the syllable being composed.
//
// Input-method events
// -------------------
// Qt delivers a Korean input method as QInputMethodEvent(preedit, commit); one event may
// carry both (typing 가, ㄴ, ㅏ gives preedit "가", preedit "간", then commit "가" with preedit
// "나"). imeEvent() maps them onto the composition rules:
//
//   Qt event                                        composition rule
//   ----------------------------------------------  -----------------------------------------
//   preedit becomes non-empty while none is shown   start of a composition
//   (or a commit arrives while none is shown)
//   each character of a non-empty commit text       result: FJustCommitted, CommitImeChar, MoveNext
//   commit character below 0x80                     ends a running composition, then handled
//                                                   exactly like the same character typed
//   commit character without a code-page-949 form   swallowed (a cell could not store it)
//   non-empty preedit, or the next commit character, new-syllable notice: InsertCell in insert
//   right after a result in the same composition    mode when FJustCommitted; clear it
//   preedit becomes empty with no commit left       end of a composition (clears FLatinTyping)
//   replacement range of the event                  ignored (Korean input methods use none)
//
// Commits are handled before the preedit of the same event. Within one event the commit
// characters are handled in order.
//
// Real input methods end a syllable in more than one way: ibus sends an empty preedit, the
// bare commit and the next preedit as three events; fcitx5 sends the commit and the next
// preedit as two; an input method may also send one combined event. All of them take the
// same path above.
//
// Leaving a composition: a key-down, a typed character from the keyboard, a cell selection
// by the host, a button of the host, a save and the loss of focus first finish a shown
// composition (finishComposition): the syllable shown is committed here, into the cell where
// it was composed, and the input method is told to drop it (requestImeReset). A commit of
// exactly the shown syllable that leaves nothing composing finishes it the same way: Qt sends
// one when it moves the focus, before the host hears of the move (and an input method sends
// one when a key that is no jamo ends the syllable). Either way the input method may still
// hold the syllable and hand it over again, at once or later, once or more, to the box or to
// whatever widget has the focus by then: FinishedSyllable recognises these copies, and the
// host drops those that go elsewhere (imeEventElsewhere), so the syllable lands exactly once.
//
// Decisions beyond the plain rules, so that nothing typed is lost, doubled or reordered:
// - Input that cannot stay in the hanging column (a syllable, a non-mark character) first
//   leaves it for column 1 of the next row, and in insert mode makes room there, so no cell
//   of the next row is overwritten. In insert mode a mark standing in the hanging column is
//   text after the cursor like any other: it moves on ahead of the input (it is neither lost
//   nor jumped over).
// - A pending half-width character is written into its cell before room is made for the
//   syllable, so the insertion cannot copy it.
// - A composition that ends without a result (the pupil erased the syllable) takes back the
//   empty cell that its start made in insert mode, and the box shows the cell again.
// - A character that would leave a non-mark in the hanging column goes on to the next row.
// - Backspace inside the box keeps FPending equal to what the cell shows.
// - Space steps over a single half-width character only while it is pending; on a cell that
//   already held one it makes room like on any full cell, so text is never reordered.
// - Enter after a pending half-width character breaks the line after that character's cell,
//   not in front of it, so the text typed next follows it.
// - 0x7F (DEL, sent with Ctrl+Backspace) is a control character and swallowed.
class MarEditLogic {
public:
    enum class Key { Left, Right, Up, Down, PageUp, PageDown, Insert, Delete };

    explicit MarEditLogic(ManuscriptGrid *grid = nullptr);

    ManuscriptGrid *grid() const { return m_grid; }
    // The host's grid; not owned. Selects the grid's current cell into the box.
    void setGrid(ManuscriptGrid *grid);

    // --- input --------------------------------------------------------------------------
    // One character from the keyboard: 8 Backspace, 13 Enter, 32 Space, 0x21 … 0x7E typed
    // characters; everything else is swallowed.
    void typeChar(char32_t ch);
    void keyDown(Key key);
    void imeEvent(const QString &preedit, const QString &commit);
    // An input-method event that went to another widget (the focus has moved on). Returns
    // true when it is a copy of the syllable finished here, which that widget must not take.
    bool imeEventElsewhere(const QString &preedit, const QString &commit);
    // Commits a shown composition where it was being composed (see above). Returns whether
    // there was one.
    bool finishComposition();
    // The host's cell selection (a click, a scroll): the composition is finished first.
    void selectCell(int col, int row);
    // The host laid the text out anew (an answer loaded or restored, the grid sheet shown
    // again): the cell becomes current and the box shows exactly what it holds, also when it
    // was the current cell before; nothing typed earlier stays pending.
    void takeCell(int col, int row);

    // --- the box ------------------------------------------------------------------------
    const QString &boxText() const { return m_box; }
    int caret() const { return m_caret; }
    bool hasSelection() const { return m_anchor != m_caret; }
    int selectionStart() const { return std::min(m_anchor, m_caret); }
    int selectionLength() const { return std::abs(m_anchor - m_caret); }
    const QString &preedit() const { return m_preedit; }
    bool composing() const { return m_composing; }
    // The host duty on every change of the current cell: FPending and the box are emptied
    // and the box shows the cell's trimmed text, all selected.
    void acceptCell();

    // --- operations ---------------------------------------------------------------------
    void MoveNext(bool skipHanging = false);
    void MoveBack(bool skipHanging = false);
    void MoveUp(bool skipHanging = false);
    void MoveDown(bool skipHanging = false);
    void ClearCell();
    // With enterSense the pending text is only dropped; the cell keeps what it shows.
    void FlushPending(bool enterSense = false);
    void ShowPending();
    void CommitBoxText();
    void CommitImeChar(const QString &character);
    void InsertCell();
    void DeleteCell(bool backspace);
    void BreakLine();

    // --- state --------------------------------------------------------------------------
    QString FPending;          // half-width input that a second half-width one may still join
    bool FPendingHalf = false; // the current cell holds one pending half-width character
    bool FLatinTyping = false; // set by ASCII typing and a composition's start
    bool FJustCommitted = false;
    bool FOverwrite = false;

    // Rows that Page Up / Page Down move (the grid's visible rows).
    int pageRows = 15;

    // --- host hooks (all optional) ------------------------------------------------------
    std::function<void()> onCellChanged;    // the current cell changed: place the box
    std::function<void()> onFocusRequest;   // the box should take the keyboard focus
    std::function<void()> requestImeReset;  // tell the input method to drop its syllable
    std::function<void()> onCommitted;      // syllables were committed; the next is not begun

private:
    int col() const { return m_grid ? m_grid->col() : ManuscriptGrid::FirstColumn; }
    int row() const { return m_grid ? m_grid->row() : 0; }
    void moveTo(int col, int row);
    void setBox(const QString &text, bool selectAll);
    void showCellInBox();
    void boxType(QChar ch);
    void typeLatin(char ch);
    void leaveHangingColumnFor(QString pending);
    void stepOffHangingColumn();
    void space();
    void backspace();
    void enter();
    void takeImeEvent(const QString &preedit, const QString &commit);
    void startComposition();
    void newSyllable();
    void result(const QString &character);
    void endComposition();
    void makeRoomForSyllable();

    ManuscriptGrid *m_grid = nullptr;
    QString m_box;
    int m_caret = 0;
    int m_anchor = 0;
    QString m_preedit;
    bool m_composing = false;
    bool m_prepared = false; // the cell made for the syllable has not been filled yet
    int m_preparedCol = 0;
    int m_preparedRow = 0;
    FinishedSyllable m_finished;
};

// Whether a character can be stored in a cell (it has a code-page-949 form).
bool isStorableChar(char32_t ch);
