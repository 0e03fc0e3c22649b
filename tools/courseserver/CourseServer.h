#pragma once

#include "CourseStore.h"

#include <QString>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The stand-in course server: serves saved answers, corrections and a discussion page at
// the addresses the launch files name, and takes the uploads S002 and T002 at /clientif.
// Listens on 127.0.0.1 unless told otherwise; request text only ever reaches the database as
// bound parameters.
//
// It holds under load and abuse: a request may take only so long and so many bytes to
// arrive (a chunked or compressed request body is refused outright: the program never sends
// one), a packet too large is refused before it is parsed, and enough workers serve
// connections that a few slow clients cannot keep the others waiting.
class CourseServer {
public:
    static constexpr size_t kMaxRequestBytes = 32 * 1024 * 1024;

    struct Limits {
        size_t maxRequestBytes = kMaxRequestBytes; // the body of one request
        size_t maxPacketBytes = 16 * 1024 * 1024;  // the packet ("file") of an upload
        int requestSeconds = 20; // to receive one request, head and body, once it has begun
        int idleSeconds = 5;     // a kept-alive connection waits this long for its next request
        int workers = 64;        // connections served at the same time
    };

    explicit CourseServer(CourseStore &store) : CourseServer(store, Limits()) {}
    CourseServer(CourseStore &store, const Limits &limits);
    ~CourseServer();

    // Binds and serves on a thread of its own; port 0 picks a free port. Returns the port.
    int start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    // Binds without serving yet; returns the port (-1 when binding failed or the port lies
    // outside 0 to 65535).
    int bind(const QString &host, int port);
    // Writes a line for each request answered, "GET /answers/20260001.xml 200", to out.
    void logRequests(std::FILE *out);
    // Serves on the calling thread until stop() (for the command-line program).
    void serve();
    void stop();
    int port() const { return m_port; }
    QString baseUrl() const;

    // For the end-to-end tests: how /clientif misbehaves.
    enum class Fault { None, Http500, Refuse, Stall };
    void setFault(Fault f) { m_fault = f; }
    // For the end-to-end tests: every request is answered this much later (a slow server).
    void setReplyDelay(int ms) { m_replyDelayMs = ms; }

    static QString answerPath(const QString &number) { return QStringLiteral("/answers/%1.xml").arg(number); }
    static QString correctionPath(const QString &number) { return QStringLiteral("/corrections/%1.xml").arg(number); }
    static QString discussionPath(const QString &topic) { return QStringLiteral("/discussion/%1").arg(topic); }

private:
    void routes();
    void clientIf(const httplib::Request &req, httplib::Response &res);

    CourseStore &m_store;
    Limits m_limits;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<int> m_replyDelayMs{0};
};
