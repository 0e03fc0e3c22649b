#pragma once

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <thread>

// A bare TCP server on 127.0.0.1 and a free port, for the faults an HTTP library will not
// make: a connection dropped after the request has arrived. Connections are served one after
// the other on the server's own thread; each request is read up to the end of its body and
// counted before the handler decides what the client gets.
class RawServer {
public:
    enum class Ending { Close, Reset };
    // index: 0 for the first request the server has read, 1 for the next, …
    using Handler = std::function<Ending(int fd, int index, const std::string &request)>;

    explicit RawServer(Handler handler)
        : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromUtf8(path));
    }

    static void send(int fd, const std::string &bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    int port = 0;
    std::atomic<int> requests{0};

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            timeval timeout{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            std::string request;
            if (readRequest(fd, request)) {
                const int index = requests++;
                if (m_handler(fd, index, request) == Ending::Reset) {
                    linger l{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                }
            }
            ::close(fd);
        }
    }

    // Reads the head and as many body bytes as Content-Length announces.
    static bool readRequest(int fd, std::string &request)
    {
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                headEnd = request.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    std::string head = request.substr(0, headEnd);
                    for (char &c : head)
                        c = char(std::tolower(static_cast<unsigned char>(c)));
                    const size_t at = head.find("content-length:");
                    wanted = headEnd + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
                }
            }
            if (headEnd != std::string::npos && request.size() >= wanted)
                return true;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, size_t(n));
        }
    }

    Handler m_handler;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
