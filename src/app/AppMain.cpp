#include "app/AppMain.h"

#include "platform/Dialogs.h"
#include "platform/FirstPaint.h"
#include "platform/InstallLayout.h"
#include "platform/MaruError.h"
#include "net/Transfer.h"
#include "records/AnswerSheet.h"
#include "records/LaunchFile.h"
#include "platform/Fonts.h"
#include "platform/ProgramStart.h"
#include "net/ServerConfig.h"
#include "app/SingleInstance.h"
#include "app/TestTyping.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>

#if defined(Q_OS_WIN)
#  include <windows.h>
#endif

#ifndef MARU_VERSION
#  define MARU_VERSION "0"
#endif

namespace {

// Standard output of a program that has no console of its own on Windows: the console of the
// command line that started it, when there is one.
void writeOut(const QString &text)
{
#if defined(Q_OS_WIN)
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        std::freopen("CONOUT$", "w", stdout);
#endif
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString usageText()
{
    // Where an administrator puts the configuration, and which file the program reads now.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(ServerConfig::kIniName);
    QStringList places{QDir::toNativeSeparators(programDir)};
    if (const QString system = InstallLayout::systemConfigDir(programDir); !system.isEmpty())
        places << QDir::toNativeSeparators(system);
    const QString ini = ServerConfig::iniPath();
    const QString reading = QFileInfo::exists(ini) ? QDir::toNativeSeparators(ini)
                                                   : QStringLiteral("없음 (기본 설정으로 시작합니다)");
    return QStringLiteral("사용법: maruclass 실행파일\n"
                          "       maruclass --help | --version\n"
                          "\n"
                          "강좌 사이트의 실행기가 만든 실행 파일(.maru)을 열어 답안 쓰기, 첨삭, 첨삭 보기 가운데\n"
                          "하나를 시작합니다. 실행 파일 없이는 시작하지 않습니다.\n"
                          "\n"
                          "설정 파일 %1: %2\n"
                          "지금 읽는 설정 파일: %3\n")
        .arg(name,
             places.size() == 1 ? places[0] + QStringLiteral("에서 찾습니다.")
                                : places.join(QStringLiteral(", ")) + QStringLiteral("의 차례로 찾습니다."),
             reading);
}

} // namespace

std::optional<int> answerWithoutWindow(int argc, char **argv)
{
    if (argc < 2)
        return std::nullopt;
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if ((!help && !version) || QFileInfo::exists(QFile::decodeName(argv[1])))
        return std::nullopt;
    QCoreApplication app(argc, argv); // the program's folder, for the configuration's place
    writeOut(help ? usageText() : QStringLiteral("maruclass %1\n").arg(QStringLiteral(MARU_VERSION)));
    return 0;
}

void setUpApplication()
{
    // The title names the program (taskbar, process list, the error box). It is not the
    // display name, which the platform would append to every window's caption.
    QApplication::setApplicationName(QStringLiteral("노을결글마루"));
    ProgramStart::setProgramIcon();
    registerKoreanFonts();
}

namespace {

// Sends the request of the saved answer that an answer launch will load.
void prefetchSavedAnswer(const Launch &launch)
{
    // A launch the window cannot open is reported by the window.
    if (launch.state != Launch::State::Read || launch.mode != LaunchMode::Answer
        || !launch.fieldError.isEmpty())
        return;
    if (launch.answer.FLoadSaved && !launch.answer.FAnswerUrl.isEmpty())
        PrefetchDownload(launch.answer.FAnswerUrl, AnswerSheet::kMaxAnswerBytes);
}

} // namespace

int runMaruclass(const QStringList &arguments, const std::function<bool()> &converterAvailable)
{
    // The program speaks Korean whatever the machine's language: the buttons of the standard
    // boxes read "예" / "아니요" / "확인" rather than Yes / No / OK.
    ProgramStart::installKoreanTranslations();
    const QString launchPath = arguments.value(1);
    if (launchPath.isEmpty()) {
        ShowNotice(QStringLiteral("이 프로그램은 단독으로 실행할수 없습니다."));
        return 0;
    }
    // Without the converter every answer would be read and saved as empty text.
    if (!ProgramStart::textConverterReady(converterAvailable))
        return 1;
    setUpApplication();

    // A program of this user already running takes the launch file and stacks its workspace
    // on top. Without a safe place for the hand-off every start has its own window.
    const QString name = SingleInstance::defaultName();
    if (SingleInstance::handOff(launchPath, name))
        return 0;

    SingleInstance instance(nullptr, name);
    // The launch file is read once, here; the saved answer it names is asked for now and
    // travels while the window is made.
    const Launch launch = Launch::read(launchPath);
    prefetchSavedAnswer(launch);
    answerDialogsForTests();
    TfrmMain window(launch);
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
