#include "app/TestTyping.h"

#ifdef MARU_TEST_HOOKS

#include "app/TfrmMain.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "teacher/TfmeTeacher.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

void typeAtStartForTests(TfrmMain &window)
{
    const QString text = qEnvironmentVariable("MARUCLASS_TEST_TYPE");
    if (text.isEmpty())
        return;
    QTimer::singleShot(0, &window, [&window, text] {
        QWidget *target = nullptr;
        if (auto *editor = qobject_cast<TfmeEditor *>(window.FEditor.data()))
            target = editor->Inx() == 1 ? static_cast<QWidget *>(editor->edt) : editor->mem;
        else if (auto *teacher = qobject_cast<TfmeTeacher *>(window.FTeacher.data()))
            target = teacher->Memo2;
        if (!target)
            return;
        for (const QChar ch : text) {
            const int key = ch == u'\n' ? int(Qt::Key_Return) : 0;
            const QString typed = ch == u'\n' ? QStringLiteral("\r") : QString(ch);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
            QCoreApplication::sendEvent(target, &release);
        }
    });
}

#else

void typeAtStartForTests(TfrmMain &) {}

#endif
