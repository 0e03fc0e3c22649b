#include "AppMain.h"

#include "Dialogs.h"
#include "Fonts.h"
#include "SingleInstance.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QTimer>

void setUpApplication()
{
    // The title names the program (taskbar, process list, the error box). It is not the
    // display name, which the platform would append to every window's caption.
    QApplication::setApplicationName(QStringLiteral("노을결글마루"));
    registerKoreanFonts();
}

int runMaruclass(const QStringList &arguments)
{
    const QString launchPath = arguments.value(1);
    if (launchPath.isEmpty()) {
        ShowNotice(QStringLiteral("이 프로그램은 단독으로 실행할수 없습니다."));
        return 0;
    }
    setUpApplication();

    // A program already running takes the launch file and stacks its workspace on top.
    if (SingleInstance::handOff(launchPath))
        return 0;

    SingleInstance instance;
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
    window.show();
    return QApplication::exec();
}
