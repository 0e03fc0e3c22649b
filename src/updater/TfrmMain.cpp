#include "updater/TfrmMain.h"

#include "updater/FileVersion.h"
#include "platform/Fonts.h"
#include "net/HttpTransfer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <limits>

namespace updater {

TfrmMain::TfrmMain(const QString &launchPath, UpdateCheck::Launcher launcher, const QString &dir, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FLaunchPath(launchPath)
    , FStartDir(dir)
    , FLauncher(std::move(launcher))
{
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("maruclass"));
    setFixedSize(223, 56);
    setFont(gulimCheFont(13));

    Label1 = new QLabel(QStringLiteral("Update Check..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 8);
    Label1->adjustSize();

    probar = new QProgressBar(this);
    probar->setObjectName(QStringLiteral("probar"));
    probar->setGeometry(12, 32, 193, 16);
    probar->setTextVisible(false);
    probar->setRange(0, 100);
    probar->setValue(0);
    probar->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    http = new HttpTransfer(this);
    connect(http, &HttpTransfer::workBegin, this, &TfrmMain::httpWorkBegin);
    connect(http, &HttpTransfer::work, this, &TfrmMain::httpWork);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmMain::~TfrmMain() = default;

QString TfrmMain::GetExeVersion() const
{
    return FileVersion::ofFile(FExePath);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TfrmMain::FormActivate()
{
    if (FActivated)
        return;
    FActivated = true;
    FDir = FStartDir.isEmpty() ? QCoreApplication::applicationDirPath() : FStartDir;
    const UpdateSettings settings = UpdateSettings::read(FDir);
    FExePath = settings.exePath;
    FUpdateURL = settings.updateUrl;
    FExeURL = settings.exeUrl;
    FUpdateKey = settings.publicKeyPem;
    Timer1->start();
}

void TfrmMain::Timer1Timer()
{
    Timer1->stop();
    if (FChecking || FOutcome)
        return;
    FChecking = true;
    UpdateCheck check(*http, FLauncher);
    connect(&check, &UpdateCheck::downloadStarting, this, [this] {
        probar->setValue(0);
        probar->show();
    });
    const UpdateSettings settings{FDir, FExePath, FUpdateURL, FExeURL, FUpdateKey};
    FOutcome = check.run(settings, FLaunchPath);
    FChecking = false;
    if (closesWindow(*FOutcome))
        close();
}

void TfrmMain::httpWorkBegin(qint64 total)
{
    // The transfer's own event loop repaints the bar; events are not let through from inside
    // its progress signals (that stalls transfers).
    FScale = HttpTransfer::progressScale(total);
    probar->setMaximum(static_cast<int>(total / FScale));
}

void TfrmMain::httpWork(qint64 count)
{
    probar->setValue(static_cast<int>(qMin<qint64>(count / FScale, std::numeric_limits<int>::max())));
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Closing while the program file is being replaced would end the updater half-way.
    if (FChecking) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace updater
