#include "net/HttpTransfer.h"
#include "LoopbackServer.h"
#include "net/MultipartForm.h"
#include "net/ReplyText.h"
#include "net/ServerConfig.h"
#include "TestSupport.h"
#include "net/TfrmBro.h"
#include <algorithm>
#include <QEventLoop>

#include <QFile>
#include "net/TfrmProBar.h"
#include "net/Transfer.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "platform/MaruError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

TEST(MultipartForm, BodyBytesExactly)
{
    MultipartForm form(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 32)));
    EXPECT_EQ(form.boundary(), QByteArray("--------030726090504032"));
    form.addField("flag", "S002");
    form.addField(QStringLiteral("title"), QStringLiteral("똠 햏"));
    form.addFile("Editor", "text/xml", "Editor", QByteArray("<x/>\0y", 6));
    const QByteArray b = form.boundary();
    const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"flag\"\r\n\r\nS002\r\n"
        + "--" + b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n" + Cp949::encode(QStringLiteral("똠 햏"))
        + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"Editor\"; filename=\"Editor\"\r\n"
        + "Content-Type: text/xml\r\n\r\n" + QByteArray("<x/>\0y", 6) + "\r\n" + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(form.body(), expected);
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + b);
}

TEST(MultipartForm, AnIndependentParserReadsTheSameFieldsAndFiles)
{
    std::map<std::string, std::string> fields;
    std::string fileName, fileType, fileBytes;
    LoopbackServer server([&](httplib::Server &s) {
        s.Post("/clientif", [&](const httplib::Request &req, httplib::Response &res) {
            for (const auto &[name, f] : req.files) {
                if (f.filename.empty()) {
                    fields[name] = f.content;
                } else {
                    fileName = f.filename;
                    fileType = f.content_type;
                    fileBytes = f.content;
                }
            }
            res.set_content("200 ok", "text/plain");
        });
    });
    ServerConfig::setBaseUrl(server.url(""));
    MultipartForm form;
    form.addField("flag", "S002");
    form.addField("student_no", QStringLiteral("학생01"));
    form.addField("empty", QString());
    const QByteArray blob("\r\n--\x03\x00\xff", 7);
    form.addFile("Editor", "text/xml", "Editor", blob);
    form.addField("last", "end");
    RecordingDialogs dialogs;
    EXPECT_EQ(PostForm(form), QStringLiteral("200 ok"));
    EXPECT_EQ(fields["flag"], "S002");
    EXPECT_EQ(QByteArray::fromStdString(fields["student_no"]), Cp949::encode(QStringLiteral("학생01")));
    EXPECT_EQ(fields["empty"], "");
    // The body carries one CR LF more before its closing boundary, as the course server has
    // always received it: a parser that cuts at "CR LF --boundary" sees it in the last part.
    EXPECT_EQ(fields["last"], "end\r\n");
    EXPECT_EQ(fileName, "Editor");
    EXPECT_EQ(fileType, "text/xml");
    EXPECT_EQ(QByteArray::fromStdString(fileBytes), blob);
}

TEST(ServerConfig, UploadAddressKeepsTheSlashAsConfigured)
{
    ServerConfig::setBaseUrl("http://h/x/");
    EXPECT_EQ(ClientIfURL, QStringLiteral("http://h/x//clientif"));
    ServerConfig::setBaseUrl("http://h");
    EXPECT_EQ(ClientIfURL, QStringLiteral("http://h/clientif"));
}

TEST(ReplyText, Layout)
{
    struct Case {
        QString text, status, message, value;
    };
    const QString etx(QChar(0x03));
    const Case cases[] = {
        {"200 저장되었습니다." + etx + " KEY42 \r\n", "200", "저장되었습니다.", "KEY42"},
        {"500 실패", "500", "실패", ""},
        {"20", "20", "", ""},
        {"", "", "", ""},
        {"200 " + etx, "200", "", ""},
        {"200 a" + etx + "b" + etx + "c", "200", "a", "b" + etx + "c"},
        {"200" + etx + "v", "200", "", "v"},
    };
    for (const auto &c : cases) {
        const ReplyText r = ReplyText::parse(c.text);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.status, c.status) << c.text.toStdString();
        EXPECT_EQ(r.message, c.message) << c.text.toStdString();
        EXPECT_EQ(r.value, c.value) << c.text.toStdString();
    }
    EXPECT_TRUE(ReplyText::parse("200 x").accepted());
    EXPECT_FALSE(ReplyText::parse("201 x").accepted());
}

TEST(ReplyText, LectureKeyAndShownMessage)
{
    const QString etx(QChar(0x03));
    struct Case {
        QString reply;
        QString key;
        QString shown;
    };
    const Case cases[] = {
        {"200 저장되었습니다." + etx + " NEWKEY \r\n", "NEWKEY", "저장되었습니다."},
        {"200", "OLD", ""},
        {"200 ", "OLD", ""},
        // Without 0x03 an accepted reply's text is the key, and no message is shown.
        {"200 KEYWITHOUTSEPARATOR", "KEYWITHOUTSEPARATOR", ""},
        {"500 실패" + etx + "K2", "K2", "실패"},
        // A refusal's message is never taken for the key: the next save would fail as well.
        {"500 지금은 저장할 수 없습니다.", "OLD", ""},
        {"", "OLD", ""},
    };
    for (const auto &c : cases) {
        const ReplyText r = ReplyText::parse(c.reply);
        EXPECT_EQ(r.nextLectureKey("OLD"), c.key) << c.reply.toStdString();
        EXPECT_EQ(r.shownMessage(), c.shown) << c.reply.toStdString();
    }
}

class Transfers : public ::testing::Test {
protected:
    void TearDown() override
    {
        HttpTransfer::setDefaultStallTimeout(60000);
        EXPECT_FALSE(TfrmProBar::anyVisible()) << "a progress window stayed on screen";
    }
    RecordingDialogs dialogs;
};

TEST_F(Transfers, DownloadWithProgress)
{
    const std::string big(300 * 1024, 'x');
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) { res.set_content(big, "application/octet-stream"); });
        s.Get("/empty", [&](const httplib::Request &, httplib::Response &res) { res.set_content("", "text/plain"); });
    });
    HttpTransfer t;
    QList<qint64> begins, counts;
    int ends = 0;
    QObject::connect(&t, &HttpTransfer::workBegin, [&](qint64 total) { begins << total; });
    QObject::connect(&t, &HttpTransfer::work, [&](qint64 c) { counts << c; });
    QObject::connect(&t, &HttpTransfer::workEnd, [&] { ++ends; });
    EXPECT_EQ(t.get(server.url("/answer")).size(), qsizetype(big.size()));
    ASSERT_EQ(begins.size(), 1);
    EXPECT_EQ(begins.first(), qint64(big.size()));
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), qint64(big.size()));
    EXPECT_EQ(ends, 1);

    QBuffer stream;
    DownloadTo(server.url("/answer"), stream);
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.size(), qint64(big.size()));
    ASSERT_NE(TfrmProBar::current(), nullptr);
    EXPECT_EQ(TfrmProBar::current()->windowTitle(), QStringLiteral("수신중입니다."));

    DownloadTo(server.url("/empty"), stream);
    EXPECT_EQ(stream.size(), 0);
    EXPECT_EQ(stream.pos(), 0);
}

TEST_F(Transfers, APrefetchedDownloadIsTheDownloadThatFollows)
{
    std::atomic<int> requests{0};
    const std::string answer(200 * 1024, 'a');
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/answer", [&](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content(answer, "application/octet-stream");
        });
        s.Get("/other", [&](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("other", "text/plain");
        });
        s.Get("/missing", [&](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.status = 404;
        });
    });
    struct Case {
        const char *what;
        const char *prefetch;
        const char *download;
        int requests;
        QByteArray body; // empty: the download raises
        int waitMs;      // time given to the prefetched reply before the download (negative: as long
                         // busy, handling no events, as the program is while it makes its window)
        int window;      // the progress window shows: 1 yes, 0 no (a reply all in), -1 either
                         // (a body refused as soon as it comes, maybe before any wait)
        qint64 prefetchLimit = 0; // the body limits given (0: the transfer's own)
        qint64 downloadLimit = 0;
    };
    const Case cases[] = {
        {"same url, the reply already in", "/answer", "/answer", 1, QByteArray::fromStdString(answer), 300,
         0},
        {"same url, the reply still on its way", "/answer", "/answer", 1, QByteArray::fromStdString(answer),
         0, 1},
        {"same url, the reply in while the program was busy", "/answer", "/answer", 1,
         QByteArray::fromStdString(answer), -300, 0},
        {"another url: the prefetch is dropped", "/answer", "/other", 2, "other", 300, 1},
        {"a failed prefetch raises in the download", "/missing", "/missing", 1, {}, 300, 0},
        {"a body over the prefetch's limit, already in", "/answer", "/answer", 1, {}, 300, 0, 1000},
        {"a body over the prefetch's limit, on its way", "/answer", "/answer", 1, {}, 0, -1, 1000},
        {"a body over the download's limit", "/other", "/answer", 2, {}, 300, -1, 0, 1000},
        {"a body within both limits", "/answer", "/answer", 1, QByteArray::fromStdString(answer), 300, 0,
         qint64(answer.size()), qint64(answer.size())},
    };
    // Counts the progress windows put on screen.
    struct WindowsShown : QObject {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<TfrmProBar *>(watched))
                ++count;
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        requests = 0;
        shown.count = 0;
        PrefetchDownload(server.url(c.prefetch), c.prefetchLimit);
        if (c.waitMs > 0) {
            QEventLoop loop;
            QTimer::singleShot(c.waitMs, &loop, &QEventLoop::quit);
            loop.exec();
        } else if (c.waitMs < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(-c.waitMs));
        }
        if (c.body.isEmpty()) {
            try {
                DownloadBytes(server.url(c.download), c.downloadLimit);
                ADD_FAILURE() << "no error";
            } catch (const MaruError &e) {
                if (c.prefetchLimit || c.downloadLimit)
                    EXPECT_TRUE(e.message().contains(QStringLiteral("너무 큽니다"))) << e.message().toStdString();
            }
        } else {
            EXPECT_EQ(DownloadBytes(server.url(c.download), c.downloadLimit), c.body);
        }
        EXPECT_EQ(requests, c.requests);
        if (c.window >= 0)
            EXPECT_EQ(shown.count, c.window);
        else
            EXPECT_LE(shown.count, 1);
        // The prefetch served once: the next download asks again.
        requests = 0;
        EXPECT_EQ(DownloadBytes(server.url("/other")), QByteArray("other"));
        EXPECT_EQ(requests, 1);
    }
}

TEST_F(Transfers, APrefetchedReplyTooLargeIsRefused)
{
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/big", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(64 * 1024, 'b'), "application/octet-stream");
        });
    });
    HttpTransfer t;
    t.setMaxBodySize(1000);
    t.prefetch(server.url("/big"));
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    try {
        t.get(server.url("/big"));
        ADD_FAILURE() << "a body over the limit was taken";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("너무 큽니다"))) << e.message().toStdString();
    }
}

TEST_F(Transfers, UploadSendingPhaseEndsBeforeTheReply)
{
    LoopbackServer server([&](httplib::Server &s) {
        s.Post("/clientif", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(100000, 'r'), "text/plain");
        });
    });
    ServerConfig::setBaseUrl(server.url(""));
    HttpTransfer t;
    QList<qint64> begins;
    int ends = 0;
    QObject::connect(&t, &HttpTransfer::workBegin, [&](qint64 total) { begins << total; });
    QObject::connect(&t, &HttpTransfer::workEnd, [&] { ++ends; });
    const QByteArray body(50000, 'b');
    EXPECT_EQ(t.post(ClientIfURL, body, "text/plain").size(), 100000);
    EXPECT_EQ(begins, QList<qint64>{body.size()});
    EXPECT_EQ(ends, 1);
}

TEST_F(Transfers, FailuresRaiseTheTransportMessage)
{
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/boom", [&](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        s.Post("/clientif", [&](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
        });
    });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    struct Case {
        QString url;
        const char *messagePart;
    };
    const Case cases[] = {
        {server.url("/boom"), "500"},
        {QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort), "refused"},
        {QStringLiteral("http://no-such-host.invalid/x"), "not found"},
    };
    for (const auto &c : cases) {
        try {
            QBuffer stream;
            DownloadTo(c.url, stream);
            ADD_FAILURE() << "no error for " << c.url.toStdString();
        } catch (const MaruError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
        EXPECT_FALSE(TfrmProBar::anyVisible());
    }
    ServerConfig::setBaseUrl(server.url(""));
    EXPECT_THROW(PostForm(MultipartForm()), MaruError);
}

TEST_F(Transfers, AStalledServerTimesOut)
{
    std::atomic<bool> release{false};
    LoopbackServer server([&](httplib::Server &s) {
        s.Get("/stall", [&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 100 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content("late", "text/plain");
        });
    });
    HttpTransfer::setDefaultStallTimeout(300);
    QBuffer stream;
    try {
        DownloadTo(server.url("/stall"), stream);
        ADD_FAILURE() << "a stalled transfer returned";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("응답하지 않습니다"))) << e.message().toStdString();
    }
    release = true;
}

TEST(Discussion, EveryCallShowsAFreshWindowOnTheGivenPage)
{
    RecordingDialogs dialogs;
    QStringList asked;
    std::mutex mutex;
    LoopbackServer server([&](httplib::Server &s) {
        s.Get(R"(/discussion/(\w+))", [&](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            asked << QString::fromStdString(req.path);
            res.set_content("<html><body>" + req.path + "</body></html>", "text/html; charset=utf-8");
        });
    });
    QList<QUrl> shownUrls;
    QList<QString> captions;
    QList<QSize> sizes;
    QList<bool> viewers;
    // Looks every 20 ms (the page is fetched before the window shows), for at most 5 s.
    auto closeWhenShown = [&] {
        auto *poll = new QTimer;
        auto tries = std::make_shared<int>(0);
        poll->start(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll, tries] {
            auto *w = qobject_cast<TfrmBro *>(QApplication::activeModalWidget());
            if (!w && ++*tries < 250)
                return;
            poll->deleteLater();
            poll->stop();
            ASSERT_NE(w, nullptr);
            shownUrls << w->requestedUrl();
            captions << w->windowTitle();
            sizes << w->size();
            viewers << (w->viewer() != nullptr);
            w->close();
        });
    };
    closeWhenShown();
    ShowDiscussion(server.url("/discussion/a"));
    closeWhenShown();
    ShowDiscussion(server.url("/discussion/b"));
    ASSERT_EQ(shownUrls.size(), 2);
    EXPECT_EQ(shownUrls[0], QUrl(server.url("/discussion/a")));
    EXPECT_EQ(shownUrls[1], QUrl(server.url("/discussion/b")));
    EXPECT_EQ(captions[0], QStringLiteral("토의사항"));
    EXPECT_EQ(sizes[0], QSize(589, 366));
    // The web view is the program beside this one, when it was built, started for the window;
    // it shows the page this program fetched.
    const bool module = QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/maru_webview"));
    EXPECT_EQ(viewers[0], module);
    if (module)
        EXPECT_EQ(asked, (QStringList{"/discussion/a", "/discussion/b"}));
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// A stand-in serving one discussion page at /discussion/a.
static void serveOneDiscussionPage(httplib::Server &s)
{
    s.Get("/discussion/a", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body>discussion</body></html>", "text/html; charset=utf-8");
    });
}

// Calls step every 20 ms with the discussion window shown (or null) and whether 20 s have
// passed, until it returns true.
static void pollDiscussion(const std::function<bool(TfrmBro *, bool)> &step)
{
    auto *poll = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    poll->start(20);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        if (step(qobject_cast<TfrmBro *>(QApplication::activeModalWidget()), waited->elapsed() > 20000)) {
            poll->stop();
            poll->deleteLater();
        }
    });
}

// The page shows in a program of its own: when that program dies (here killed) the window
// stays open with a word and the address until the user closes it, and this program goes on.
TEST(Discussion, AViewerThatDiesLeavesTheWindowAndTheProgramStanding)
{
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/maru_webview")))
        GTEST_SKIP() << "built without the web view";
    RecordingDialogs dialogs;
    LoopbackServer server(serveOneDiscussionPage);
    bool killed = false, stayed = false;
    QString shownAfter;
    pollDiscussion([&](TfrmBro *w, bool timedOut) {
        if (w && !killed && w->viewer() && w->viewer()->state() == QProcess::Running && w->viewerShown()) {
            ::kill(pid_t(w->viewer()->processId()), SIGKILL);
            killed = true;
            return false;
        }
        if (w && killed && qobject_cast<QLabel *>(w->web)) {
            stayed = w->isVisible();
            shownAfter = static_cast<QLabel *>(w->web)->text();
        } else if (!timedOut) {
            return false;
        }
        if (w)
            w->close();
        return true;
    });
    ShowDiscussion(server.url("/discussion/a")); // returns as after any close, raises nothing
    EXPECT_TRUE(killed) << "the viewer never showed the page";
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(shownAfter.contains(QStringLiteral("닫혔습니다"))) << shownAfter.toStdString();
    EXPECT_TRUE(shownAfter.contains(server.url("/discussion/a"))) << shownAfter.toStdString();
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// The web view program ends by itself once its standard input closes, as it does when this
// program closes the window or ends in any way (even killed): no viewer outlives its window.
TEST(Discussion, TheViewerEndsWhenItsInputCloses)
{
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/maru_webview")))
        GTEST_SKIP() << "built without the web view";
    LoopbackServer server(serveOneDiscussionPage);
    bool ended = false;
    QProcess::ExitStatus how = QProcess::CrashExit;
    pollDiscussion([&](TfrmBro *w, bool timedOut) {
        if (!(w && w->viewerShown()) && !timedOut)
            return false;
        if (w && w->viewer()) {
            QProcess *viewer = w->viewer();
            viewer->closeWriteChannel();
            ended = viewer->waitForFinished(10000);
            how = viewer->exitStatus();
        }
        if (w)
            w->close();
        return true;
    });
    ShowDiscussion(server.url("/discussion/a"));
    EXPECT_TRUE(ended) << "the viewer did not end when its input closed";
    EXPECT_EQ(how, QProcess::NormalExit);
}

// A page larger than a discussion page may be is refused as it arrives: the web engine never
// reads it, and no window shows. The stand-in compresses text pages for a client that takes
// them compressed, as course servers do: a page of letters in no order comes in at about its
// size, a page of one letter repeated unpacks to a thousand times what arrives.
TEST(Discussion, AnOversizedPageIsRefusedWhileItArrives)
{
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/maru_webview")))
        GTEST_SKIP() << "built without the web view";
    struct Case {
        const char *name;
        bool repeated;
        QStringList messages; // what the refusal says: one of these
    };
    const Case cases[] = {
        {"letters in no order", false, {QStringLiteral("서버의 응답이 너무 큽니다.")}},
        // Refused here or by the network layer, whichever unpacks past its limit first.
        {"one letter repeated", true,
         {QStringLiteral("서버의 응답이 너무 큽니다."), QStringLiteral("서버의 응답이 너무 크거나 손상되어")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialogs dialogs;
        std::atomic<qint64> sent{0};
        LoopbackServer server([&](httplib::Server &s) {
            s.Get("/discussion/big", [&](const httplib::Request &, httplib::Response &res) {
                // No length announced: 1 GB, a block at a time, unless the client goes first.
                res.set_chunked_content_provider("text/html", [&](size_t, httplib::DataSink &sink) {
                    std::string block(64 * 1024, 'x');
                    if (!c.repeated) {
                        quint32 seed = quint32(sent.load() / block.size()) * 2654435761u + 1;
                        for (char &ch : block) {
                            seed = seed * 1103515245u + 12345u;
                            ch = char('a' + (seed >> 16) % 26);
                        }
                    }
                    if (sent >= 1024 * 1024 * 1024) {
                        sink.done();
                        return true;
                    }
                    if (!sink.write(block.data(), block.size()))
                        return false;
                    sent += qint64(block.size());
                    return true;
                });
            });
        });
        bool windowShown = false;
        QTimer::singleShot(2000, [&] {
            if (auto *w = qobject_cast<TfrmBro *>(QApplication::activeModalWidget())) {
                windowShown = true;
                w->close();
            }
        });
        try {
            ShowDiscussion(server.url("/discussion/big"));
            ADD_FAILURE() << "the page was taken";
        } catch (const MaruError &e) {
            EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(),
                                    [&](const QString &m) { return e.message().startsWith(m); }))
                << e.message().toStdString();
        }
        EXPECT_FALSE(windowShown);
        // What the connection's buffers hold besides is sent, no more. (Repeated letters pack
        // into so little that the buffers hold the whole gigabyte.)
        if (!c.repeated)
            EXPECT_LT(sent.load(), 64 * 1024 * 1024) << "the page was read far past its limit";
    }
}

TEST_F(Transfers, LargeUploadsWithTheProgressWindowNeverStall)
{
    // A progress window that let events through from inside the reply's own progress signals
    // stopped some uploads after their first block, until the time-out.
    std::atomic<int> received{0};
    LoopbackServer server([&](httplib::Server &s) {
        s.Post("/clientif", [&](const httplib::Request &req, httplib::Response &res) {
            received += int(req.files.size());
            res.set_content("200 ok", "text/plain");
        });
    });
    ServerConfig::setBaseUrl(server.url(""));
    HttpTransfer::setDefaultStallTimeout(2000);
    const QByteArray packet(270 * 1024, 'p');
    for (int i = 0; i < 30; ++i) {
        MultipartForm form;
        form.addField("flag", "S002");
        form.addFile("file", "multipart/form-data", "Editor", packet);
        EXPECT_NO_THROW(PostForm(form)) << "upload " << i;
    }
    EXPECT_EQ(received.load(), 60);
}
