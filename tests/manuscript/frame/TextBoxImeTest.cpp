// The text boxes (the blank sheet, the teacher's comments) with a Korean input method, as the
// two common ones on X deliver their events: a syllable composed while a button is clicked or
// the focus moves lands once, and the copy the input method hands over afterwards is dropped
// wherever it goes.
#include "ImeEvents.h"
#include "TestSupport.h"
#include "manuscript/ImeCopyGuard.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/StorableTextEdit.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "net/TfrmProBar.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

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

        typeIme(&a, c.ime, QStringLiteral("가나다"));
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나"));
        EXPECT_EQ(a.composing(), QStringLiteral("다"));
        QWidget *copyGoesTo = &a;
        if (c.focusMoves) {
            // Qt commits the shown syllable into the box it leaves.
            sendIme(&a, QString(), QStringLiteral("다"));
            b.setFocus();
            copyGoesTo = &b;
        } else {
            a.finishComposition();
        }
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나다"));
        copyIme(copyGoesTo, c.ime, QStringLiteral("다"));
        EXPECT_EQ(a.toPlainText(), QStringLiteral("가나다"));
        EXPECT_EQ(b.toPlainText(), QString());

        // The next syllable typed is the writer's own again, even the same one.
        typeIme(copyGoesTo, c.ime, QStringLiteral("다"));
        sendIme(copyGoesTo, QString(), QStringLiteral("다"));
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
            typeIme(from, ime, QStringLiteral("가나다"));
            // Qt's commit of the shown syllable as the focus leaves, then the click.
            sendIme(from, QString(), QStringLiteral("다"));
            clickInto(c.to);
            QWidget *to = QApplication::focusWidget();
            ASSERT_EQ(to, control(c.to));
            if (ime == Ime::Ibus)
                copyIme(to, ime, QStringLiteral("다"));
            EXPECT_EQ(text(c.from).remove(fromBefore), QStringLiteral("가나다")) << "where it was composed";
            EXPECT_EQ(text(c.to), toBefore) << "nothing reached the control clicked";

            // What the pupil types there next goes in.
            typeIme(to, ime, QStringLiteral("라"));
            sendIme(to, QString(), QStringLiteral("라"));
            EXPECT_EQ(text(c.to).remove(toBefore), QStringLiteral("라"));
            EXPECT_EQ(text(c.from).remove(fromBefore), QStringLiteral("가나다"));
        }
    }
}

// The progress window of a save passes typing that reaches it on to where the pupil was
// typing (the system can give it the focus, no matter that it asks for none). Seen there first,
// a syllable the input method ends with its bare commit looked finished behind its back, and the
// same commit, passed on, was dropped as its copy: a syllable typed just before or after a save
// went missing now and then.
TEST(TextBoxIme, TypingPassedOnByTheProgressWindowLandsWhole)
{
    enum Target { Grid, Blank };
    for (Target target : {Grid, Blank}) {
        for (Ime ime : {Ime::Ibus, Ime::Fcitx5}) {
            SCOPED_TRACE(std::string(target == Grid ? "grid" : "blank sheet")
                         + (ime == Ime::Ibus ? ", ibus" : ", fcitx5"));
            RecordingDialogs dialogs;
            TfmeEditor editor;
            editor.resize(820, 600);
            editor.clickTag(target == Grid ? TfmeEditor::TagGrid : TfmeEditor::TagBlank);
            editor.ShowAnswer();
            editor.show();
            QWidget *box = target == Grid ? static_cast<QWidget *>(editor.edt) : editor.mem;
            box->setFocus();
            auto text = [&] {
                return target == Grid ? editor.cells().streamText() : editor.mem->toPlainText();
            };

            TfrmProBar bar;
            bar.setTypingTarget(box);
            bar.show();
            typeIme(&bar, ime, QStringLiteral("가나다"));
            sendIme(&bar, QString(), QStringLiteral("다"));
            QTest::qWait(20);
            EXPECT_EQ(text(), QStringLiteral("가나다"));

            // What the input method hands over again after a syllable finished in the box
            // itself is still a copy, through the progress window too.
            typeIme(box, ime, QStringLiteral("라"));
            if (target == Grid)
                editor.edt->finishComposition();
            else
                editor.mem->finishComposition();
            copyIme(&bar, ime, QStringLiteral("라"));
            QTest::qWait(20);
            EXPECT_EQ(text(), QStringLiteral("가나다라"));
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

// Before a text box finishes its syllable it waits while the input method may still owe
// answers to keys pressed; with no key pressed at all nothing is owed (the workspace's own
// "as if clicked" at start-up must not wait).
TEST(InputMethodCatchUp, WaitsOnlyWhileAKeyMayStillBeAnswered)
{
    struct Case {
        const char *what;
        qint64 keyPressedAt, answeredAt, now;
        bool settled;
    };
    constexpr qint64 Never = InputMethodDebt::Never;
    const Case cases[] = {
        {"nothing seen yet, at the clock's start", Never, Never, 0, true},
        {"nothing seen yet, later", Never, Never, 5000, true},
        {"a key not answered yet", 100, Never, 120, false},
        {"a key answered, input method not quiet yet", 100, 110, 130, false},
        {"a key answered, quiet since", 100, 110, 160, true},
        {"a key the input method never answers, before half a second", 100, Never, 599, false},
        {"a key the input method never answers, after half a second", 100, Never, 600, true},
        {"an answer of an earlier key, then a new key", 200, 150, 260, false},
        {"an answer with no key seen, not quiet yet", Never, 100, 120, false},
        {"an answer with no key seen, quiet since", Never, 100, 150, true},
    };
    for (const Case &c : cases) {
        const InputMethodDebt debt{c.keyPressedAt, c.answeredAt};
        EXPECT_EQ(debt.settled(c.now), c.settled) << c.what;
    }
}

} // namespace
