#pragma once

#include "updater/UpdateCheck.h"

#include <QWidget>
#include <optional>

class HttpTransfer;
class QLabel;
class QProgressBar;
class QTimer;

namespace updater {

// The window of the update program: "Update Check..." while it asks the server, and a
// progress bar once a new program file is downloaded. The check runs about one second after
// the window is first shown and the window closes when it is over, except after an error box
// about the version request or the program file. (In a namespace of its own: the main
// program's window has the same class name.)
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // launchPath: the updater's first argument, passed on to the main program. dir: the
    // updater's folder (empty: the folder of the running executable).
    explicit TfrmMain(const QString &launchPath, UpdateCheck::Launcher launcher = UpdateCheck::startProgram,
                      const QString &dir = QString(), QWidget *parent = nullptr);
    ~TfrmMain() override;

    QString GetExeVersion() const;

    // Activation: reads the configuration and switches the timer on (the first time only).
    void FormActivate();
    // The update check.
    void Timer1Timer();
    void httpWorkBegin(qint64 total);
    void httpWork(qint64 count);

    // What the check did; nothing before it ran.
    std::optional<UpdateOutcome> outcome() const { return FOutcome; }

    QLabel *Label1;
    QProgressBar *probar;
    QTimer *Timer1;
    HttpTransfer *http;

    QString FDir;
    QString FExePath;
    QString FUpdateURL;
    QString FExeURL;
    std::optional<QByteArray> FUpdateKey;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString FLaunchPath;
    QString FStartDir;
    UpdateCheck::Launcher FLauncher;
    bool FActivated = false;
    bool FChecking = false;
    qint64 FScale = 1;
    std::optional<UpdateOutcome> FOutcome;
};

} // namespace updater
