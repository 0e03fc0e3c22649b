#include "app/TestTyping.h"

#ifdef MARU_TEST_HOOKS

#include "app/TfrmMain.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "platform/Dialogs.h"
#include "teacher/TfmeTeacher.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

void typeInto(QWidget *target, QChar ch)
{
    const int key = ch == u'\n' ? int(Qt::Key_Return) : 0;
    const QString typed = ch == u'\n' ? QStringLiteral("\r") : QString(ch);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(target, &release);
}

QWidget *typingTarget(TfrmMain &window)
{
    if (auto *editor = qobject_cast<TfmeEditor *>(window.FEditor.data()))
        return editor->Inx() == 1 ? static_cast<QWidget *>(editor->edt) : editor->mem;
    if (auto *teacher = qobject_cast<TfmeTeacher *>(window.FTeacher.data()))
        return teacher->Memo2;
    return nullptr;
}

// Types one key of the text at every tick, as a person types.
void typeSteadily(TfrmMain &window, const QString &text, int intervalMs)
{
    auto *timer = new QTimer(&window);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, text, timer, typed = 0]() mutable {
        QWidget *target = typingTarget(window);
        if (!target || typed >= text.size()) {
            timer->stop();
            return;
        }
        typeInto(target, text.at(typed++));
        std::printf("typed %d\n", typed);
        std::fflush(stdout);
    });
    timer->start();
}

class AnsweringDialogs : public Dialogs {
public:
    explicit AnsweringDialogs(bool yes)
        : m_yes(yes)
    {
    }
    void notice(const QString &text, const QString &) override { print("notice", text); }
    void error(const QString &text) override { print("error", text); }
    bool askYesNo(const QString &text, const QString &) override
    {
        print("ask", text);
        return m_yes;
    }
    std::optional<MarkText> editMarkText(const QString &, const QString &) override { return std::nullopt; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }

private:
    static void print(const char *kind, QString text)
    {
        text.replace(u'\n', u' ');
        std::fprintf(stderr, "%s: %s\n", kind, text.toUtf8().constData());
        std::fflush(stderr);
    }
    bool m_yes;
};

} // namespace

void typeAtStartForTests(TfrmMain &window)
{
    const QString text = qEnvironmentVariable("MARUCLASS_TEST_TYPE");
    if (text.isEmpty())
        return;
    const int interval = qEnvironmentVariableIntValue("MARUCLASS_TEST_TYPE_INTERVAL");
    if (interval > 0) {
        typeSteadily(window, text, interval);
        return;
    }
    QTimer::singleShot(0, &window, [&window, text] {
        if (QWidget *target = typingTarget(window))
            for (const QChar ch : text)
                typeInto(target, ch);
    });
}

void answerDialogsForTests()
{
    const QString answer = qEnvironmentVariable("MARUCLASS_TEST_DIALOGS");
    if (answer.isEmpty())
        return;
    static AnsweringDialogs dialogs(answer == QLatin1String("yes"));
    Dialogs::install(&dialogs);
}

#else

void typeAtStartForTests(TfrmMain &) {}
void answerDialogsForTests() {}

#endif
