#pragma once

#include "manuscript/MarEditLogic.h"
#include "manuscript/TypingHistory.h"

#include <QWidget>

// The cell editor: a borderless single-line box, 23 × 19 pixels, that floats over the current
// cell of the manuscript grid and turns keys and Korean input-method compositions into cell
// texts. A thin adapter: every rule lives in MarEditLogic.
//
// It paints its own text instead of wrapping a line edit: a line edit's setText() resets the
// input method, and the box is refilled on every cell change, also while the next syllable is
// being composed.
class TMarEdit : public QWidget {
    Q_OBJECT
public:
    explicit TMarEdit(QWidget *parent = nullptr);

    // The host's grid it writes into; not owned.
    ManuscriptGrid *grid() const { return m_logic.grid(); }
    void setGrid(ManuscriptGrid *grid);

    MarEditLogic &logic() { return m_logic; }
    const MarEditLogic &logic() const { return m_logic; }

    // The host's cell selection: a shown composition lands in the cell it belongs to first.
    void selectCell(int col, int row);
    // The host laid new text out: the cell becomes current and the box shows what it holds.
    void takeCell(int col, int row);
    // Commits a shown composition where it is being composed.
    void finishComposition();
    // The text laid out now is what Ctrl+Z goes back to and no further.
    void resetHistory();
    // Whether Ctrl+Z / Ctrl+Y has a step to take (a syllable being composed aside).
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    QSize sizeHint() const override { return QSize(23, 19); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The current cell changed (the host places the box over it).
    void cellChanged(int col, int row);
    // Cell texts may have changed (the host repaints its grid).
    void gridEdited();

protected:
    bool event(QEvent *event) override;
    // Drops the input method's copies of a finished syllable sent to other widgets.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A click of the pupil's finishes the syllable composed: the input method's answers to
    // the keys pressed before it land first (ImeCopyGuard::letInputMethodCatchUp).
    void catchUpWithInputMethod();
    // Commits the syllable shown, without waiting (a focus change cannot wait).
    void finishShown();

    QRect caretRect() const;
    void afterInput();

    // After an input: a new undo step when the typed text changed.
    void noteStep();
    // Ctrl+Z, Ctrl+Y: one step back or forward.
    void stepHistory(bool back);

    MarEditLogic m_logic;
    TypingHistory m_history;
};
