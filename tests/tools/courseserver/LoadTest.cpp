#include "CourseStore.h"
#include "ServerClient.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace serverclient;

// Fifty pupils saving at once against the course server program, on 127.0.0.1 only and for
// a bounded time: MARU_LOAD_SECONDS (default 4; a minute when run by hand, e.g.
// MARU_LOAD_SECONDS=60 courseserver_tests --gtest_filter='CourseServerLoad.*').
namespace {

constexpr int kPupils = 50;

QByteArray pupil(int i)
{
    return "L" + QByteArray::number(20270000 + i);
}

int loadSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("MARU_LOAD_SECONDS", &ok);
    return ok && s > 0 ? qMin(s, 600) : 4;
}

// What one pupil's program knows: its lecture key, the last save the server acknowledged,
// and a save whose reply never came (it may or may not have been stored).
struct PupilState {
    QByteArray key;
    QByteArray acknowledged;
    std::optional<QByteArray> unanswered;
    int saves = 0;
    int refusals = 0;
};

class CourseServerLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = dir.filePath(QStringLiteral("course.db"));
        CourseStore store(db);
        for (int i = 0; i < kPupils; ++i)
            store.addUser(pupil(i), "pw", "LK-" + pupil(i));
        states.resize(kPupils);
        for (int i = 0; i < kPupils; ++i)
            states[size_t(i)].key = "LK-" + pupil(i);
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The course server program on the database; its port.
    int startServer()
    {
        const QString portFile = dir.filePath(QStringLiteral("port"));
        QFile::remove(portFile);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(COURSESERVER_EXE),
                      {"--db", db, "--port", "0", "--host", "127.0.0.1", "--port-file", portFile});
        if (!process.waitForStarted(10000))
            return 0;
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(portFile) && !deadline.hasExpired())
            QThread::msleep(20);
        QThread::msleep(50);
        return QFile::exists(portFile) ? testsupport::readFile(portFile).toInt() : 0;
    }

    // Every pupil saves, one save after another, each with the key the last reply gave, until
    // the time is up or the server goes away.
    void savePupils(int port, std::chrono::milliseconds duration)
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kPupils; ++i) {
            threads.emplace_back([&, i] {
                PupilState &s = states[size_t(i)];
                httplib::Client c("127.0.0.1", port);
                c.set_keep_alive(true);
                c.set_read_timeout(10, 0);
                const auto end = std::chrono::steady_clock::now() + duration;
                while (!stop && std::chrono::steady_clock::now() < end) {
                    const QByteArray packet = answerPacket(
                        pupil(i), QStringLiteral("%1번 학생의 %2번째 저장").arg(i).arg(s.saves + s.refusals));
                    const Reply reply = post(c, saveForm(pupil(i), "pw", s.key, packet));
                    if (reply.httpStatus == 0) {
                        s.unanswered = packet; // the server went away under this save
                        return;
                    }
                    if (reply.status() == QStringLiteral("200")) {
                        s.key = reply.value();
                        s.acknowledged = packet;
                        ++s.saves;
                    } else {
                        ++s.refusals;
                    }
                }
            });
        }
        for (auto &t : threads)
            t.join();
    }

    int totalSaves() const
    {
        int n = 0;
        for (const auto &s : states)
            n += s.saves;
        return n;
    }
    int totalRefusals() const
    {
        int n = 0;
        for (const auto &s : states)
            n += s.refusals;
        return n;
    }

    QTemporaryDir dir;
    QString db;
    QProcess process;
    std::vector<PupilState> states;
};

} // namespace

TEST_F(CourseServerLoad, FiftyPupilsSavingAtOnceLoseNothing)
{
    const int port = startServer();
    ASSERT_GT(port, 0);
    const int seconds = loadSeconds();
    const auto began = std::chrono::steady_clock::now();
    savePupils(port, std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));

    // Every stored answer is the last one its pupil saw acknowledged, and every pupil holds
    // the key the server now expects.
    CourseStore store(db);
    EXPECT_EQ(store.integrityCheck(), QStringLiteral("ok"));
    int lost = 0;
    for (int i = 0; i < kPupils; ++i) {
        const PupilState &s = states[size_t(i)];
        EXPECT_FALSE(s.unanswered) << "pupil " << i << ": a save without a reply";
        EXPECT_GT(s.saves, 0) << "pupil " << i;
        if (store.answer(pupil(i)).value_or(QByteArray()) != s.acknowledged)
            ++lost;
        EXPECT_EQ(store.lectureKey(pupil(i)), s.key) << "pupil " << i;
        EXPECT_EQ(store.answerSaves(pupil(i)), s.saves) << "pupil " << i;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(totalRefusals(), 0);
    std::printf("[ load     ] %d pupils, %.1f s: %d saves (%.0f saves/s), %d refusals, %d lost\n", kPupils, elapsed,
                totalSaves(), totalSaves() / elapsed, totalRefusals(), lost);
    RecordProperty("saves_per_second", int(totalSaves() / elapsed));
}

TEST_F(CourseServerLoad, AServerKilledInTheMiddleOfSavesLeavesAWholeDatabase)
{
    const int port = startServer();
    ASSERT_GT(port, 0);
    std::thread killer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid_t(process.processId()), SIGKILL);
    });
    savePupils(port, std::chrono::seconds(20)); // ends when the server is gone
    killer.join();
    process.waitForFinished(5000);

    CourseStore store(db);
    EXPECT_EQ(store.integrityCheck(), QStringLiteral("ok"));
    int unanswered = 0;
    for (int i = 0; i < kPupils; ++i) {
        const PupilState &s = states[size_t(i)];
        const QByteArray stored = store.answer(pupil(i)).value_or(QByteArray());
        // The last acknowledged save is there, unless the save under way when the server died
        // was stored (its reply lost with the server).
        if (s.unanswered) {
            ++unanswered;
            EXPECT_TRUE(stored == s.acknowledged || stored == *s.unanswered) << "pupil " << i;
        } else {
            EXPECT_EQ(stored, s.acknowledged) << "pupil " << i;
        }
        if (stored == s.acknowledged)
            EXPECT_EQ(store.lectureKey(pupil(i)), s.key) << "pupil " << i;
    }
    EXPECT_GT(unanswered, 0) << "the server was not killed during saves";
    std::printf("[ kill -9  ] %d saves acknowledged before the kill, %d in flight, database %s\n", totalSaves(),
                unanswered, qPrintable(store.integrityCheck()));
}
