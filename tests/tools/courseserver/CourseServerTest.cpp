/*
 * Checks the course server over real HTTP against an in-memory store. The fixture makes two
 * teachers, each assigned one pupil, and starts the server on a port; variants change one limit.
 * The tests send bodies too large or of unknown size, oversized packets, many saves racing for one
 * lecture key, corrections from the wrong people, thumbnail requests, bad ports given to the
 * server program, and slow clients that hold connections. After each hostile case the server is
 * expected to still answer /health.
 */
#include "CourseServer.h"
#include "CourseStore.h"
#include "platform/Jpeg.h"
#include "ServerClient.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

using namespace serverclient;

namespace {

// Two teachers with a pupil each, on a server with the given limits.
class CourseServerTest : public ::testing::Test {
protected:
    // store is declared before server, so it exists when the server is built on it; start()
    // returns the port used by every client.
    explicit CourseServerTest(CourseServer::Limits limits = {})
        : store(":memory:")
        , server(store, limits)
    {
        // T1 teaches P1 and T2 teaches P2; passwords and lecture keys are the ones the forms below
        // send.
        store.addUser("T1", "tpw", "LK-T1", CourseStore::Role::Teacher);
        store.addUser("T2", "tpw", "LK-T2", CourseStore::Role::Teacher);
        store.addUser("P1", "ppw", "LK-P1");
        store.addUser("P2", "ppw", "LK-P2");
        store.assignPupil("T1", "P1");
        store.assignPupil("T2", "P2");
        port = server.start();
    }

    httplib::Client client() const
    {
        // The 10 s read timeout keeps a test from hanging on a server that never answers.
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        return c;
    }
    // True when /health answers 200; called after hostile cases to show the server still serves.
    bool serves() const
    {
        auto c = client();
        auto res = c.Get("/health");
        return res && res->status == 200;
    }

    CourseStore store;
    CourseServer server;
    int port = 0;
};

CourseServer::Limits smallPackets()
{
    CourseServer::Limits limits;
    // 64 KiB, so a 100 KiB packet is over the limit and a short answer packet is under it.
    limits.maxPacketBytes = 64 * 1024;
    return limits;
}

class SmallPacketServer : public CourseServerTest {
protected:
    SmallPacketServer() : CourseServerTest(smallPackets()) {}
};

CourseServer::Limits quickDeadline()
{
    CourseServer::Limits limits;
    // Two seconds for a whole request, which the dripping client below outlasts.
    limits.requestSeconds = 2;
    return limits;
}

class QuickDeadlineServer : public CourseServerTest {
protected:
    QuickDeadlineServer() : CourseServerTest(quickDeadline()) {}
};

// The head stops before the blank line, so each case appends its own headers and the "\r\n\r\n".
const QByteArray kMultipartHead = "POST /clientif HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Content-Type: multipart/form-data; boundary=xyz\r\n";

} // namespace

TEST_F(CourseServerTest, ABodyOfUnknownOrExcessiveSizeIsRefusedBeforeItIsRead)
{
    // A body of 300 MiB announced, or sent chunked, or compressed: each would have been held
    // in memory whole. The server answers before taking it in.
    const qint64 huge = 300ll * 1024 * 1024;
    // One 1 MiB chunk in chunked framing: size in hex, CRLF, data, CRLF.
    const QByteArray chunk = QByteArray::number(1024 * 1024, 16) + "\r\n" + QByteArray(1024 * 1024, 'a') + "\r\n";
    struct Case {
        const char *name;
        QByteArray head;
        int refusal;
    };
    // Expected refusals: 413 for the announced size, 411 for chunked (no length) and 415 for gzip.
    const Case cases[] = {
        {"announced 300 MiB", kMultipartHead + "Content-Length: " + QByteArray::number(huge) + "\r\n\r\n", 413},
        {"chunked", kMultipartHead + "Transfer-Encoding: chunked\r\n\r\n", 411},
        {"compressed", kMultipartHead + "Content-Encoding: gzip\r\nContent-Length: 1048576\r\n\r\n", 415},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw(port);
        ASSERT_TRUE(raw.connected());
        ASSERT_EQ(raw.send(c.head), c.head.size());
        // Up to 64 MiB of body, as long as the server has not answered: twice its limit.
        qint64 sent = 0;
        // At most 64 chunks of 1 MiB, stopping once the server has answered or a send goes short.
        for (int i = 0; i < 64 && !raw.answered(); ++i) {
            const qint64 n = raw.send(chunk, 200);
            sent += n;
            if (n < chunk.size())
                break;
        }
        if (!raw.answered())
            raw.send("0\r\n\r\n", 200);
        const QByteArray reply = raw.receive(5000);
        EXPECT_EQ(RawConnection::statusOf(reply), c.refusal) << reply.left(200).toStdString();
        // Less than kMaxRequestBytes went out, so the server answered before reading the body.
        EXPECT_LT(sent, qint64(CourseServer::kMaxRequestBytes)) << "the body was taken in";
        EXPECT_TRUE(serves());
    }
}

TEST_F(SmallPacketServer, ALargePacketIsRefusedBeforeItIsParsedAndUsesNoKey)
{
    auto c = client();
    // Not a packet at all: had it been parsed, the reply would say it cannot be read.
    const QByteArray large(100 * 1024, 'x');
    // 100 KiB of 'x' is over this server's 64 KiB limit.
    const Reply reply = post(c, saveForm("P1", "ppw", "LK-P1", large));
    EXPECT_EQ(reply.status(), QStringLiteral("413")) << reply.text.toStdString();
    EXPECT_FALSE(store.answer("P1"));
    // The refused save neither stored an answer nor changed the pupil's lecture key.
    EXPECT_EQ(store.lectureKey("P1"), QByteArray("LK-P1"));

    // One within the limit goes through.
    const QByteArray packet = answerPacket("P1", QStringLiteral("짧은 답안"));
    ASSERT_LT(packet.size(), 64 * 1024);
    EXPECT_EQ(post(c, saveForm("P1", "ppw", "LK-P1", packet)).status(), QStringLiteral("200"));
    EXPECT_EQ(store.answer("P1"), packet);
}

TEST_F(CourseServerTest, ALectureKeyServesExactlyOneOfManySavesAtOnce)
{
    // In each of 5 rounds, 20 saves send the same key at once.
    constexpr int kSaves = 20;
    QByteArray key = "LK-P1";
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<Reply> replies(kSaves);
        std::vector<QByteArray> packets(kSaves);
        for (int i = 0; i < kSaves; ++i)
            packets[size_t(i)] = answerPacket("P1", QStringLiteral("round %1 save %2").arg(round).arg(i));
        // Each thread builds its client and form first, then waits here, so all 20 posts start
        // together.
        std::barrier start(kSaves);
        std::vector<std::thread> threads;
        for (int i = 0; i < kSaves; ++i) {
            threads.emplace_back([&, i] {
                auto c = client();
                const auto form = saveForm("P1", "ppw", key, packets[size_t(i)]);
                start.arrive_and_wait();
                replies[size_t(i)] = post(c, form);
            });
        }
        for (auto &t : threads)
            t.join();

        int accepted = -1;
        int acceptedCount = 0;
        for (int i = 0; i < kSaves; ++i) {
            if (replies[size_t(i)].status() == QStringLiteral("200")) {
                accepted = i;
                ++acceptedCount;
            } else {
                // Every save but the accepted one must be refused with 403.
                EXPECT_EQ(replies[size_t(i)].status(), QStringLiteral("403")) << "HTTP " << replies[size_t(i)].httpStatus << " " << replies[size_t(i)].error;
            }
        }
        ASSERT_EQ(acceptedCount, 1);
        // The stored answer is the accepted one, and the key it was given is the key now.
        EXPECT_EQ(store.answer("P1"), packets[size_t(accepted)]);
        // The accepted reply's value is the new key, so the next round races with a key used only
        // once before.
        key = replies[size_t(accepted)].value();
        EXPECT_EQ(store.lectureKey("P1"), key);
    }
    // Exactly one save stored per round.
    EXPECT_EQ(store.answerSaves("P1"), 5);
}

TEST_F(CourseServerTest, OnlyATeacherFilesACorrectionWithTheirKeyForTheirOwnPupil)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QByteArray thumbnail = Jpeg::encode(picture);
    struct Case {
        const char *name;
        Correction form;
        const char *status;
        const char *inMessage;
    };
    // Cases run in order on one store: after the first success a correction already exists, and a
    // second success with the same key shows the teacher's key is not used up.
    const Case cases[] = {
        {"a pupil as teacher", {"P1", "ppw", "LK-P1", "P1"}, "403", "교사 계정이 아닙니다"},
        {"wrong password", {"T1", "nope", "LK-T1", "P1"}, "401", "비밀번호"},
        {"unknown teacher", {"T9", "tpw", "LK-T1", "P1"}, "401", "비밀번호"},
        {"another teacher's key", {"T1", "tpw", "LK-T2", "P1"}, "403", "강의 정보"},
        {"another teacher's pupil", {"T1", "tpw", "LK-T1", "P2"}, "403", "담당 학생이 아닙니다"},
        {"no such pupil", {"T1", "tpw", "LK-T1", "P9"}, "404", "학생을 찾을 수 없습니다"},
        {"a teacher as pupil", {"T1", "tpw", "LK-T1", "T2"}, "404", "학생을 찾을 수 없습니다"},
        {"the teacher's own pupil", {"T1", "tpw", "LK-T1", "P1"}, "200", "저장했습니다"},
        {"again with the same key", {"T1", "tpw", "LK-T1", "P1"}, "200", "저장했습니다"},
    };
    auto c = client();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Recorded beforehand, because a refused request must leave a correction stored earlier in
        // place.
        const bool hadCorrection = store.correction(k.form.studentNo).has_value();
        const Reply reply = post(c, correctionForm(k.form, thumbnail));
        EXPECT_EQ(reply.status(), QString::fromLatin1(k.status)) << reply.text.toStdString();
        EXPECT_TRUE(reply.text.contains(QString::fromUtf8(k.inMessage))) << reply.text.toStdString();
        const bool accepted = std::string(k.status) == "200";
        EXPECT_EQ(store.correction(k.form.studentNo).has_value(), accepted || hadCorrection);
        if (accepted)
            EXPECT_EQ(store.thumbnail(k.form.studentNo), thumbnail);
    }
    EXPECT_FALSE(store.correction("P2"));
    EXPECT_EQ(store.lectureKey("T1"), QByteArray("LK-T1")) << "the teacher's key stays";

    // Nor does a teacher save a pupil's answer.
    const Reply save = post(c, saveForm("T1", "tpw", "LK-T1", answerPacket("T1", QStringLiteral("x"))));
    EXPECT_EQ(save.status(), QStringLiteral("403"));
    EXPECT_FALSE(store.answer("T1"));
}

TEST_F(CourseServerTest, AThumbnailIsServedOnlyWhereOneWasSaved)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QByteArray jpeg = Jpeg::encode(picture);
    // P1's correction came with its thumbnail; P2's was stored without one (as the seeded
    // correction is); P9 has no correction at all.
    store.saveCorrection("P1", "T1", answerPacket("P1", QStringLiteral("x")), jpeg, "80", false);
    // P2's correction is stored with empty thumbnail bytes.
    store.saveCorrection("P2", "T2", answerPacket("P2", QStringLiteral("x")), QByteArray(), "70", false);
    const struct {
        const char *path;
        int status;
        QByteArray body;
    } cases[] = {
        {"/thumbnails/P1.jpg", 200, jpeg},
        {"/thumbnails/P2.jpg", 404, {}},
        {"/thumbnails/P9.jpg", 404, {}},
    };
    auto c = client();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.path);
        auto res = c.Get(k.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status);
        if (k.status == 200)
            EXPECT_EQ(QByteArray::fromStdString(res->body), k.body);
    }
}

TEST(CourseServerProgram, RefusesAPortOutsideTheRangeOfPorts)
{
    // Out of range, negative, not a number, and empty.
    for (const char *port : {"65536", "70000", "-1", "http", ""}) {
        SCOPED_TRACE(port);
        QProcess p;
        p.start(QStringLiteral(COURSESERVER_EXE), {"--port", QString::fromLatin1(port)});
        // A server that took the port would serve until it is stopped.
        const bool ended = p.waitForFinished(10000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "started serving";
        // Exit code 2, with a message giving the range.
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardError().contains("0 to 65535"));
    }
}

TEST_F(QuickDeadlineServer, SlowClientsNeitherHoldTheServerNorKeepTheirConnection)
{
    // Sixteen clients that began a request and went quiet, and one that sends a byte now and
    // then, forever: a request from someone else is still served.
    std::vector<std::unique_ptr<RawConnection>> quiet;
    // Sixteen connections that send the start of a head and then stay silent.
    for (int i = 0; i < 16; ++i) {
        quiet.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(quiet.back()->connected());
        quiet.back()->send("POST /clientif HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    RawConnection dripping(port);
    ASSERT_TRUE(dripping.connected());
    std::atomic<bool> stop{false};
    std::atomic<bool> cutOff{false};
    std::thread drip([&] {
        // An unterminated head with a 4000-byte header; one byte goes out every 100 ms, cycling
        // through it, for at most 400 bytes (40 s).
        const QByteArray request = kMultipartHead + "X-Padding: " + QByteArray(4000, 'p');
        // At most 40 s of dripping; the server ends it long before.
        for (int i = 0; i < 400 && !stop; ++i) {
            // A failed send or any answer from the server counts as being cut off.
            if (dripping.send(request.mid(i % request.size(), 1), 500) != 1 || dripping.answered()) {
                cutOff = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Gives the slow connections 200 ms to be in place before the save.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    auto c = client();
    c.set_read_timeout(5, 0);
    const QByteArray packet = answerPacket("P1", QStringLiteral("느린 친구들 사이에서"));
    const Reply reply = post(c, saveForm("P1", "ppw", "LK-P1", packet));
    EXPECT_EQ(reply.status(), QStringLiteral("200")) << "HTTP " << reply.httpStatus;

    // The dripping client is cut off once its request has taken longer than allowed (2 s).
    for (int i = 0; i < 100 && !cutOff; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(cutOff) << "still connected after 10 s";
    stop = true;
    drip.join();
    EXPECT_TRUE(serves());
}

// Two hundred clients that began a request and send nothing more, or a byte now and then, hold
// their connections: a pupil's save is still answered at once.
TEST_F(CourseServerTest, ASaveIsAnsweredAtOnceWhileManySlowClientsHoldConnections)
{
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->connected()) << i;
        // Odd indices start a POST head; even ones stop partway through a GET request line's
        // header.
        slow.back()->send(i % 2 ? "POST /clientif HTTP/1.1\r\nHost: 127.0.0.1\r\n" : "GET /health HTTP/1.1\r\nHo");
    }
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        // Every other one sends a byte of its head every 200 ms, for at most 10 s.
        for (int round = 0; round < 50 && !stop; ++round) {
            for (size_t i = 1; i < slow.size(); i += 2)
                slow[i]->send("X", 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // 300 ms so all 200 connections are open and the drip running before the save is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto c = client();
    QElapsedTimer clock;
    clock.start();
    const Reply reply = post(c, saveForm("P1", "ppw", "LK-P1", answerPacket("P1", QStringLiteral("붐비는 서버"))));
    const qint64 ms = clock.elapsed();
    stop = true;
    drip.join();
    EXPECT_EQ(reply.status(), QStringLiteral("200")) << "HTTP " << reply.httpStatus << " " << reply.error;
    // The save must be answered within a second despite the 200 held connections.
    EXPECT_LT(ms, 1000) << "the save waited behind the slow clients";
    EXPECT_TRUE(serves());
}
