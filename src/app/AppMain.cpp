#include "app/AppMain.h"

#include "platform/Dialogs.h"
#include "platform/FirstPaint.h"
#include "platform/MaruError.h"
#include "net/Transfer.h"
#include "records/AnswerSheet.h"
#include "records/LaunchFile.h"
#include "platform/Fonts.h"
#include "app/SingleInstance.h"
#include "app/TestTyping.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

namespace {

// The program speaks Korean whatever the machine's language: the buttons of the standard
// boxes read "예" / "아니요" / "확인" rather than Yes / No / OK.
void installKoreanTranslations()
{
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

void setUpApplication()
{
    // The title names the program (taskbar, process list, the error box). It is not the
    // display name, which the platform would append to every window's caption.
    QApplication::setApplicationName(QStringLiteral("노을결글마루"));
    registerKoreanFonts();
}

namespace {

// Sends the request of the saved answer that an answer launch will load.
void prefetchSavedAnswer(const QString &launchPath)
{
    QFile file(launchPath);
    constexpr qint64 kMaxLaunchFile = 1 << 20; // as the window reads it
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLaunchFile)
        return;
    const QStringList fields = LaunchFile::fieldsFromBytes(file.readAll());
    if (launchModeOf(fields) != LaunchMode::Answer)
        return;
    try {
        AnswerLaunch answer;
        copyLaunchFields(fields, answer);
        if (answer.FLoadSaved && !answer.FAnswerUrl.isEmpty())
            PrefetchDownload(answer.FAnswerUrl, AnswerSheet::kMaxAnswerBytes);
    } catch (const MaruError &) {
        // the window reports what is wrong with the launch file
    }
}

} // namespace

int runMaruclass(const QStringList &arguments)
{
    installKoreanTranslations();
    const QString launchPath = arguments.value(1);
    if (launchPath.isEmpty()) {
        ShowNotice(QStringLiteral("이 프로그램은 단독으로 실행할수 없습니다."));
        return 0;
    }
    setUpApplication();

    // A program of this user already running takes the launch file and stacks its workspace
    // on top. Without a safe place for the hand-off every start has its own window.
    const QString name = SingleInstance::defaultName();
    if (SingleInstance::handOff(launchPath, name))
        return 0;

    SingleInstance instance(nullptr, name);
    // The saved answer is asked for now: it travels while the window is made.
    prefetchSavedAnswer(launchPath);
    answerDialogsForTests();
    TfrmMain window(launchPath);
    if (instance.listen()) {
        QObject::connect(&instance, &SingleInstance::pathReceived, &window, [&window](const QString &path) {
            // The launch runs after the hand-off's socket work has finished.
            QTimer::singleShot(0, &window, [&window, path] {
                window.LoadLaunchFile(path);
                window.raise();
                window.activateWindow();
            });
        });
    }
    FirstPaintProbe::watch(&window);
    window.show();
    typeAtStartForTests(window);
    return QApplication::exec();
}
