/*
 * Serves HTTP/1.1 replies from one background thread on a loopback port picked by the system. The
 * constructor binds and starts the thread, and the destructor stops and joins it. Tests change
 * replies through the setters, which take the same mutex that answer() holds for a whole reply, so
 * a reply never mixes old and new settings. Each connection carries one request and is closed
 * after its reply. answer() takes only the path from the request line and hands it to reply() or
 * program(), and send() writes raw bytes, so a reply's framing can be broken on purpose.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

// The server side of an update on 127.0.0.1: "/version" (the version text), "/maruclass"
// (the program file), "/maruclass.sig" (its signature) and "/maruclass.sha256" (its digest),
// each counted. Written on plain sockets so that a test can send a transfer exactly as it
// breaks in the field: without a length, chunked, compressed, cut off half-way.
class UpdateServer {
public:
    enum class Program {
        Whole,            // Content-Length and every byte
        CutWithLength,    // announces the whole length, sends half and hangs up
        CutWithoutLength, // no length, no chunks: half the file, then the connection ends
        ChunkedWhole,     // chunked, complete with its closing chunk
        ChunkedCut,       // chunked, half the file, then hangs up without the closing chunk
        Gzip,             // Content-Encoding gzip with the compressed length, complete
        ErrorStatus,      // 500 with an error page
    };

    // The address is zero-initialised, so its port is 0 and the system picks a free one, which
    // getsockname then reads back. Any failed step throws.
    UpdateServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        // The thread starts last, after m_port is known, so url() is right from the first request.
        m_thread = std::thread([this] { serve(); });
    }
    ~UpdateServer()
    {
        // The server thread polls with a 20 ms timeout, so it sees m_stop soon. Joining before
        // closing the listener keeps the thread from polling a closed descriptor.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    // status lets a test answer the version request with 404 or 500 while keeping the text.
    void setVersion(const QByteArray &text, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_version = text;
        m_versionStatus = status;
    }
    void setProgram(const QByteArray &bytes, Program how = Program::Whole)
    {
        std::lock_guard lock(m_mutex);
        m_program = bytes;
        m_programMode = how;
    }
    void setSignature(std::optional<QByteArray> bytes)
    {
        std::lock_guard lock(m_mutex);
        m_signature = std::move(bytes);
    }
    // The digest file as served (e.g. digestOf(program)); none answers 404.
    void setDigest(std::optional<QByteArray> text)
    {
        std::lock_guard lock(m_mutex);
        m_digest = std::move(text);
    }
    // A digest file as sha256sum writes it.
    static QByteArray digestOf(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  maruclass\n";
    }

    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromUtf8(path)); }

    // Atomic because the server thread increments them while the test thread reads them. They are
    // never reset within a test, so tests compare against zero or against a count taken earlier.
    std::atomic<int> versionRequests{0};
    std::atomic<int> programRequests{0};
    std::atomic<int> signatureRequests{0};
    std::atomic<int> digestRequests{0};

private:
    void serve()
    {
        // Clients are served one at a time. The short poll timeout only exists so the loop can
        // check m_stop.
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            answer(client);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    // Reads one request head and sends the reply; every reply ends its connection.
    void answer(int client)
    {
        std::string head;
        char buffer[4096];
        // Reads until the blank line ending the head or 64 KiB. If 5 seconds pass without data, or
        // the peer closes, the connection is dropped with no reply.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, size_t(n));
        }
        // For "GET /version HTTP/1.1" the path starts after the first space and ends at the next,
        // giving "/version". A query string stays part of the path and gets 404.
        const size_t pathStart = head.find(' ') + 1;
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);

        // Held through the whole reply, so a setter called meanwhile waits until the reply is
        // sent.
        std::lock_guard lock(m_mutex);
        if (path == "/version") {
            ++versionRequests;
            reply(client, m_versionStatus, m_version);
        } else if (path == "/maruclass") {
            ++programRequests;
            program(client);
        } else if (path == "/maruclass.sig") {
            ++signatureRequests;
            if (m_signature)
                reply(client, 200, *m_signature);
            else
                reply(client, 404, "<html>Not Found</html>");
        } else if (path == "/maruclass.sha256") {
            ++digestRequests;
            if (m_digest)
                reply(client, 200, *m_digest);
            else
                reply(client, 404, "<html>Not Found</html>");
        } else {
            reply(client, 404, "<html>Not Found</html>");
        }
    }

    void program(int client)
    {
        const QByteArray &bytes = m_program;
        // Integer halving: a 2001-byte program sends its first 1000 bytes.
        const QByteArray half = bytes.left(bytes.size() / 2);
        switch (m_programMode) {
        case Program::Whole:
            reply(client, 200, bytes);
            return;
        case Program::ErrorStatus:
            reply(client, 500, "<html>Internal Server Error</html>");
            return;
        case Program::CutWithLength:
            // The full size is announced but only half is sent, and the connection is closed by
            // serve() after return.
            send(client, head(200) + "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + half);
            return;
        case Program::CutWithoutLength:
            // Only the blank line ends the head. Without a length, the close is the only end of
            // the body a client sees.
            send(client, head(200) + "\r\n" + half);
            return;
        case Program::ChunkedWhole:
        case Program::ChunkedCut: {
            QByteArray out = head(200) + "Transfer-Encoding: chunked\r\n\r\n";
            const QByteArray body = m_programMode == Program::ChunkedWhole ? bytes : half;
            // Chunks of 1000 bytes, each prefixed by its size in hex ("3e8" for 1000). The last
            // chunk may be shorter.
            for (qsizetype at = 0; at < body.size(); at += 1000) {
                const QByteArray chunk = body.mid(at, 1000);
                out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            // Only the complete variant sends the zero-length closing chunk. ChunkedCut simply
            // ends.
            if (m_programMode == Program::ChunkedWhole)
                out += "0\r\n\r\n";
            send(client, out);
            return;
        }
        case Program::Gzip: {
            const QByteArray packed = gzip(bytes);
            // Content-Length counts the compressed bytes, not the program's own size.
            send(client, head(200) + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(packed.size())
                             + "\r\n\r\n" + packed);
            return;
        }
        }
    }

    static QByteArray head(int status)
    {
        // Every status other than 200 gets the reason "Error". Callers append the length or
        // framing and the blank line.
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
            + "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    }
    static void reply(int client, int status, const QByteArray &body)
    {
        send(client, head(status) + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    static void send(int client, const QByteArray &bytes)
    {
        // Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE, and any error stops sending.
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(client, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += n;
        }
    }
    static QByteArray gzip(const QByteArray &bytes)
    {
        z_stream z{};
        deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); // 16: gzip wrapper
        // The buffer is deflateBound plus a margin for the gzip header and trailer, so the single
        // Z_FINISH call below completes.
        QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size())) + 32), '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        // Shrinks the buffer to the bytes deflate actually wrote.
        out.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        return out;
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_version;
    int m_versionStatus = 200;
    QByteArray m_program;
    Program m_programMode = Program::Whole;
    std::optional<QByteArray> m_signature;
    std::optional<QByteArray> m_digest;
};
