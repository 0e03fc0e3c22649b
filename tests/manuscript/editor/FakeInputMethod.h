#pragma once

#include "EditorFixture.h"

// A Korean input method behind Qt, as the two common ones on X (ibus and fcitx5, each with
// its hangul engine) were traced delivering events to the cell editor:
// - A syllable ends when the next vowel takes the consonant before it. ibus sends three
//   events then (an empty preedit, the bare commit, the next preedit), fcitx5 two (the bare
//   commit, the next preedit).
// - When the focus moves (a click on another cell or on the title box, the box hidden, the
//   window deactivated) Qt itself commits the syllable shown, in one event (the commit with an
//   empty preedit) sent to the box, and resets the input method.
// - After a reset, ibus hands the syllable over once more some milliseconds later (an empty
//   preedit, the bare commit, an empty preedit); fcitx5, reset by the program, hands it over
//   at once, inside the reset call. Either goes to whatever widget has the focus by then.
enum class Ime { Ibus, Fcitx5 };

inline const char *imeName(Ime ime)
{
    return ime == Ime::Ibus ? "Ibus" : "Fcitx5";
}

struct FakeInputMethod {
    FakeInputMethod(Ime kind, MarEditLogic &edit)
        : kind(kind), edit(edit)
    {
        // The widget passes the reset on only while the box has the focus.
        edit.requestImeReset = [this] {
            if (resetReaches)
                reset();
        };
    }
    FakeInputMethod(const FakeInputMethod &) = delete;

    Ime kind;
    MarEditLogic &edit;
    QString held;              // the syllable the input method shows and still holds
    QString late;              // ibus: the copy it delivers some milliseconds after a reset
    bool toBox = true;         // where its events go: the box, or another widget (the title box)
    bool resetReaches = true;  // the box has the focus, so a reset reaches the input method
    QString elsewhere;         // what the other widget took in

    void send(const QString &preedit, const QString &commit = QString())
    {
        if (toBox)
            edit.imeEvent(preedit, commit);
        else if (!edit.imeEventElsewhere(preedit, commit))
            elsewhere += commit;
    }

    // Types syllables key by key (initial consonant, vowel, final consonant); the last one
    // stays held.
    void type(const QString &syllables)
    {
        for (QChar s : syllables) {
            const int index = s.unicode() - 0xAC00;
            Q_ASSERT(index >= 0 && index < 11172);
            const int initial = index / (21 * 28);
            // The consonant key: it becomes the final of the held syllable where it can.
            const QString withFinal = held.isEmpty() ? QString() : withFinalConsonant(held, initial);
            if (!withFinal.isEmpty()) {
                send(withFinal);
            } else {
                endHeld();
                send(initialJamo(initial));
            }
            // The vowel key: it takes that consonant back for the new syllable.
            if (!withFinal.isEmpty())
                endHeld();
            const QString open(QChar(char16_t(0xAC00 + index - index % 28)));
            send(open);
            if (index % 28 != 0)
                send(QString(s)); // the final consonant key
            held = QString(s);
        }
    }

    // The held syllable ends as a key that is no jamo (Space, a mark) makes it end.
    void endHeld()
    {
        if (held.isEmpty())
            return;
        if (kind == Ime::Ibus)
            send(QString());
        send(QString(), std::exchange(held, QString()));
    }

    // Qt's commit when the focus moves, sent to the box before the focus leaves it; Qt then
    // resets the input method, which makes ibus deliver its copy later (fcitx5 does not).
    void focusChangeCommit()
    {
        const QString syllable = std::exchange(held, QString());
        if (syllable.isEmpty())
            return;
        edit.imeEvent(QString(), syllable);
        if (kind == Ime::Ibus)
            late = syllable;
    }

    void reset()
    {
        const QString syllable = std::exchange(held, QString());
        if (syllable.isEmpty())
            return;
        if (kind == Ime::Ibus)
            late = syllable;
        else
            send(QString(), syllable);
    }

    // The window loses the activation: under ibus Qt commits first and ibus, no longer focused,
    // sends no copy; then the box loses the focus (and finishes what it still shows); fcitx5
    // flushes its syllable after that.
    void deactivate()
    {
        if (kind == Ime::Ibus && !held.isEmpty())
            edit.imeEvent(QString(), std::exchange(held, QString()));
        resetReaches = false;
        edit.finishComposition();
        if (kind == Ime::Fcitx5)
            send(QString(), std::exchange(held, QString()));
    }

    // What arrives some milliseconds later.
    void later()
    {
        if (kind == Ime::Ibus && !late.isEmpty()) {
            send(QString());
            send(QString(), std::exchange(late, QString()));
        }
        send(QString());
    }

    static QString initialJamo(int initial)
    {
        return QString(QStringLiteral("ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ").at(initial));
    }
    // The syllable with the initial consonant `initial` added as its final, or nothing when
    // that consonant cannot end a syllable (ㄸ, ㅃ, ㅉ) or the syllable has a final already.
    static QString withFinalConsonant(const QString &syllable, int initial)
    {
        static constexpr int finals[19] = {1, 2, 4, 7, 0, 8, 16, 17, 0, 19, 20, 21, 22, 0, 23, 24, 25, 26, 27};
        const int index = syllable.at(0).unicode() - 0xAC00;
        if (syllable.size() != 1 || index < 0 || index >= 11172 || index % 28 != 0 || finals[initial] == 0)
            return QString();
        return QString(QChar(char16_t(0xAC00 + index + finals[initial])));
    }
};
