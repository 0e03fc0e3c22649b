#include "platform/Fonts.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test has an application data folder of its own (drafts and whatever else the program
// keeps there), so no test reads what another left, nor what the user's own runs left.
class PrivateDataHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path()));
    }
    void OnTestEnd(const ::testing::TestInfo &) override { m_dir.reset(); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The offscreen screen is 800 × 800 unless told otherwise, smaller than the workspaces: the
// tests get an ordinary school PC's 1920 × 1080 (the programs they start too). The file stays
// for the run.
void offscreenLikeAPc()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "pc", "x": 0, "y": 0, "width": 1920, "height": 1080}]})") < 0)
        return;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

} // namespace

int main(int argc, char **argv)
{
    offscreenLikeAPc();
    // The web engine refuses to start its sandbox as root (CI runs as root).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MaruApplication app(argc, argv);
    registerKoreanFonts();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateDataHome);
    return RUN_ALL_TESTS();
}
