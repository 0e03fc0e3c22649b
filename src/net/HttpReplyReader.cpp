/*
 * Parses an HTTP/1.x reply incrementally as a state machine. feed gathers the head in m_pending
 * until a blank line, then takeHead reads the status and headers and picks how the body ends. The
 * loop in feed then passes body bytes to the sink, with takeLine collecting the chunk framing
 * lines. A 1xx head sends the reader back to waiting for another head. fail switches to Failed,
 * after which feed ignores input, and closed settles a body that runs to the close.
 */
#include "net/HttpReplyReader.h"

#include <QByteArrayView>

namespace {

// A line of the chunk framing (size line, trailer line) longer than this is no reply.
constexpr qsizetype kMaxLineBytes = 4096;

bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

HttpReplyReader::HttpReplyReader(BodySink sink)
    : m_sink(std::move(sink))
{
}

QByteArray HttpReplyReader::header(const QByteArray &name) const
{
    // The first header of that name, compared without case; an empty array when there is none.
    for (const auto &[key, value] : m_headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

void HttpReplyReader::fail(const char *why)
{
    m_state = State::Failed;
    m_error = why;
    m_pending.clear();
}

void HttpReplyReader::body(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    m_bodyBytes += size;
    m_sink(data, size);
}

bool HttpReplyReader::takeLine(const char *&data, qsizetype &size, QByteArray &line)
{
    const auto *end = static_cast<const char *>(memchr(data, '\n', size_t(size)));
    // n counts the bytes up to and including the LF, or all of them when there is none; for
    // "1a\r\n" n is 4 and the line comes out as "1a".
    const qsizetype n = end ? qsizetype(end - data) + 1 : size;
    // The limit counts what is already pending, so a line split over many pieces is held to it
    // too.
    if (m_pending.size() + n > kMaxLineBytes) {
        fail("a line of the reply is too long");
        return false;
    }
    m_pending.append(data, n);
    data += n;
    size -= n;
    // Without an LF the whole piece has gone into m_pending, so the caller's loop sees size 0 and
    // waits for the next feed.
    if (!end)
        return false;
    m_pending.chop(1);
    if (m_pending.endsWith('\r'))
        m_pending.chop(1);
    line = std::exchange(m_pending, QByteArray());
    return true;
}

void HttpReplyReader::feed(const char *data, qsizetype size)
{
    if (m_state == State::Head) {
        // The end of the head may straddle two pieces: look again from a little before.
        const qsizetype from = qMax<qsizetype>(0, m_pending.size() - 3);
        m_pending.append(data, size);
        qsizetype at = from;
        for (;;) {
            const qsizetype crlf = m_pending.indexOf("\r\n\r\n", at);
            const qsizetype lf = m_pending.indexOf("\n\n", at);
            qsizetype end = -1, bodyStart = -1;
            // Whichever blank-line form comes first ends the head; bodyStart skips its 4 or 2
            // bytes.
            if (crlf >= 0 && (lf < 0 || crlf <= lf)) {
                end = crlf;
                bodyStart = crlf + 4;
            } else if (lf >= 0) {
                end = lf;
                bodyStart = lf + 2;
            }
            if (end < 0) {
                if (m_pending.size() > kMaxHeadBytes)
                    fail("the head of the reply is too long");
                return;
            }
            if (end > kMaxHeadBytes) {
                fail("the head of the reply is too long");
                return;
            }
            const QByteArray head = m_pending.left(end);
            QByteArray rest = m_pending.mid(bodyStart);
            m_pending.clear();
            if (!takeHead(head))
                return;
            // takeHead leaves the state at Head only for an interim reply; the bytes after it are
            // searched from their start as a new head.
            if (m_state == State::Head) {
                // An interim reply: the real one follows.
                m_pending = std::move(rest);
                at = 0;
                continue;
            }
            if (!rest.isEmpty())
                feed(rest.constData(), rest.size());
            return;
        }
    }

    while (size > 0) {
        switch (m_state) {
        case State::Fixed:
        case State::ChunkData: {
            // Takes what is left of the body or chunk: with 10 left and 4 bytes given, 4 go to the
            // sink and 6 stay.
            const qsizetype n = qsizetype(qMin<qint64>(size, m_left));
            body(data, n);
            data += n;
            size -= n;
            m_left -= n;
            if (m_left == 0)
                m_state = m_state == State::Fixed ? State::Done : State::ChunkDataEnd;
            break;
        }
        case State::UntilClose:
            body(data, size);
            return;
        case State::ChunkSize: {
            QByteArray line;
            if (!takeLine(data, size, line))
                break;
            QByteArray hex = line;
            if (const qsizetype semi = hex.indexOf(';'); semi >= 0)
                hex.truncate(semi);
            hex = hex.trimmed();
            // At most 15 hex digits fit a qint64, so the value cannot overflow; chunk extensions
            // after ';' are cut first.
            bool ok = !hex.isEmpty() && hex.size() <= 15;
            const qint64 chunk = ok ? hex.toLongLong(&ok, 16) : 0;
            if (!ok || chunk < 0) {
                fail("a chunk size of the reply cannot be read");
                return;
            }
            m_left = chunk;
            m_state = chunk == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkDataEnd: {
            QByteArray line;
            if (!takeLine(data, size, line))
                break;
            // The CR LF after a chunk's data must be all that comes before the next size line.
            if (!line.isEmpty()) {
                fail("a chunk of the reply is longer than announced");
                return;
            }
            m_state = State::ChunkSize;
            break;
        }
        case State::Trailer: {
            QByteArray line;
            if (!takeLine(data, size, line))
                break;
            if (line.isEmpty())
                m_state = State::Done;
            break;
        }
        case State::Head:
        case State::Done:
        case State::Failed:
            return;
        }
    }
}

bool HttpReplyReader::takeHead(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // For "HTTP/1.1 200 OK" the space is at 8, the code at 9 to 11, and the reason starts after
    // the space at 12.
    const QByteArray &statusLine = lines.value(0);
    // "HTTP/1.1 200 OK"
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' '
        || !isDigits(QByteArrayView(statusLine).sliced(9, 3)) || (statusLine.size() > 12 && statusLine[12] != ' ')) {
        fail("the reply is not an HTTP reply");
        return false;
    }
    const int status = statusLine.mid(9, 3).toInt();
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // A leading space or tab continues the previous header; with no header before it, the line
        // must hold a colon like any other.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
            headers.last().second += ' ' + line.trimmed(); // a folded line continues the one before
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail("a header line of the reply cannot be read");
            return false;
        }
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A 1xx head's status and headers are not kept, and 101 is refused as a switch of protocol.
    if (status >= 100 && status <= 199) {
        if (status == 101) {
            fail("the server switched to another protocol");
            return false;
        }
        return true; // interim: the state stays Head
    }

    m_status = status;
    m_reason = statusLine.mid(13);
    m_headers = std::move(headers);

    if (status == 204 || status == 304) {
        m_state = State::Done;
        return true;
    }
    const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
    if (!coding.isEmpty()) {
        // Chunked when it is the last coding; otherwise the body runs to the close.
        m_state = coding.endsWith("chunked") ? State::ChunkSize : State::UntilClose;
        return true;
    }
    QByteArray length;
    for (const auto &[key, value] : m_headers) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // Each Content-Length must be digits only, at most 18 of them so toLongLong fits, and all
        // copies must agree: "5" twice passes, "5" and "6" fail.
        if (!isDigits(value) || value.size() > 18 || (!length.isNull() && value != length)) {
            fail("the length of the reply cannot be read");
            return false;
        }
        length = value;
    }
    if (length.isNull()) {
        m_state = State::UntilClose;
        return true;
    }
    m_length = length.toLongLong();
    m_left = m_length;
    m_state = m_length == 0 ? State::Done : State::Fixed;
    return true;
}

void HttpReplyReader::closed()
{
    // Only a body that runs to the close completes here; any other unfinished state fails, with a
    // message telling whether the head had arrived.
    if (m_state == State::UntilClose)
        m_state = State::Done;
    else if (m_state != State::Done && m_state != State::Failed)
        fail(m_state == State::Head ? "the connection closed before the reply" : "the connection closed in the middle of the reply");
}
