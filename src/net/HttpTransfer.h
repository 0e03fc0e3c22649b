#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP transfer, synchronous for the caller: a local event loop runs while it is under
// way, so the window repaints and the work events can move a progress bar.
//
// Work events follow the phases of the transfer: workBegin(total) when a phase starts (the
// form body while an upload sends; the announced length, or 0, while a reply is received),
// work(count) as it goes, workEnd() when the phase is over. An upload's sending phase ends
// before the reply comes.
//
// Failures (refused connection, unknown host, an HTTP status outside 2xx, a broken reply, a
// transfer that makes no progress for stallTimeoutMs) raise MaruError with the transport's
// message.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    QByteArray get(const QString &url);
    QByteArray post(const QString &url, const QByteArray &body, const QByteArray &contentType);

    // A transfer that makes no progress for this long is aborted (default 60 s).
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    int stallTimeout() const { return m_stallTimeoutMs; }
    // The most a reply body may hold; a larger one is refused (protects the memory of the PC).
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }

    // Default stall time-out of every new transfer (60 s; tests lower it).
    static void setDefaultStallTimeout(int ms);
    static int defaultStallTimeout();

    // Progress bars count in int: a larger total is shown in units of scale bytes.
    static qint64 progressScale(qint64 total);

    // A header of the last reply as the server sent it (empty when it had none), e.g. whether
    // a body came with a Content-Length or only ended with the connection.
    QByteArray lastReplyHeader(const QByteArray &name) const;

signals:
    void workBegin(qint64 total);
    void work(qint64 count);
    void workEnd();

private:
    QByteArray run(QNetworkReply *reply, qint64 uploadSize);

    QNetworkAccessManager *m_manager;
    int m_stallTimeoutMs;
    qint64 m_maxBodySize = 512ll * 1024 * 1024;
    QList<QPair<QByteArray, QByteArray>> m_lastReplyHeaders;
};
