// The pupil saves again and again while typing, against PHP's own web server running a small
// course server (php/courseserver.php). PHP's server ends each reply by closing the
// connection and sends no length: every save must land and every reply be read.
//   MARU_PHP_SAVES (default 12) saves, one every MARU_PHP_INTERVAL_MS (default 150 ms); as a
//   pupil does it: MARU_PHP_SAVES=48 MARU_PHP_INTERVAL_MS=2000.
#include "DemoServerTest.h"
#include "TestSupport.h"
#include "app/TfrmMain.h"
#include "manuscript/ManuscriptGrid.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/TfmeEditor.h"
#include "net/ServerConfig.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "records/AnswerSheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr const char *kPupil = "P100";
constexpr const char *kPassword = "pw100";
constexpr const char *kFirstKey = "LK-FIRST";

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// PHP's web server on a free port of 127.0.0.1, serving php/courseserver.php over a data folder.
class PhpCourseServer {
public:
    PhpCourseServer()
    {
        php = QStandardPaths::findExecutable(QStringLiteral("php"));
        if (php.isEmpty())
            return;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
        probe.close();
        testsupport::writeFile(data.filePath(QStringLiteral("%1.password").arg(kPupil)), kPassword);
        testsupport::writeFile(data.filePath(QStringLiteral("%1.key").arg(kPupil)), kFirstKey);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARU_PHP_DATA"), data.path());
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(data.filePath(QStringLiteral("php.log"))); // a line per connection
        process.start(php, {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port),
                            QStringLiteral(MARU_E2E_DIR "/php/courseserver.php")});
        process.waitForStarted();
        // Serving once /health answers.
        for (int i = 0; i < 100 && !up; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            up = s.waitForConnected(100);
            if (!up)
                QTest::qWait(50);
        }
    }
    ~PhpCourseServer()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QByteArray key() const { return testsupport::readFile(data.filePath(QStringLiteral("%1.key").arg(kPupil))); }
    int saves() const
    {
        return int(QDir(data.path()).entryList({QStringLiteral("%1.answer.*").arg(kPupil)}, QDir::Files).size());
    }
    QString storedText(int n) const
    {
        return storedGridStream(
            testsupport::readFile(data.filePath(QStringLiteral("%1.answer.%2").arg(kPupil).arg(n))));
    }

    QString php;
    int port = 0;
    bool up = false;
    QTemporaryDir data;
    QProcess process;
};

void sendIme(QObject *to, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(to, &e);
}

class PhpServer : public DemoServerTest {};

} // namespace

TEST_F(PhpServer, EverySaveLandsWhileThePupilTypes)
{
    PhpCourseServer php;
    ASSERT_FALSE(php.php.isEmpty()) << "php is not installed (./run.sh installs php-cli)";
    ASSERT_TRUE(php.up) << "php -S did not start";
    const QStringList fields = {"S001", kPupil, kPassword, "0", kFirstKey, php.baseUrl() + "/answers/P100.xml", "1",
                                QStringLiteral("제목"), "0", "0"};
    TfrmMain w(write(fields));
    ServerConfig::setBaseUrl(php.baseUrl());
    TfmeEditor *e = editorOf(w);
    ASSERT_NE(e, nullptr);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    e->edt->setFocus();

    // The pupil types a syllable every 40 ms, through the input method, to whatever has the
    // focus, also while a save waits for its reply.
    const QString syllables = QStringLiteral("가나다라마바사아자차카타파하");
    int typed = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QObject *to = QGuiApplication::focusObject();
        if (!to)
            return; // no window has the focus: nothing a pupil types arrives anywhere
        const QString s(syllables[typed % syllables.size()]);
        sendIme(to, s);
        sendIme(to, QString(), s);
        ++typed;
    });
    typing.start(40);

    const int saves = envInt("MARU_PHP_SAVES", 12);
    const int intervalMs = envInt("MARU_PHP_INTERVAL_MS", 150);
    QStringList atClick;
    for (int i = 0; i < saves; ++i) {
        QTest::qWait(intervalMs);
        atClick << e->cells().streamText();
        QTest::mouseClick(e->btnSave, Qt::LeftButton);
        ASSERT_TRUE(dialogs.errors().isEmpty()) << "save " << i << ": " << dialogs.errors().join('|').toStdString();
        ASSERT_EQ(php.saves(), i + 1) << "save " << i;
        ASSERT_EQ(e->FLectureKey.toLatin1(), php.key()) << "save " << i << ": the reply's key was taken";
    }
    typing.stop();
    QTest::qWait(100); // what was typed during the last save
    for (int i = 0; i < saves; ++i)
        EXPECT_EQ(php.storedText(i + 1), atClick[i]) << "save " << i << " holds the text at its click";
    EXPECT_GT(typed, saves);
    QString expected;
    for (int i = 0; i < typed; ++i)
        expected += syllables[i % syllables.size()];
    QStringList lengths;
    for (const QString &t : atClick)
        lengths << QString::number(t.size());
    EXPECT_EQ(e->cells().streamText(), expected) << "every syllable typed is on the grid, in order; at the clicks: " << lengths.join(QLatin1Char(',')).toStdString();
    w.hide();
}
