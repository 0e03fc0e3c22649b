// The text boxes (the blank sheet, the teacher's comments) with a Korean input method, as the
// two common ones on X deliver their events: a syllable composed while a button is clicked or
// the focus moves lands once, and the copy the input method hands over afterwards is dropped
// wherever it goes.
#include "TestSupport.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/StorableTextEdit.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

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

// The answer editor under a title box, as the main window holds them: a syllable composed in
// one control while the pupil clicks into another lands once, in the control it was composed
// in. Qt commits it there before the focus moves; ibus hands it over again a few milliseconds
// later to the control that has the focus then, fcitx5 does not.
TEST(TextBoxIme, ASyllableComposedInOneControlStaysThereWhenThePupilClicksIntoAnother)
{
    enum Control { Title, Grid, Blank };
    struct Case {
        Control from, to;
    } cases[] = {{Title, Grid}, {Grid, Title}, {Title, Blank}, {Blank, Title}};
    const char *names[] = {"title box", "grid", "blank sheet"};
    for (const Case &c : cases) {
        for (Ime ime : {Ime::Ibus, Ime::Fcitx5}) {
            SCOPED_TRACE(std::string(names[c.from]) + " -> " + names[c.to] + (ime == Ime::Ibus ? ", ibus" : ", fcitx5"));
            RecordingDialogs dialogs;
            dialogs.defaultYes = true;
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            auto *title = new QLineEdit(QStringLiteral("제목"), &window);
            auto *editor = new TfmeEditor(&window);
            layout->addWidget(title);
            layout->addWidget(editor, 1);
            window.resize(820, 600);
            editor->clickTag(c.from == Blank || c.to == Blank ? TfmeEditor::TagBlank : TfmeEditor::TagGrid);
            editor->ShowAnswer();
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            auto control = [&](Control which) -> QWidget * {
                return which == Title ? static_cast<QWidget *>(title)
                                      : which == Grid ? static_cast<QWidget *>(editor->edt) : editor->mem;
            };
            auto text = [&](Control which) {
                return which == Title ? title->text()
                                      : which == Grid ? editor->cells().streamText() : editor->mem->toPlainText();
            };
            // The pupil clicks where a person clicks: a grid cell, or the box itself.
            auto clickInto = [&](Control which) {
                if (which == Grid)
                    QTest::mouseClick(editor->grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      editor->grid->cellRect(5, 3).center());
                else
                    QTest::mouseClick(control(which), Qt::LeftButton);
            };

            QWidget *from = control(c.from);
            clickInto(c.from);
            ASSERT_EQ(QApplication::focusWidget(), from);
            const QString fromBefore = text(c.from), toBefore = text(c.to);
            type(from, ime, QStringLiteral("가나다"));
            // Qt's commit of the shown syllable as the focus leaves, then the click.
            send(from, QString(), QStringLiteral("다"));
            clickInto(c.to);
            QWidget *to = QApplication::focusWidget();
            ASSERT_EQ(to, control(c.to));
            if (ime == Ime::Ibus)
                copyOf(to, ime, QStringLiteral("다"));
            EXPECT_EQ(text(c.from).remove(fromBefore), QStringLiteral("가나다")) << "where it was composed";
            EXPECT_EQ(text(c.to), toBefore) << "nothing reached the control clicked";

            // What the pupil types there next goes in.
            type(to, ime, QStringLiteral("라"));
            send(to, QString(), QStringLiteral("라"));
            EXPECT_EQ(text(c.to).remove(toBefore), QStringLiteral("라"));
            EXPECT_EQ(text(c.from).remove(fromBefore), QStringLiteral("가나다"));
        }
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
