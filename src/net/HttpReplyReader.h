#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// Reads one HTTP/1.x reply as its bytes arrive, without a network: the status line and the
// header lines, then the body by its Content-Length, in chunks, or up to the close of the
// connection. Interim replies (1xx) are passed over. The body is handed on as it is decoded,
// never kept here; the head is held to a limit.
//
// feed() the bytes in the order they came; closed() when the connection has ended. A reply is
// complete when complete() says so; failed() with error() when the bytes can never make one.
class HttpReplyReader {
public:
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    // Called with each piece of the body as it is decoded.
    using BodySink = std::function<void(const char *data, qsizetype size)>;

    explicit HttpReplyReader(BodySink sink);

    // Takes bytes of the reply. Bytes after a complete reply are ignored.
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The connection has ended: a body that runs to the close is then complete; any other
    // reply not yet complete has been cut off.
    void closed();

    bool headComplete() const { return m_state > State::Head; }
    bool complete() const { return m_state == State::Done; }
    bool failed() const { return m_state == State::Failed; }
    const QByteArray &error() const { return m_error; }

    int status() const { return m_status; }
    const QByteArray &reason() const { return m_reason; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    QByteArray header(const QByteArray &name) const;
    // The body's length as announced (Content-Length), or -1.
    qint64 announcedLength() const { return m_length; }
    // Body bytes handed on so far.
    qint64 bodyBytes() const { return m_bodyBytes; }
    // Whether the body is read until the connection closes (no length, not chunked).
    bool bodyEndsWithClose() const { return m_state == State::UntilClose; }

private:
    enum class State { Head, Fixed, ChunkSize, ChunkData, ChunkDataEnd, Trailer, UntilClose, Done, Failed };

    bool takeHead(const QByteArray &head);
    void fail(const char *why);
    void body(const char *data, qsizetype size);
    // A line of the head or of the chunk framing, without its CR LF; false while incomplete.
    bool takeLine(const char *&data, qsizetype &size, QByteArray &line);

    BodySink m_sink;
    State m_state = State::Head;
    QByteArray m_pending; // head bytes, or a framing line, not yet complete
    QByteArray m_error;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_length = -1;
    qint64 m_left = 0; // bytes left of a fixed body or of the current chunk
    qint64 m_bodyBytes = 0;
};
