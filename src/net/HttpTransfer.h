#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// One HTTP transfer, synchronous for the caller: a local event loop runs while it is under
// way, so the window repaints and the work events can move a progress bar. User input meant
// for any window but the transfer's own input window (its progress window, with the cancel
// button) is ignored meanwhile: nothing can start a second action from inside the first.
//
// Work events follow the phases of the transfer: workBegin(total) when a phase starts (the
// form body while an upload sends; the announced length, or 0, while a reply is received),
// work(count) as it goes, workEnd() when the phase is over. An upload's sending phase ends
// before the reply comes.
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

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Follows redirects within the address's own origin (scheme, host and port) only.
    QByteArray get(const QString &url);
    // Sends the GET of url at once; the get() of the same url that follows takes its reply
    // and waits only for what has not come yet (its progress, clocks and limits run from
    // there, as for any get). A get() of another url drops it.
    void prefetch(const QString &url);
    // Sent at most once: never resent by the network layer when a connection drops before
    // the reply (the server may have acted on the first copy), and never redirected (a 3xx
    // reply is an error).
    QByteArray post(const QString &url, const QByteArray &body, const QByteArray &contentType);

    // A transfer that makes no progress for this long is aborted.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    int stallTimeout() const { return m_stallTimeoutMs; }
    // A transfer still running this long after it began is aborted, progress or not.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }
    // The most a reply body may hold; a larger one is refused (protects the memory of the PC).
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    // The window whose input still goes through while the transfer runs.
    void setInputWindow(QWidget *window);

    // Defaults of every new transfer (tests lower them).
    static void setDefaultStallTimeout(int ms);
    static int defaultStallTimeout();
    static void setDefaultDeadline(int ms);
    static int defaultDeadline();

    // Progress bars count in int: a larger total is shown in units of scale bytes.
    static qint64 progressScale(qint64 total);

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

private:
    enum class Ending { None, Stalled, Overdue, Cancelled, TooLarge };
    QByteArray run(QNetworkReply *reply, qint64 uploadSize);
    void end(Ending why);

    QNetworkAccessManager *m_manager;
    int m_stallTimeoutMs;
    int m_deadlineMs;
    qint64 m_maxBodySize = 512ll * 1024 * 1024;
    QPointer<QNetworkReply> m_prefetched;
    QString m_prefetchedUrl;
    QPointer<QWidget> m_inputWindow;
    QPointer<QNetworkReply> m_running;
    Ending m_ending = Ending::None;
    QList<QPair<QByteArray, QByteArray>> m_lastReplyHeaders;
};
