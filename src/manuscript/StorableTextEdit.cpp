/*
 * Filters what enters a QPlainTextEdit down to the characters isStorableChar accepts: typed key
 * text, input-method commits and pasted or dropped text each pass through storableText, and
 * unchanged input goes straight to the base class while changed input goes on as a filtered copy.
 * The preedit of the last input-method event is remembered so that finishComposition can commit
 * it.
 */
#include "manuscript/StorableTextEdit.h"

#include "manuscript/ImeCopyGuard.h"
#include "manuscript/MarEditLogic.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

QString storableText(const QString &text)
{
    // A first pass only tests, so the usual all-storable text comes back unchanged with no copy
    // built.
    bool all = true;
    for (char32_t ch : text.toUcs4())
        all = all && isStorableChar(ch);
    if (all)
        return text;
    QString kept;
    kept.reserve(text.size());
    for (char32_t ch : text.toUcs4()) {
        if (isStorableChar(ch))
            kept += QString::fromUcs4(&ch, 1);
    }
    return kept;
}

StorableTextEdit::StorableTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    ImeCopyGuard::instance();
}

QString StorableTextEdit::storedText() const
{
    QString text = toPlainText();
    // Turns each '\n' of the plain text into CR LF, e.g. "ab\ncd" becomes "ab\r\ncd".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void StorableTextEdit::finishComposition()
{
    ImeCopyGuard::letInputMethodCatchUp();
    if (m_preedit.isEmpty())
        return;
    // A commit-only event goes through inputMethodEvent below, so the syllable is filtered like
    // any commit and m_preedit becomes empty.
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    QCoreApplication::sendEvent(this, &commit);
    // Only when focused, since the platform input method serves the focus object.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

void StorableTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const QString kept = storableText(text);
    if (kept == text) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Accepted even when nothing is kept, so an unstorable key types nothing and goes no further.
    event->accept();
    if (kept.isEmpty())
        return;
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                       ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&filtered);
}

void StorableTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Taken before filtering, so composing() follows the preedit also when the commit is changed.
    m_preedit = event->preeditString();
    const QString commit = event->commitString();
    const QString kept = storableText(commit);
    if (kept == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The syllable being composed stays; only the committed text loses what it cannot keep.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
    event->accept();
}

void StorableTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    const QString kept = storableText(text);
    if (kept == text) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData filtered;
    filtered.setText(kept);
    QPlainTextEdit::insertFromMimeData(&filtered);
}
