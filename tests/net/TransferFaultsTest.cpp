/*
 * Exercises the failure paths of PostForm and DownloadBytes against servers on the loopback
 * address: LoopbackServer for ordinary replies, RawServer for dropped connections and hand-built
 * replies, and an httplib SSLServer for TLS. Each test points ServerConfig at its server, runs the
 * transfer through failureOf and checks the MaruError message, how many requests reached the
 * server and that no progress window is left visible. Several tests act from QTimer callbacks;
 * these fire only while the transfer runs the event loop during its wait. TearDown puts back the
 * stall timeout and deadline that some tests lower.
 */
#include "net/HttpTransfer.h"
#include "net/MultipartForm.h"
#include "net/ServerConfig.h"
#include "net/TfrmProBar.h"
#include "net/Transfer.h"
#include "LoopbackServer.h"
#include "platform/MaruError.h"
#include "RawServer.h"
#include "TestSupport.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include <zlib.h>

namespace {

// What a transfer raised, or nothing when it returned.
template <typename F>
std::optional<QString> failureOf(F &&transfer)
{
    // Only MaruError is caught; any other exception leaves the helper and fails the test on its
    // own.
    try {
        transfer();
    } catch (const MaruError &e) {
        return e.message();
    }
    return std::nullopt;
}

// Two fields and one 2000-byte file make three parts; the TLS test expects the server to report
// exactly three, so adding a part changes that expectation.
MultipartForm saveForm()
{
    MultipartForm form;
    form.addField("flag", "S002");
    form.addField("password", "secret");
    form.addFile("file", "multipart/form-data", "Editor", QByteArray(2000, 'p'));
    return form;
}

// The announced Content-Length of 6 matches the six bytes of the body "200 ok".
const char *kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\nConnection: close\r\n\r\n200 ok";

class TransferFaults : public ::testing::Test {
protected:
    // Tests lower the stall timeout to 400 or 2000 ms and the deadline to 300 ms; restoring both
    // here keeps those limits from reaching later tests. Processing events first gives queued work
    // a chance to run before the visibility check.
    void TearDown() override
    {
        HttpTransfer::setDefaultStallTimeout(60000);
        HttpTransfer::setDefaultDeadline(HttpTransfer::kDefaultDeadlineMs);
        QCoreApplication::processEvents();
        EXPECT_FALSE(TfrmProBar::anyVisible()) << "a progress window stayed on screen";
    }
    RecordingDialogs dialogs;
};

} // namespace

// A server that stored the first copy and lost the connection before replying must not get a
// second copy: each S002 rotates the lecture key, so a repeated one is refused ever after.
TEST_F(TransferFaults, APostIsSentAtMostOnce)
{
    struct Case {
        const char *what;
        RawServer::Ending ending;
    };
    const Case cases[] = {
        {"connection reset after the request", RawServer::Ending::Reset},
        {"connection closed after the request", RawServer::Ending::Close},
    };
    // A new RawServer per case starts its requests counter at 0, and its destructor joins the
    // serving thread at the end of each iteration.
    for (const auto &c : cases) {
        // Only the first request goes unanswered; a retry would get kOk and succeed silently, so
        // the request count below is what shows that no second copy was sent.
        RawServer server([&](int fd, int index, const std::string &) {
            if (index == 0)
                return c.ending; // no reply at all
            RawServer::send(fd, kOk);
            return RawServer::Ending::Close;
        });
        ServerConfig::setBaseUrl(server.url(""));
        const auto failure = failureOf([] { PostForm(saveForm()); });
        ASSERT_TRUE(failure.has_value()) << c.what << ": a lost reply must be an error";
        // The form went out whole: the user learns that it may be stored and how to go on.
        EXPECT_TRUE(failure->contains(QStringLiteral("저장되었을 수도 있습니다"))) << failure->toStdString();
        EXPECT_TRUE(failure->contains(QStringLiteral("다시 저장해"))) << failure->toStdString();
        // The low-level socket text must not reach the user in place of the explanation.
        EXPECT_FALSE(failure->contains(QStringLiteral("Connection closed"))) << failure->toStdString();
        // RawServer counts a request only once its whole body has been read, so 1 means the full
        // form arrived exactly once.
        EXPECT_EQ(server.requests.load(), 1) << c.what;
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;
    }
}

TEST_F(TransferFaults, PostsNeverFollowRedirects)
{
    // Counts hits on /moved on either server, so a followed redirect shows up whichever origin it
    // points to.
    std::atomic<int> elsewhere{0};
    auto countingRoutes = [&](httplib::Server &s) {
        auto answer = [&](const httplib::Request &, httplib::Response &res) {
            ++elsewhere;
            res.set_content("200 ok", "text/plain");
        };
        s.Get("/moved", answer);
        s.Post("/moved", answer);
    };
    LoopbackServer other(countingRoutes);
    int status = 0;
    std::string location;
    // Answers /clientif with whatever status and Location the current case sets, and also serves
    // /moved so a same-origin redirect has a real target.
    LoopbackServer server([&](httplib::Server &s) {
        countingRoutes(s);
        s.Post("/clientif", [&](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_header("Location", location);
        });
    });
    ServerConfig::setBaseUrl(server.url(""));

    struct Case {
        int status;
        bool sameOrigin;
    };
    // All five redirect codes to another port, plus 302 and 307 back to the same origin: a post
    // must not follow even those.
    const Case cases[] = {{301, false}, {302, false}, {303, false}, {307, false}, {308, false}, {302, true}, {307, true}};
    for (const auto &c : cases) {
        status = c.status;
        location = (c.sameOrigin ? server : other).url("/moved").toStdString();
        elsewhere = 0;
        const auto failure = failureOf([] { PostForm(saveForm()); });
        ASSERT_TRUE(failure.has_value()) << c.status << " was taken for a stored save";
        // The error must name the status the server sent, e.g. "307" for the 307 case.
        EXPECT_TRUE(failure->contains(QString::number(c.status))) << failure->toStdString();
        EXPECT_EQ(elsewhere.load(), 0) << c.status << ": the form went on to " << location;
    }
}

TEST_F(TransferFaults, DownloadsFollowRedirectsOnlyWithinTheirOrigin)
{
    std::atomic<int> elsewhere{0};
    LoopbackServer other([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) {
            ++elsewhere;
            res.set_content("foreign", "text/plain");
        });
    });
    std::string location;
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/old", [&](const httplib::Request &, httplib::Response &res) { res.set_redirect(location, 302); });
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) { res.set_content("mine", "text/plain"); });
    });

    struct Case {
        const char *what;
        std::string location;
        const char *body; // nullptr: refused
    };
    // "localhost" on the same port counts as another server: the origin is compared by host as
    // written, not by where it resolves. A relative Location is resolved against the server that
    // sent it.
    const Case cases[] = {
        {"same origin, absolute", server.url("/answer").toStdString(), "mine"},
        {"same origin, relative", "/answer", "mine"},
        {"other port", other.url("/answer").toStdString(), nullptr},
        {"other host name", QStringLiteral("http://localhost:%1/answer").arg(server.port).toStdString(), nullptr},
    };
    for (const auto &c : cases) {
        location = c.location;
        elsewhere = 0;
        QByteArray bytes;
        const auto failure = failureOf([&] { bytes = DownloadBytes(server.url("/old")); });
        if (c.body) {
            EXPECT_FALSE(failure.has_value()) << c.what << ": " << failure.value_or(QString()).toStdString();
            EXPECT_EQ(bytes, QByteArray(c.body)) << c.what;
        } else {
            ASSERT_TRUE(failure.has_value()) << c.what << " was followed";
            // Refused cases must fail with the message about a different server and never touch
            // the other server's handler.
            EXPECT_TRUE(failure->contains(QStringLiteral("다른 서버"))) << failure->toStdString();
            EXPECT_EQ(elsewhere.load(), 0) << c.what;
        }
    }
}

// The reply arrives while something else runs a long nested event loop (a timer's handler,
// a modal box): the transfer's stall clock must not count that time against the server.
TEST_F(TransferFaults, AFinishedReplyIsNeverReportedAsStalled)
{
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) { res.set_content("whole", "text/plain"); });
    });
    // 400 ms is well under the 1000 ms nested loop started below. The zero-delay timer fires
    // inside the download's wait, so the reply comes in during that nested loop; only time spent
    // waiting for the server may count as a stall.
    HttpTransfer::setDefaultStallTimeout(400);
    QTimer::singleShot(0, [] {
        QEventLoop nested;
        QTimer::singleShot(1000, &nested, &QEventLoop::quit);
        nested.exec();
    });
    QByteArray bytes;
    const auto failure = failureOf([&] { bytes = DownloadBytes(server.url("/answer")); });
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    EXPECT_EQ(bytes, QByteArray("whole"));
}

// A server that sends one byte now and then never stalls, yet must not hold the pupil for ever.
TEST_F(TransferFaults, AnOverallDeadlineEndsADrippingTransfer)
{
    // Set once the test is done, so the providers stop sleeping and the server threads can finish
    // promptly.
    std::atomic<bool> release{false};
    LoopbackServer server([&](httplib::Server &s) {
        auto drip = [&](const httplib::Request &, httplib::Response &res) {
            // An announced length: the client sees every byte as it comes.
            res.set_content_provider(60, "text/plain", [&](size_t, size_t, httplib::DataSink &sink) {
                if (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                sink.write("x", 1);
                return true;
            });
        };
        s.Get("/answer", drip);
        s.Post("/clientif", drip);
    });
    ServerConfig::setBaseUrl(server.url(""));
    HttpTransfer::setDefaultStallTimeout(2000);
    HttpTransfer::setDefaultDeadline(300);

    struct Case {
        const char *what;
        std::function<void()> transfer;
    };
    const Case cases[] = {
        {"download", [&] { DownloadBytes(server.url("/answer")); }},
        {"upload", [&] { PostForm(saveForm()); }},
    };
    // The same drip serves both the GET and the POST path, so the deadline is checked for
    // downloads and for uploads alike.
    for (const auto &c : cases) {
        const auto failure = failureOf(c.transfer);
        ASSERT_TRUE(failure.has_value()) << c.what << ": the whole drip was waited for";
        EXPECT_TRUE(failure->contains(QStringLiteral("너무 오래"))) << failure->toStdString();
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;
    }
    release = true;
}

TEST_F(TransferFaults, TheProgressWindowCancelsTheTransfer)
{
    std::atomic<bool> release{false};
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) {
            // The reply is held back for up to 100 steps of 20 ms, about 2 s, which leaves the 100
            // ms cancel timer ample time to act on a running transfer.
            for (int i = 0; i < 100 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.set_content("late", "text/plain");
        });
    });

    struct Case {
        const char *what;
        std::function<void(TfrmProBar *)> cancel;
    };
    const Case cases[] = {
        {"cancel button",
         [](TfrmProBar *w) {
             // The button is looked up by its object name and must be visible, so a hidden cancel
             // button fails here instead of passing through the click.
             auto *button = w->findChild<QPushButton *>(QStringLiteral("btnCancel"));
             ASSERT_NE(button, nullptr);
             EXPECT_TRUE(button->isVisible());
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"Escape key", [](TfrmProBar *w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    // Input meant for other windows is held back while a transfer runs: no second save can
    // start from inside the first.
    QPushButton elsewhere(QStringLiteral("임시저장"));
    int elsewhereClicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    elsewhere.show();

    for (const auto &c : cases) {
        bool reached = false;
        // At 100 ms the progress window must be up. The click on the other window comes first and
        // must be swallowed; the cancel action follows.
        QTimer::singleShot(100, [&] {
            TfrmProBar *w = TfrmProBar::current();
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->isVisible());
            reached = true;
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            c.cancel(w);
        });
        const auto failure = failureOf([&] { DownloadBytes(server.url("/answer")); });
        // Checked first, because if the timer never fired the failure checks below would not test
        // cancelling at all.
        ASSERT_TRUE(reached) << c.what;
        ASSERT_TRUE(failure.has_value()) << c.what << ": the transfer ran on";
        EXPECT_TRUE(failure->contains(QStringLiteral("취소"))) << failure->toStdString();
        EXPECT_FALSE(TfrmProBar::anyVisible()) << c.what;
    }
    // Both cases clicked the outside button while a transfer ran, so any count above zero means
    // input got through.
    EXPECT_EQ(elsewhereClicks, 0);
    // Lets a handler still sleeping for a cancelled request return, so the server can shut down.
    release = true;
}

// A modal box opened while a transfer runs (an error box of some other action) takes its
// clicks as ever: the input held back is only that of the windows under it.
TEST_F(TransferFaults, AModalBoxOpenedDuringATransferStillTakesInput)
{
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("whole", "text/plain");
        });
    });
    bool clicked = false;
    // Fires inside the download's wait; exec nests a loop for the box. The server's 100 ms delay
    // keeps the transfer running when the 20 ms click arrives. The 1000 ms reject makes exec
    // return even if the click is held back, so the failure shows as clicked being false rather
    // than a hang.
    QTimer::singleShot(0, [&] {
        QDialog box;
        box.setModal(true);
        QPushButton ok(QStringLiteral("확인"), &box);
        QObject::connect(&ok, &QPushButton::clicked, &box, [&] {
            clicked = true;
            box.accept();
        });
        QTimer::singleShot(20, &ok, [&] { QTest::mouseClick(&ok, Qt::LeftButton); });
        QTimer::singleShot(1000, &box, &QDialog::reject); // never left hanging
        box.exec();
    });
    EXPECT_EQ(DownloadBytes(server.url("/answer")), QByteArray("whole"));
    EXPECT_TRUE(clicked);
}

// A server that ends every reply by closing the connection, with no Content-Length (as PHP's
// built-in server does): every save lands and every reply is read whole, a hundred in a row.
TEST_F(TransferFaults, RepliesEndedByTheServersCloseAreReadWhole)
{
    // No Content-Length: the body ends only when the server closes. Appending the request index
    // makes each reply unique, so a reply cut short or taken from an earlier connection fails the
    // comparison.
    RawServer server([&](int fd, int index, const std::string &) {
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n200 saved\x03KEY"
                                + std::to_string(index));
        return RawServer::Ending::Close;
    });
    ServerConfig::setBaseUrl(server.url(""));
    int failures = 0;
    for (int i = 0; i < 100; ++i) {
        QString reply;
        const auto failure = failureOf([&] { reply = PostForm(saveForm()); });
        if (failure) {
            ++failures;
            ADD_FAILURE() << "save " << i << ": " << failure->toStdString();
            continue;
        }
        EXPECT_EQ(reply, QStringLiteral("200 saved\x03KEY%1").arg(i)) << "save " << i;
    }
    // Each of the hundred saves reached the server exactly once.
    EXPECT_EQ(server.requests.load(), 100);
}

// A compressed reply announces the length of its compressed bytes, not of what they hold: the
// progress window shows a busy bar with a line that says what came so far, never a full bar
// while the reply still arrives.
TEST_F(TransferFaults, ACompressedDownloadShowsABusyBar)
{
    // 8 MB of text compressed to a few kilobytes, sent slowly with its compressed length.
    const QByteArray text = QByteArray("답안 내용 ").repeated(8 * 1024 * 1024 / 14);
    // compressBound is sized for the zlib wrapper; the 32 extra bytes cover the larger gzip header
    // and trailer so one deflate call with Z_FINISH completes. The text is 14 bytes per repetition
    // in UTF-8, 599,186 times, 8,388,604 bytes in all.
    QByteArray gz(int(compressBound(uLong(text.size()))) + 32, '\0');
    z_stream z{};
    // A window size of 15 + 16 selects the gzip wrapper instead of zlib.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); // gzip wrapping
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(gz.data());
    z.avail_out = uInt(gz.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate actually wrote.
    gz.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    RawServer server([&](int fd, int, const std::string &) {
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: "
                                + std::to_string(gz.size()) + "\r\n\r\n");
        // Sends about twenty chunks of size / 20 + 1 bytes 40 ms apart; e.g. 20,000 compressed
        // bytes go in 20 chunks of 1001, the last one shorter.
        for (qsizetype at = 0; at < gz.size(); at += gz.size() / 20 + 1) {
            RawServer::send(fd, gz.mid(at, gz.size() / 20 + 1).toStdString());
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return RawServer::Ending::Close;
    });
    bool sawFull = false, sawBusy = false;
    QString state;
    QTimer look;
    // Samples the window every 10 ms. A maximum of 0 puts QProgressBar in its busy mode; a
    // positive maximum reached by the value is a full bar.
    QObject::connect(&look, &QTimer::timeout, [&] {
        TfrmProBar *p = TfrmProBar::current();
        if (!p || !p->isVisible())
            return;
        const int max = p->probar->maximum();
        sawBusy = sawBusy || max == 0;
        sawFull = sawFull || (max > 0 && p->probar->value() >= max);
        if (const auto *label = p->findChild<QLabel *>(QStringLiteral("lblState")))
            state = label->text();
    });
    look.start(10);
    EXPECT_EQ(DownloadBytes(server.url("/answer"), 16 * 1024 * 1024), text);
    look.stop();
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(sawFull) << "a full bar while the reply still arrived";
    EXPECT_TRUE(state.contains(QStringLiteral("KB"))) << "the line tells what came: " << state.toStdString();
}

// Over TLS the form goes out and its reply comes back the same way; a server whose certificate
// is not trusted gets nothing, and the user learns that nothing was sent.
TEST_F(TransferFaults, APostOverTlsIsSentOnlyToATrustedServer)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(20000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();

    std::atomic<int> posts{0};
    httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    server.Post("/clientif", [&](const httplib::Request &req, httplib::Response &res) {
        ++posts;
        res.set_content("200 saved\x03" + std::to_string(req.files.size()), "text/plain");
    });
    // bind_to_any_port returns the free port it picked; waiting on is_running keeps the first
    // connection from being refused.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ServerConfig::setBaseUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
    const MultipartForm form = saveForm();

    // Not trusted: no form goes out.
    const auto refused = failureOf([&] { PostForm(form); });
    // The refusal must not carry the message that the save may be stored, because no form reached
    // the server.
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->contains(QStringLiteral("저장되었을 수도"))) << refused->toStdString();
    EXPECT_EQ(posts.load(), 0);

    // The certificate is trusted only for the single PostForm below, and the old configuration
    // comes back before any check.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QString reply;
    const auto failure = failureOf([&] { reply = PostForm(form); });
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    // The server answers with the number of parts it parsed, so "3" means the form arrived whole.
    EXPECT_EQ(reply, QStringLiteral("200 saved\x03" "3")) << "the three parts of the form arrived";
    EXPECT_EQ(posts.load(), 1);
    // Stopping makes listen_after_bind return, which lets the serving thread be joined.
    server.stop();
    serving.join();
}
