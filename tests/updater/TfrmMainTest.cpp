#include "platform/Base64.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "updater/FileVersion.h"
#include "net/HttpTransfer.h"
#include "TestSupport.h"
#include "updater/TfrmMain.h"
#include "UpdateServer.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using updater::TfrmMain;

namespace {

void writeIni(const QString &dir, const UpdateServer &server)
{
    testsupport::writeFile(QDir(dir).filePath(QStringLiteral("maruclass.ini")),
                           "[CONFIG]\nUPDATE=" + Base64::encode(server.url("/version").toLatin1()) + "\nEXE="
                               + Base64::encode(server.url("/maruclass").toLatin1()) + "\n");
}

} // namespace

TEST(UpdaterWindow, LooksAsDesigned)
{
    TfrmMain window(QStringLiteral("launch.txt"), [](const QString &, const QStringList &) { return true; },
                    QStringLiteral("/nonexistent"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("maruclass"));
    EXPECT_EQ(window.size(), QSize(223, 56));
    // 굴림체, as the installed face it stands for.
    EXPECT_EQ(window.font().family(), installedFamily(QStringLiteral("굴림체")));
    EXPECT_EQ(window.font().pixelSize(), 13);
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Update Check..."));
    EXPECT_EQ(window.Label1->pos(), QPoint(8, 8));
    EXPECT_EQ(window.probar->geometry(), QRect(12, 32, 193, 16));
    EXPECT_FALSE(window.probar->isVisibleTo(&window));
    EXPECT_EQ(window.Timer1->interval(), 1000);
    EXPECT_FALSE(window.Timer1->isActive());
}

TEST(UpdaterWindow, ChecksASecondAfterShowingAndClosesUnlessTheCheckFailed)
{
    const QByteArray oldProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_OLD));
    const QByteArray newProgram = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_NEW));
    for (bool serverAnswers : {true, false}) {
        SCOPED_TRACE(serverAnswers ? "update" : "version request fails");
        QTemporaryDir dir;
        UpdateServer server;
        writeIni(dir.path(), server);
        testsupport::writeFile(QDir(dir.path()).filePath(QStringLiteral("maruclass")), oldProgram);
        server.setVersion(FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_NEW)).toLatin1(), serverAnswers ? 200 : 503);
        server.setProgram(newProgram);
        RecordingDialogs dialogs;
        QStringList started;
        TfrmMain window(
            QStringLiteral("my launch.txt"),
            [&](const QString &program, const QStringList &arguments) {
                started << program << arguments;
                return true;
            },
            dir.path());
        // The user closing the window during the download must not end the update half-way.
        bool visibleAfterCloseDuringDownload = false;
        QObject::connect(window.http, &HttpTransfer::work, &window, [&] {
            if (window.probar->isVisible()) {
                window.close();
                visibleAfterCloseDuringDownload = window.isVisible();
            }
        });

        window.show();
        EXPECT_TRUE(window.Timer1->isActive());
        EXPECT_EQ(window.FExePath, QDir(dir.path()).filePath(QStringLiteral("maruclass")));
        EXPECT_EQ(window.FUpdateURL, server.url("/version"));
        EXPECT_EQ(window.FExeURL, server.url("/maruclass"));
        QTest::qWait(200);
        EXPECT_FALSE(window.outcome()) << "the check waits for the timer";
        QTRY_VERIFY_WITH_TIMEOUT(window.outcome().has_value(), 5000);
        EXPECT_FALSE(window.Timer1->isActive());

        if (serverAnswers) {
            EXPECT_EQ(*window.outcome(), UpdateOutcome::StartedUpdated);
            EXPECT_TRUE(visibleAfterCloseDuringDownload);
            EXPECT_TRUE(window.probar->isVisibleTo(&window));
            EXPECT_EQ(window.probar->maximum(), newProgram.size());
            EXPECT_EQ(window.probar->value(), newProgram.size());
            EXPECT_EQ(started, (QStringList{window.FExePath, QStringLiteral("my launch.txt")}));
            EXPECT_FALSE(window.isVisible());
        } else {
            EXPECT_EQ(*window.outcome(), UpdateOutcome::CheckFailed);
            EXPECT_EQ(dialogs.errors().size(), 1);
            EXPECT_TRUE(started.isEmpty());
            EXPECT_TRUE(window.isVisible()) << "the window stays until the user closes it";
            EXPECT_FALSE(window.probar->isVisibleTo(&window));
        }
    }
}
