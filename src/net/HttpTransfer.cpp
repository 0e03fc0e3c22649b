#include "net/HttpTransfer.h"

#include "platform/MaruError.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <limits>

namespace {

int g_defaultStallTimeoutMs = HttpTransfer::kDefaultStallTimeoutMs;
int g_defaultDeadlineMs = HttpTransfer::kDefaultDeadlineMs;

// The body of a post as the network layer reads it: once. The layer resends a request by
// itself when its connection closes before the reply, even a post whose first copy the server
// may already have taken; it rewinds the body for that. Refusing the rewind turns the resend
// into an error of this transfer.
class OneShotBody : public QIODevice {
public:
    OneShotBody(const QByteArray &data, QObject *parent)
        : QIODevice(parent)
        , m_data(data)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 pos) override
    {
        if (m_read && pos != this->pos())
            return false;
        return QIODevice::seek(pos);
    }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - at);
        if (n <= 0)
            return at >= m_data.size() ? -1 : 0;
        memcpy(data, m_data.constData() + at, size_t(n));
        m_read = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    bool m_read = false;
};

// Ignores user input for every window but the open one while it exists. A modal window shown
// meanwhile (a box of another action, in a loop of its own) keeps its input: it could not be
// closed otherwise.
class InputGate : public QObject {
public:
    explicit InputGate(QWidget *open)
        : m_open(open)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!isUserInput(event->type()))
            return false;
        return !(opens(m_open, receiver) || opens(QApplication::activeModalWidget(), receiver));
    }

private:
    static bool opens(QWidget *open, QObject *receiver)
    {
        if (!open)
            return false;
        if (auto *widget = qobject_cast<QWidget *>(receiver))
            return widget->window() == open;
        if (auto *window = qobject_cast<QWindow *>(receiver))
            return window == open->windowHandle();
        return false;
    }

    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> m_open;
};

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
    return run(reply, -1);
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
}

QByteArray HttpTransfer::post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A connection of its own that ends with the reply: no kept-alive connection that the
    // server may close just as the form goes out.
    request.setRawHeader("Connection", "close");
    auto *device = new OneShotBody(body, nullptr);
    QNetworkReply *reply = m_manager->post(request, device);
    device->setParent(reply);
    return run(reply, body.size());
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
    if (!m_running || m_running->isFinished() || m_ending != Ending::None)
        return;
    m_ending = why;
    m_running->abort();
}

QByteArray HttpTransfer::run(QNetworkReply *reply, qint64 uploadSize)
{
    const bool isPost = uploadSize >= 0;
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(m_stallTimeoutMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(m_deadlineMs);
    m_running = reply;
    m_ending = Ending::None;
    enum class Phase { Sending, Receiving, Done } phase = isPost ? Phase::Sending : Phase::Receiving;
    bool phaseBegun = false;
    QByteArray body;

    auto beginPhase = [&](qint64 total) {
        if (!phaseBegun) {
            phaseBegun = true;
            emit workBegin(total);
        }
    };
    auto endPhase = [&] {
        if (phaseBegun) {
            emit workEnd();
            phaseBegun = false;
        }
    };

    if (phase == Phase::Sending)
        beginPhase(uploadSize);

    connect(reply, &QNetworkReply::uploadProgress, this, [&](qint64 sent, qint64) {
        stall.start();
        if (phase != Phase::Sending)
            return;
        emit work(sent);
        if (sent >= uploadSize) {
            endPhase();
            phase = Phase::Receiving;
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
        stall.start();
        if (phase == Phase::Sending) {
            endPhase();
            phase = Phase::Receiving;
        }
        if (phase != Phase::Receiving)
            return;
        // An upload's progress window is gone once the form has been sent: only plain
        // downloads show the receiving phase.
        if (!isPost) {
            beginPhase(total > 0 ? total : 0);
            emit work(received);
        }
        if (received > m_maxBodySize)
            end(Ending::TooLarge);
    });
    auto takeBody = [&] {
        body += reply->readAll();
        if (body.size() > m_maxBodySize)
            end(Ending::TooLarge);
    };
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        stall.start();
        takeBody();
    });
    // The clocks stop with the reply, also when the loop that waits for it is not the one
    // running (a nested loop of a modal window may hold it up for a while).
    connect(reply, &QNetworkReply::finished, &loop, [&] {
        stall.stop();
        deadline.stop();
        loop.quit();
    });
    connect(&stall, &QTimer::timeout, this, [this] { end(Ending::Stalled); });
    connect(&deadline, &QTimer::timeout, this, [this] { end(Ending::Overdue); });

    stall.start();
    deadline.start();
    // A prefetched reply may hold part of the body already, or all of it.
    if (reply->bytesAvailable() > 0)
        takeBody();
    if (!reply->isFinished()) {
        InputGate gate(m_inputWindow);
        loop.exec();
    }
    stall.stop();
    deadline.stop();
    if (reply->isOpen())
        body += reply->readAll();
    // A reply that came whole before it was read (a prefetched one) is held to the limit too.
    if (m_ending == Ending::None && body.size() > m_maxBodySize)
        m_ending = Ending::TooLarge;
    if (phaseBegun)
        endPhase();
    phase = Phase::Done;

    m_lastReplyHeaders = reply->rawHeaderPairs();
    const Ending ending = m_ending;
    m_running = nullptr;
    m_ending = Ending::None;
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    reply->disconnect(this);
    reply->deleteLater();

    switch (ending) {
    case Ending::Stalled:
        throw MaruError(QStringLiteral("서버가 응답하지 않습니다. (%1초 동안 전송이 멈췄습니다)")
                            .arg(m_stallTimeoutMs / 1000.0));
    case Ending::Overdue:
        throw MaruError(QStringLiteral("서버와의 통신이 너무 오래 걸려 중단했습니다. (%1초)").arg(m_deadlineMs / 1000.0));
    case Ending::Cancelled:
        throw MaruError(QStringLiteral("통신을 취소했습니다."));
    case Ending::TooLarge:
        throw MaruError(QStringLiteral("서버의 응답이 너무 큽니다."));
    case Ending::None:
        break;
    }
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        throw MaruError(QStringLiteral("서버가 다른 서버의 주소로 넘겨주어 받지 않았습니다. (%1)").arg(errorText));
    if (isPost && status >= 300 && status <= 399)
        throw MaruError(QStringLiteral("서버가 요청을 다른 주소로 넘겼습니다. 넘겨진 주소로는 보내지 않았습니다. (HTTP/1.1 %1 %2)")
                            .arg(status)
                            .arg(reason));
    if (status != 0 && (status < 200 || status > 299))
        throw MaruError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason));
    if (error == QNetworkReply::NoError)
        return body;
    if (isPost && (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError)) {
        // A refused resend reports the rewind, not the dropped connection behind it.
        const QString cause = error == QNetworkReply::ContentReSendError ? QStringLiteral("Connection closed") : errorText;
        throw MaruError(QStringLiteral("서버의 응답을 받기 전에 연결이 끊어졌습니다. (%1)").arg(cause));
    }
    throw MaruError(errorText);
}
