#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// One HTTP transfer, synchronous for the caller: a local event loop runs while it is under
// way, so the window repaints and the work events can move a progress bar. Meanwhile the
// user's input for other windows than the transfer's input window (its progress window, with
// the cancel button) starts nothing: pointer input is ignored, typing is held and delivered
// when the transfer is over (TransferInput.h).
//
// Work events follow the phases of the transfer: workBegin(total) when a phase starts (the
// form body while an upload sends; the announced length, or 0 when it is not known, while a
// download is received), work(count) as it goes, workEnd() when the phase is over. Once an
// upload has been sent, waitingForReply() says that the server has it and the reply is
// awaited.
//
// Memory stays bounded whatever the server sends: replies are read in small pieces as they
// arrive, never buffered beyond that by the network layer, and a body is refused as soon as it
// passes its limit (setMaxBodySize); getTo() hands the body on as it arrives.
//
// Failures raise MaruError with a message for the user, carrying the transport's text where
// it has one: refused connection, unknown host, an HTTP status outside 2xx, a broken or lost
// reply, a redirect that is not followed, no progress for the stall time, the overall
// deadline passed, cancelled by the user.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultStallTimeoutMs = 60 * 1000;
    static constexpr int kDefaultDeadlineMs = 5 * 60 * 1000;
    // The most a reply body may hold unless the caller says otherwise.
    static constexpr qint64 kDefaultMaxBodySize = 16 * 1024 * 1024;
    // The most the network layer holds of a reply before it is read.
    static constexpr qint64 kReadBufferSize = 256 * 1024;

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Follows redirects within the address's own origin (scheme, host and port) only.
    QByteArray get(const QString &url);
    // The same, handing the body to sink piece by piece as it arrives; a sink that returns
    // false (it could not keep the piece) ends the transfer.
    using Sink = std::function<bool(const char *data, qint64 size)>;
    void getTo(const QString &url, const Sink &sink);
    // Sends the GET of url at once; the get() of the same url that follows takes its reply
    // and waits only for what has not come yet (its progress, clocks and limits run from
    // there, as for any get). A get() of another url drops it.
    void prefetch(const QString &url);
    // Sent at most once, on a connection of its own that ends with the reply; never resent
    // (the server may have acted on the first copy) and never redirected (a 3xx reply is an
    // error). The reply is read whole also when the server closes the connection right after
    // it. When the form went out whole and no reply came, the error says that it may have
    // reached the server.
    QByteArray post(const QString &url, const QByteArray &body, const QByteArray &contentType);

    // A transfer that makes no progress for this long is aborted.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    int stallTimeout() const { return m_stallTimeoutMs; }
    // A transfer still running this long after it began is aborted, progress or not.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }
    // The most a reply body may hold; a larger one is refused as soon as it passes the limit.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const { return m_maxBodySize; }
    // The window whose input still goes through while the transfer runs.
    void setInputWindow(QWidget *window);

    // Defaults of every new transfer (tests lower them).
    static void setDefaultStallTimeout(int ms);
    static int defaultStallTimeout();
    static void setDefaultDeadline(int ms);
    static int defaultDeadline();

    // Progress bars count in int: a larger total is shown in units of scale bytes.
    static qint64 progressScale(qint64 total);

    // Whether the phase under way sends (the form of a post) rather than receives.
    bool sending() const { return m_sending; }

    // A header of the last reply as the server sent it (empty when it had none), e.g. whether
    // a body came with a Content-Length or only ended with the connection.
    QByteArray lastReplyHeader(const QByteArray &name) const;
public slots:
    // Ends the running transfer; it raises "통신을 취소했습니다.". Nothing when none runs.
    void cancel();

signals:
    void workBegin(qint64 total);
    void work(qint64 count);
    void workEnd();
    void waitingForReply();
    // The transfer has to wait for the network (not sent yet, or not all of the reply here):
    // emitted once, before it waits. A reply that had arrived whole before it was asked for
    // is taken without waiting.
    void waitsForNetwork();

private:
    enum class Ending { None, Stalled, Overdue, Cancelled, TooLarge, SinkFailed };
    void run(QNetworkReply *reply, const Sink &sink);
    void end(Ending why);
    [[noreturn]] void raise(Ending ending, bool formSent) const;

    QNetworkAccessManager *m_manager;
    int m_stallTimeoutMs;
    int m_deadlineMs;
    qint64 m_maxBodySize = kDefaultMaxBodySize;
    QPointer<QNetworkReply> m_prefetched;
    QString m_prefetchedUrl;
    QPointer<QWidget> m_inputWindow;
    // Aborts the transfer under way; empty when none runs or it has come to its end.
    std::function<void()> m_abort;
    Ending m_ending = Ending::None;
    bool m_sending = false;
    QList<QPair<QByteArray, QByteArray>> m_lastReplyHeaders;
};
