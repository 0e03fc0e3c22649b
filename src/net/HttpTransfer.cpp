#include "net/HttpTransfer.h"

#include "net/HttpReplyReader.h"
#include "net/TransferInput.h"
#include "platform/MaruError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <limits>
#include <memory>

namespace {

int g_defaultStallTimeoutMs = HttpTransfer::kDefaultStallTimeoutMs;
int g_defaultDeadlineMs = HttpTransfer::kDefaultDeadlineMs;

} // namespace

void HttpTransfer::setDefaultStallTimeout(int ms)
{
    g_defaultStallTimeoutMs = ms;
}

int HttpTransfer::defaultStallTimeout()
{
    return g_defaultStallTimeoutMs;
}

void HttpTransfer::setDefaultDeadline(int ms)
{
    g_defaultDeadlineMs = ms;
}

int HttpTransfer::defaultDeadline()
{
    return g_defaultDeadlineMs;
}

qint64 HttpTransfer::progressScale(qint64 total)
{
    qint64 scale = 1;
    while (total / scale > std::numeric_limits<int>::max())
        scale *= 2;
    return scale;
}

HttpTransfer::HttpTransfer(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_stallTimeoutMs(g_defaultStallTimeoutMs)
    , m_deadlineMs(g_defaultDeadlineMs)
{
}

HttpTransfer::~HttpTransfer() = default;

QByteArray HttpTransfer::lastReplyHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : m_lastReplyHeaders)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

namespace {
QNetworkRequest getRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}
} // namespace


QByteArray HttpTransfer::get(const QString &url)
{
    QByteArray body;
    QNetworkReply *reply = nullptr;
    if (m_prefetched && m_prefetchedUrl == url) {
        reply = m_prefetched;
    } else {
        if (m_prefetched) {
            m_prefetched->abort();
            m_prefetched->deleteLater();
        }
        reply = m_manager->get(getRequest(url));
    }
    m_prefetched = nullptr;
    m_prefetchedUrl.clear();
    run(reply, [&body](const char *data, qint64 size) {
        body.append(data, size);
        return true;
    });
    return body;
}

void HttpTransfer::getTo(const QString &url, const Sink &sink)
{
    if (m_prefetched) {
        m_prefetched->abort();
        m_prefetched->deleteLater();
        m_prefetched = nullptr;
        m_prefetchedUrl.clear();
    }
    run(m_manager->get(getRequest(url)), sink);
}

void HttpTransfer::prefetch(const QString &url)
{
    if (m_prefetched) {
        m_prefetched->abort();
        m_prefetched->deleteLater();
    }
    m_prefetchedUrl = url;
    m_prefetched = m_manager->get(getRequest(url));
    // What arrives before get() waits in the reply, no more than a body may hold.
    m_prefetched->setReadBufferSize(m_maxBodySize + 1);
    // The request leaves now, not once the program next handles its events: it travels while
    // the program goes on with its own work (the window at start-up).
    QCoreApplication::sendPostedEvents(m_prefetched, QEvent::MetaCall);
}

void HttpTransfer::setInputWindow(QWidget *window)
{
    m_inputWindow = window;
}

void HttpTransfer::cancel()
{
    end(Ending::Cancelled);
}

void HttpTransfer::end(Ending why)
{
    // A reply that has fully arrived stays a success, whatever comes after it.
    if (!m_abort || m_ending != Ending::None)
        return;
    m_ending = why;
    const auto abort = std::exchange(m_abort, nullptr);
    abort();
}

namespace {

// The clocks of one transfer and the loop that waits for it. Both clocks stop with the
// transfer, also when the loop that waits for it is not the one running (a nested loop of a
// modal window may hold it up for a while).
struct Waiting {
    Waiting(int stallMs, int deadlineMs)
    {
        stall.setSingleShot(true);
        stall.setInterval(stallMs);
        deadline.setSingleShot(true);
        deadline.setInterval(deadlineMs);
    }
    void start()
    {
        stall.start();
        deadline.start();
    }
    void finish()
    {
        stall.stop();
        deadline.stop();
        loop.quit();
    }
    void exec(QWidget *inputWindow)
    {
        TransferInputGate gate(inputWindow);
        loop.exec();
    }
    QEventLoop loop;
    QTimer stall;
    QTimer deadline;
};

// A size as the messages give it: kilobytes below a megabyte, megabytes above.
QString sizeText(qint64 bytes)
{
    return bytes < 1024 * 1024 ? QStringLiteral("%1KB").arg(bytes / 1024)
                               : QStringLiteral("%1MB").arg(bytes / (1024 * 1024));
}

// A body's length is known when the server announced one and the bytes are not compressed:
// a compressed body's length is not that of what it holds.
qint64 knownTotal(QNetworkReply *reply, qint64 total)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
        return 0;
    return total > 0 ? total : 0;
}

} // namespace

void HttpTransfer::run(QNetworkReply *reply, const Sink &sink)
{
    Waiting waiting(m_stallTimeoutMs, m_deadlineMs);
    m_ending = Ending::None;
    QPointer<QNetworkReply> guard(reply);
    m_abort = [guard] {
        if (guard)
            guard->abort();
    };
    // The network layer holds no more than this of the reply before it is read here.
    reply->setReadBufferSize(kReadBufferSize);
    bool phaseBegun = false;
    qint64 received = 0;

    auto take = [&] {
        while (m_ending == Ending::None && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadBufferSize);
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            if (received > m_maxBodySize) {
                if (m_abort)
                    end(Ending::TooLarge);
                else
                    m_ending = Ending::TooLarge;
                return;
            }
            if (!sink(chunk.constData(), chunk.size())) {
                if (m_abort)
                    end(Ending::SinkFailed);
                else
                    m_ending = Ending::SinkFailed;
                return;
            }
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
        // A body announced larger than allowed is refused before any of it is read.
        bool ok = false;
        const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (ok && knownTotal(reply, announced) > m_maxBodySize)
            end(Ending::TooLarge);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 count, qint64 total) {
        waiting.stall.start();
        if (!phaseBegun) {
            phaseBegun = true;
            emit workBegin(knownTotal(reply, total));
        }
        emit work(count);
    });
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        waiting.stall.start();
        take();
    });
    connect(reply, &QNetworkReply::finished, &waiting.loop, [&] {
        m_abort = nullptr;
        waiting.finish();
    });
    connect(&waiting.stall, &QTimer::timeout, this, [this] { end(Ending::Stalled); });
    connect(&waiting.deadline, &QTimer::timeout, this, [this] { end(Ending::Overdue); });

    waiting.start();
    // A prefetched reply may hold part of the body already, or all of it; what the network
    // has handed over since it was last looked at is taken in before any waiting.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    take();
    if (reply->isFinished())
        m_abort = nullptr;
    else if (m_abort) {
        emit waitsForNetwork();
        waiting.exec(m_inputWindow);
    }
    waiting.finish();
    m_abort = nullptr;
    take();
    if (phaseBegun)
        emit workEnd();

    m_lastReplyHeaders = reply->rawHeaderPairs();
    const Ending ending = std::exchange(m_ending, Ending::None);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const bool compressed = knownTotal(reply, 1) == 0;
    reply->disconnect(this);
    reply->deleteLater();

    if (ending != Ending::None)
        raise(ending, false);
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        throw MaruError(QStringLiteral("서버가 다른 서버의 주소로 넘겨주어 받지 않았습니다. (%1)").arg(errorText));
    if (status != 0 && (status < 200 || status > 299))
        throw MaruError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason));
    // The network layer stops a compressed reply that unpacks to far more than it came as
    // (a few kilobytes may hold gigabytes), sometimes before the limit above is reached here.
    if (error != QNetworkReply::NoError && compressed && errorText.startsWith(QLatin1String("Decompression failed")))
        throw MaruError(QStringLiteral("서버의 응답이 너무 크거나 손상되어 풀 수 없습니다. (%1까지 받을 수 있습니다)")
                            .arg(sizeText(m_maxBodySize)));
    if (error != QNetworkReply::NoError)
        throw MaruError(errorText);
}

namespace {

// What the user is told when a form went out whole and no reply came back: the server may
// have taken it. The callers keep what was sent as a draft before they post.
QString lostReplyMessage(const QString &cause)
{
    return QStringLiteral("서버의 응답을 받지 못했습니다. 보낸 내용이 서버에 저장되었을 수도 있습니다.\n"
                          "지금 쓴 내용은 그대로 있고 이 컴퓨터에도 임시로 보관되어 있습니다. 잠시 후 다시 저장해 "
                          "주세요. 서버가 다시 접속하라고 하면 창을 닫고 강의실에서 다시 열어 주세요.\n(%1)")
        .arg(cause);
}

QByteArray requestHead(const QUrl &url, const QByteArray &contentType, qint64 length)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return "POST " + target + " HTTP/1.1\r\n"
        + "Host: " + host + "\r\n"
        + "Content-Type: " + contentType + "\r\n"
        + "Content-Length: " + QByteArray::number(length) + "\r\n"
        + "Connection: close\r\n"
        + "Accept-Encoding: identity\r\n"
        + "User-Agent: Mozilla/5.0\r\n"
        + "\r\n";
}

} // namespace

void HttpTransfer::raise(Ending ending, bool formSent) const
{
    QString message;
    switch (ending) {
    case Ending::Stalled:
        message = QStringLiteral("서버가 응답하지 않습니다. (%1초 동안 전송이 멈췄습니다)").arg(m_stallTimeoutMs / 1000.0);
        break;
    case Ending::Overdue:
        message = QStringLiteral("서버와의 통신이 너무 오래 걸려 중단했습니다. (%1초)").arg(m_deadlineMs / 1000.0);
        break;
    case Ending::Cancelled:
        message = QStringLiteral("통신을 취소했습니다.");
        break;
    case Ending::TooLarge:
        message = QStringLiteral("서버의 응답이 너무 큽니다. (%1까지 받을 수 있습니다)").arg(sizeText(m_maxBodySize));
        break;
    case Ending::SinkFailed:
        message = QStringLiteral("받은 내용을 파일에 쓸 수 없습니다.");
        break;
    case Ending::None:
        break;
    }
    if (formSent && ending != Ending::TooLarge && ending != Ending::SinkFailed)
        throw MaruError(lostReplyMessage(message));
    throw MaruError(message);
}

QByteArray HttpTransfer::post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!target.isValid() || target.host().isEmpty() || (!tls && scheme != QLatin1String("http")))
        throw MaruError(QStringLiteral("서버 주소가 올바르지 않습니다. (%1)").arg(url));

    // A connection of its own, read by this transfer alone: the reply and the close that ends
    // it are taken in the order they came, so a reply never gets lost behind the close, and
    // nothing here ever sends the form a second time.
    std::unique_ptr<QTcpSocket> socket(tls ? new QSslSocket : new QTcpSocket);
    socket->setReadBufferSize(kReadBufferSize);
    const QByteArray request = requestHead(target, contentType, body.size()) + body;
    const qint64 headSize = request.size() - body.size();
    qint64 queued = 0;  // handed to the socket
    qint64 written = 0; // gone out of the socket
    bool sent = false;  // the whole request has gone out: the server may act on it
    bool socketFailed = false;
    QString socketError;
    QByteArray reply;
    bool tooLarge = false;
    HttpReplyReader reader([&](const char *data, qsizetype size) {
        if (tooLarge || reply.size() + size > m_maxBodySize) {
            tooLarge = true;
            return;
        }
        reply.append(data, size);
    });

    Waiting waiting(m_stallTimeoutMs, m_deadlineMs);
    m_ending = Ending::None;
    QTcpSocket *s = socket.get();
    m_abort = [s, &waiting] {
        s->abort();
        waiting.finish();
    };
    auto done = [&] {
        m_abort = nullptr;
        waiting.finish();
    };
    auto writeMore = [&] {
        while (queued < request.size() && s->bytesToWrite() < kReadBufferSize) {
            const qint64 n = s->write(request.constData() + queued, qMin<qint64>(64 * 1024, request.size() - queued));
            if (n <= 0)
                break;
            queued += n;
        }
    };
    auto readAvailable = [&] {
        while (!reader.complete() && !reader.failed() && s->bytesAvailable() > 0)
            reader.feed(s->read(kReadBufferSize));
        if (tooLarge && m_abort)
            end(Ending::TooLarge);
        else if ((reader.complete() || reader.failed()) && m_abort)
            done();
    };

    m_sending = true;
    emit workBegin(body.size());
    const auto begin = [&] {
        waiting.stall.start();
        writeMore();
    };
    if (tls)
        connect(static_cast<QSslSocket *>(s), &QSslSocket::encrypted, this, begin);
    else
        connect(s, &QAbstractSocket::connected, this, begin);
    connect(s, &QIODevice::bytesWritten, this, [&](qint64 n) {
        waiting.stall.start();
        written += n;
        emit work(qBound<qint64>(0, written - headSize, body.size()));
        if (written >= request.size() && !sent) {
            sent = true;
            m_sending = false;
            emit workEnd();
            emit waitingForReply();
        }
        writeMore();
    });
    connect(s, &QIODevice::readyRead, this, [&] {
        waiting.stall.start();
        readAvailable();
    });
    connect(s, &QAbstractSocket::disconnected, this, [&] {
        readAvailable();
        if (!m_abort)
            return;
        reader.closed();
        done();
    });
    connect(s, &QAbstractSocket::errorOccurred, this, [&](QAbstractSocket::SocketError error) {
        // The server's close is no failure in itself: what it sent before is read first, and
        // the reply decides.
        if (error == QAbstractSocket::RemoteHostClosedError || !m_abort)
            return;
        readAvailable();
        if (!m_abort)
            return;
        socketFailed = true;
        socketError = s->errorString();
        done();
    });
    connect(&waiting.stall, &QTimer::timeout, this, [this] { end(Ending::Stalled); });
    connect(&waiting.deadline, &QTimer::timeout, this, [this] { end(Ending::Overdue); });

    waiting.start();
    const quint16 port = quint16(target.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(s)->connectToHostEncrypted(target.host(), port);
    else
        s->connectToHost(target.host(), port);
    if (m_abort) {
        emit waitsForNetwork();
        waiting.exec(m_inputWindow);
    }
    waiting.finish();
    m_abort = nullptr;
    if (!sent) {
        m_sending = false;
        emit workEnd();
    }
    s->disconnect(this);
    s->abort();

    m_lastReplyHeaders = reader.headers();
    const Ending ending = std::exchange(m_ending, Ending::None);
    if (ending != Ending::None)
        raise(ending, sent);
    if (tooLarge)
        raise(Ending::TooLarge, sent);
    if (reader.complete()) {
        const int status = reader.status();
        const QString reason = QString::fromLatin1(reader.reason());
        if (status >= 300 && status <= 399)
            throw MaruError(QStringLiteral("서버가 요청을 다른 주소로 넘겼습니다. 넘겨진 주소로는 보내지 않았습니다. (HTTP/1.1 %1 %2)")
                                .arg(status)
                                .arg(reason));
        if (status < 200 || status > 299)
            throw MaruError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason));
        const QByteArray encoding = reader.header("Content-Encoding").trimmed();
        if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
            throw MaruError(lostReplyMessage(QStringLiteral("서버의 응답을 읽을 수 없습니다. (%1)").arg(QString::fromLatin1(encoding))));
        return reply;
    }
    if (!sent) {
        // Nothing the server could act on went out: the form was not taken.
        if (socketFailed && written == 0)
            throw MaruError(socketError);
        throw MaruError(QStringLiteral("서버에 보내는 도중 연결이 끊어졌습니다. 보낸 내용은 저장되지 않았습니다. 다시 "
                                       "저장해 주세요.%1")
                            .arg(socketFailed ? QStringLiteral(" (%1)").arg(socketError) : QString()));
    }
    QString cause = socketError;
    if (reader.failed() && reader.error().startsWith("the connection closed"))
        cause = reader.headComplete() ? QStringLiteral("응답을 받는 도중 연결이 끊어졌습니다.")
                                      : QStringLiteral("응답이 오기 전에 서버가 연결을 끊었습니다.");
    else if (reader.failed())
        cause = QStringLiteral("서버의 응답을 읽을 수 없습니다.");
    throw MaruError(lostReplyMessage(cause));
}
