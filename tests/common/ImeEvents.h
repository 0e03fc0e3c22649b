#pragma once

// Input-method events as the two common Korean input methods on X (ibus and fcitx5 with their
// hangul engines) deliver them to a text box, syllable by syllable.

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QObject>
#include <QString>

enum class Ime { Ibus, Fcitx5 };

inline void sendIme(QObject *to, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(to, &e);
}

// Types syllables, the last one left composing. At each syllable's end ibus sends an empty
// preedit, the bare commit and the next preedit; fcitx5 the bare commit and the next preedit.
inline void typeIme(QObject *box, Ime ime, const QString &syllables)
{
    QString held;
    for (QChar s : syllables) {
        if (!held.isEmpty()) {
            if (ime == Ime::Ibus)
                sendIme(box, QString());
            sendIme(box, QString(), held);
        }
        sendIme(box, QString(s));
        held = QString(s);
    }
}

// The copy of a finished syllable the input method hands over: ibus after an empty preedit
// (and another after it), fcitx5 bare.
inline void copyIme(QObject *to, Ime ime, const QString &syllable)
{
    if (ime == Ime::Ibus)
        sendIme(to, QString());
    sendIme(to, QString(), syllable);
    if (ime == Ime::Ibus)
        sendIme(to, QString());
}
