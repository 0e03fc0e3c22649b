#include "manuscript/TMarEdit.h"

#include "manuscript/ImeCopyGuard.h"
#include "platform/Fonts.h"
#include "platform/Guard.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QList>
#include <QPainter>

TMarEdit::TMarEdit(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(23, 19);
    setFont(gulimCheFont(17));
    setCursor(Qt::IBeamCursor);

    m_logic.onCellChanged = [this] {
        emit cellChanged(m_logic.grid()->col(), m_logic.grid()->row());
        update();
    };
    m_logic.onFocusRequest = [this] {
        if (isVisible() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
    };
    // A syllable committed is a step of the typing history, closed before the cell of the
    // next syllable is made.
    m_logic.onCommitted = [this] {
        if (m_logic.grid())
            m_history.note(*m_logic.grid());
    };
    // The platform input method serves the focus object only.
    m_logic.requestImeReset = [this] {
        if (hasFocus())
            QGuiApplication::inputMethod()->reset();
    };
    // A copy of a syllable finished here can reach whatever widget has the focus by then.
    qApp->installEventFilter(this);
    // And a copy of one finished in another control (the title box) can reach the box.
    ImeCopyGuard::instance();
}

bool TMarEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod && watched != this) {
        auto *ime = static_cast<QInputMethodEvent *>(event);
        if (m_logic.imeEventElsewhere(ime->preeditString(), ime->commitString())) {
            ime->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMarEdit::setGrid(ManuscriptGrid *grid)
{
    m_logic.setGrid(grid);
    resetHistory();
    update();
}

void TMarEdit::resetHistory()
{
    if (m_logic.grid())
        m_history.reset(*m_logic.grid());
}

void TMarEdit::noteStep()
{
    // While a syllable is being composed the grid holds the cell made for it: the step of
    // the syllable closes when it is committed (the logic calls back), not here.
    if (m_logic.grid() && !m_logic.composing())
        m_history.note(*m_logic.grid());
}

void TMarEdit::stepHistory(bool back)
{
    // The syllable being composed is a step of its own: it lands, then the undo takes it back.
    if (m_logic.composing())
        finishShown();
    ManuscriptGrid *grid = m_logic.grid();
    if (!grid)
        return;
    bool stepped = false;
    guarded([&] {
        stepped = back ? m_history.undo(*grid) : m_history.redo(*grid);
        if (stepped)
            m_logic.takeCell(grid->col(), grid->row());
    });
    if (stepped)
        afterInput();
}

void TMarEdit::selectCell(int col, int row)
{
    catchUpWithInputMethod();
    guarded([&] { m_logic.selectCell(col, row); });
    noteStep();
    afterInput();
}

void TMarEdit::takeCell(int col, int row)
{
    guarded([&] { m_logic.takeCell(col, row); });
    update();
}

void TMarEdit::catchUpWithInputMethod()
{
    // Also when nothing shows as composing: ibus ends a syllable as three events (an empty
    // composition, the syllable, the next composition), and a click can come between them.
    ImeCopyGuard::letInputMethodCatchUp();
}

void TMarEdit::finishComposition()
{
    catchUpWithInputMethod();
    finishShown();
}

void TMarEdit::finishShown()
{
    bool finished = false;
    guarded([&] { finished = m_logic.finishComposition(); });
    // Nothing composing, nothing changed: a button that finishes first does not mark the
    // answer as edited.
    if (finished) {
        noteStep();
        afterInput();
    }
}

void TMarEdit::afterInput()
{
    update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit gridEdited();
}

bool TMarEdit::event(QEvent *event)
{
    // Tab leaves the grid for the next control, Shift+Tab for the one before; neither types
    // anything (the syllable being composed lands as the focus goes).
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            key->accept();
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

// Key presses as the rules take them: the navigation keys as key-down messages, all
// else as character messages (Backspace 8, Enter 13, the key's text otherwise). A character
// from 0x80 on that arrives as key text (a layout or an input method that sends no
// composition) is taken like a committed syllable.
void TMarEdit::keyPressEvent(QKeyEvent *event)
{
    using K = MarEditLogic::Key;
    event->accept();
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        stepHistory(event->matches(QKeySequence::Undo));
        return;
    }
    guarded([&] {
        switch (event->key()) {
        case Qt::Key_Left: m_logic.keyDown(K::Left); return;
        case Qt::Key_Right: m_logic.keyDown(K::Right); return;
        case Qt::Key_Up: m_logic.keyDown(K::Up); return;
        case Qt::Key_Down: m_logic.keyDown(K::Down); return;
        case Qt::Key_PageUp: m_logic.keyDown(K::PageUp); return;
        case Qt::Key_PageDown: m_logic.keyDown(K::PageDown); return;
        case Qt::Key_Insert: m_logic.keyDown(K::Insert); return;
        case Qt::Key_Delete: m_logic.keyDown(K::Delete); return;
        case Qt::Key_Backspace: m_logic.typeChar(8); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: m_logic.typeChar(13); return;
        default: break;
        }
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
        if ((ctrl != alt) || (mods & Qt::MetaModifier))
            return; // shortcuts type nothing
        for (char32_t ch : event->text().toUcs4()) {
            if (ch < 0x80) {
                m_logic.typeChar(ch);
            } else if (isStorableChar(ch)) {
                m_logic.finishComposition();
                m_logic.imeEvent(QString(), QString::fromUcs4(&ch, 1));
            }
            noteStep();
        }
    });
    noteStep();
    afterInput();
}

void TMarEdit::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
    guarded([&] { m_logic.imeEvent(event->preeditString(), event->commitString()); });
    // A syllable is a step once it is committed; its strokes are not.
    if (!event->commitString().isEmpty() || !m_logic.composing())
        noteStep();
    afterInput();
}

void TMarEdit::focusOutEvent(QFocusEvent *event)
{
    // Qt commits the shown syllable before the focus moves; whatever is still shown (a window
    // deactivated first, an input method that was not asked) is committed here, in the cell
    // where it was composed.
    if (m_logic.composing())
        finishShown();
    QWidget::focusOutEvent(event);
    update();
}

QRect TMarEdit::caretRect() const
{
    const QFontMetrics fm(font());
    const QString before = m_logic.boxText().left(m_logic.caret()) + m_logic.preedit();
    const int x = 1 + fm.horizontalAdvance(before);
    return QRect(x, 1, 1, height() - 2);
}

QVariant TMarEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_logic.caret();
    case Qt::ImAnchorPosition:
        return m_logic.hasSelection() ? (m_logic.caret() == m_logic.selectionStart()
                                             ? m_logic.selectionStart() + m_logic.selectionLength()
                                             : m_logic.selectionStart())
                                      : m_logic.caret();
    case Qt::ImSurroundingText:
        return m_logic.boxText();
    case Qt::ImCurrentSelection:
        return m_logic.boxText().mid(m_logic.selectionStart(), m_logic.selectionLength());
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TMarEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QString &box = m_logic.boxText();
    const int selStart = m_logic.selectionStart(), selLen = m_logic.selectionLength();
    const QString before = box.left(selStart), selected = box.mid(selStart, selLen);
    const QString after = box.mid(selStart + selLen);
    const QString &preedit = m_logic.preedit();
    const int baseline = (height() - fm.height()) / 2 + fm.ascent();
    int x = 1;
    auto draw = [&](const QString &text, bool highlight, bool underline) {
        if (text.isEmpty())
            return;
        const int w = fm.horizontalAdvance(text);
        if (highlight) {
            p.fillRect(QRect(x, 0, w, height()), palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(Qt::black);
        }
        p.drawText(x, baseline, text);
        if (underline)
            p.drawLine(x, height() - 2, x + w - 1, height() - 2);
        x += w;
    };
    const bool caretAtStart = m_logic.caret() == selStart;
    draw(before, false, false);
    if (caretAtStart)
        draw(preedit, false, true);
    draw(selected, hasFocus(), false);
    if (!caretAtStart)
        draw(preedit, false, true);
    draw(after, false, false);
    if (hasFocus() && preedit.isEmpty())
        p.fillRect(caretRect(), Qt::black);
}
