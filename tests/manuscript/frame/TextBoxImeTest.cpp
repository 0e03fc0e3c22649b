// The text boxes (the blank sheet, the teacher's comments) with a Korean input method, as the
// two common ones on X deliver their events: a syllable composed while a button is clicked or
// the focus moves lands once, and the copy the input method hands over afterwards is dropped
// wherever it goes.
#include "TestSupport.h"
#include "manuscript/StorableTextEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

namespace {

void send(QWidget *to, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QApplication::sendEvent(to, &e);
}

enum class Ime { Ibus, Fcitx5 };

// Types syllables, the last one left composing. At each syllable's end ibus sends an empty
// preedit, the bare commit and the next preedit; fcitx5 the bare commit and the next preedit.
void type(QWidget *box, Ime ime, const QString &syllables)
{
    QString held;
    for (QChar s : syllables) {
        if (!held.isEmpty()) {
            if (ime == Ime::Ibus)
                send(box, QString());
            send(box, QString(), held);
        }
        send(box, QString(s));
        held = QString(s);
    }
}

// The copy of a finished syllable the input method hands over: ibus after an empty preedit
// (and another after it), fcitx5 bare.
void copyOf(QWidget *to, Ime ime, const QString &syllable)
{
    if (ime == Ime::Ibus)
        send(to, QString());
    send(to, QString(), syllable);
    if (ime == Ime::Ibus)
        send(to, QString());
}

TEST(TextBoxIme, AComposedSyllableLandsOnceWhenAButtonActsOrTheFocusMoves)
{
    struct Case {
        Ime ime;
        bool focusMoves; // else a button that takes no focus finishes the composition
    } cases[] = {{Ime::Ibus, false}, {Ime::Fcitx5, false}, {Ime::Ibus, true}, {Ime::Fcitx5, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ime == Ime::Ibus ? "ibus" : "fcitx5") + (c.focusMoves ? ", focus moves" : ", button"));
        QWidget window;
        StorableTextEdit a(&window), b(&window);
        b.move(0, 200);
        window.show();
        a.setFocus();

        type(&a, c.ime, QStringLiteral("가나다"));
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나"));
        EXPECT_EQ(a.composing(), QStringLiteral("다"));
        QWidget *copyGoesTo = &a;
        if (c.focusMoves) {
            // Qt commits the shown syllable into the box it leaves.
            send(&a, QString(), QStringLiteral("다"));
            b.setFocus();
            copyGoesTo = &b;
        } else {
            a.finishComposition();
        }
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나다"));
        copyOf(copyGoesTo, c.ime, QStringLiteral("다"));
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나다"));
        EXPECT_EQ(b.toPlainText(), QString());

        // The next syllable typed is the writer's own again, even the same one.
        type(copyGoesTo, c.ime, QStringLiteral("다"));
        send(copyGoesTo, QString(), QStringLiteral("다"));
        EXPECT_TRUE(static_cast<StorableTextEdit *>(copyGoesTo)->toPlainText().endsWith(QStringLiteral("다다"))
                    || copyGoesTo == &b);
        if (copyGoesTo == &b)
            EXPECT_EQ(b.toPlainText(), QStringLiteral("다"));
    }
}

TEST(TextBoxIme, NothingComposingNothingChanges)
{
    StorableTextEdit a;
    a.setPlainText(QStringLiteral("그대로"));
    a.finishComposition();
    EXPECT_EQ(a.toPlainText(), QStringLiteral("그대로"));
}

} // namespace
