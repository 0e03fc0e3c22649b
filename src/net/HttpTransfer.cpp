#include "HttpTransfer.h"

#include "MaruError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <limits>

namespace {
int g_defaultStallTimeoutMs = 60000;
}

void HttpTransfer::setDefaultStallTimeout(int ms)
{
    g_defaultStallTimeoutMs = ms;
}

int HttpTransfer::defaultStallTimeout()
{
    return g_defaultStallTimeoutMs;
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

QByteArray HttpTransfer::get(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    return run(m_manager->get(request), -1);
}

QByteArray HttpTransfer::post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return run(m_manager->post(request, body), body.size());
}

QByteArray HttpTransfer::run(QNetworkReply *reply, qint64 uploadSize)
{
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(m_stallTimeoutMs);
    bool stalled = false;
    bool tooLarge = false;
    enum class Phase { Sending, Receiving, Done } phase = uploadSize >= 0 ? Phase::Sending : Phase::Receiving;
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
        if (uploadSize < 0) {
            beginPhase(total > 0 ? total : 0);
            emit work(received);
        }
        if (received > m_maxBodySize) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        stall.start();
        body += reply->readAll();
        if (body.size() > m_maxBodySize) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&stall, &QTimer::timeout, this, [&] {
        stalled = true;
        reply->abort();
    });

    stall.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    stall.stop();
    if (reply->isOpen())
        body += reply->readAll();
    if (phaseBegun)
        endPhase();
    phase = Phase::Done;

    m_lastReplyHeaders = reply->rawHeaderPairs();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    reply->disconnect(this);
    reply->deleteLater();

    if (stalled)
        throw MaruError(QStringLiteral("서버가 응답하지 않습니다. (%1초 동안 전송이 멈췄습니다)")
                            .arg(m_stallTimeoutMs / 1000.0));
    if (tooLarge)
        throw MaruError(QStringLiteral("서버의 응답이 너무 큽니다."));
    if (status != 0 && (status < 200 || status > 299))
        throw MaruError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason));
    if (error != QNetworkReply::NoError)
        throw MaruError(errorText);
    return body;
}
