#include "CourseServer.h"

#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

#include <QRandomGenerator>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Numbers and topics in addresses: letters, digits, "-" and "_" only.
const char *kIdPattern = "([0-9A-Za-z_-]{1,32})";

QByteArray field(const httplib::Request &req, const char *name)
{
    if (!req.has_file(name))
        return {};
    QByteArray value = QByteArray::fromStdString(req.get_file_value(name).content);
    // The program's form carries one CR LF more before the closing boundary, so the last
    // part arrives with it.
    if (value.endsWith("\r\n"))
        value.chop(2);
    return value;
}

void reply(httplib::Response &res, const QString &text)
{
    res.set_content(Cp949::encode(text).toStdString(), "text/plain");
}

QByteArray newLectureKey()
{
    QByteArray key(12, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 3);
    return "LK" + key.toHex().toUpper();
}

QString packetProblem(const QByteArray &packet, std::initializer_list<const char *> required)
{
    try {
        const RecordSet set = DataPacket::read(packet);
        for (const char *name : required)
            if (set.fieldIndex(QString::fromLatin1(name)) < 0)
                return QStringLiteral("%1 항목이 없습니다.").arg(QString::fromLatin1(name));
        return QString();
    } catch (const MaruError &e) {
        return e.message();
    }
}

const char *kDiscussionPage = R"(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>토의사항</title>
<style>body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:18px;color:#601540}
li{margin:6px 0}</style></head>
<body><h1>토의사항</h1>
<ol>
<li>주인공이 여행에서 만난 사람들 가운데 가장 기억에 남는 사람은 누구인가요? 그 까닭은 무엇인가요?</li>
<li>"길들인다"는 말은 어떤 뜻일까요? 내 주변에서 예를 찾아 봅시다.</li>
<li>이 책을 읽고 달라진 내 생각을 한 문장으로 써 봅시다.</li>
</ol></body></html>)";

using Clock = std::chrono::steady_clock;

// The connection side of one worker: reads through a small buffer, and every read waits at
// most until the current request's deadline and takes from its byte budget. A client that
// sends slowly or too much fails its request instead of holding the worker.
class BoundedStream : public httplib::Stream {
public:
    // prefetched: bytes of the connection already read (the head of its request).
    BoundedStream(int sock, int writeSeconds, std::string prefetched = {})
        : m_sock(sock)
        , m_writeMs(writeSeconds * 1000)
        , m_buffer(std::move(prefetched))
        , m_end(m_buffer.size())
    {
    }
    // What was read from the connection but not yet taken (a request sent ahead).
    std::string takeBuffered()
    {
        std::string rest = m_buffer.substr(m_at, m_end - m_at);
        m_at = m_end = 0;
        return rest;
    }

    void beginRequest(Clock::time_point deadline, size_t budget)
    {
        m_deadline = deadline;
        m_budget = budget;
    }
    bool hasBuffered() const { return m_at < m_end; }

    bool is_readable() const override { return hasBuffered() || wait(POLLIN, remainingMs()); }
    bool is_writable() const override { return wait(POLLOUT, m_writeMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_budget == 0)
            return -1;
        size = std::min(size, m_budget);
        if (!hasBuffered()) {
            if (!wait(POLLIN, remainingMs()))
                return -1;
            m_buffer.resize(16384);
            const ssize_t n = ::recv(m_sock, m_buffer.data(), m_buffer.size(), 0);
            if (n <= 0)
                return n == 0 ? 0 : -1; // 0: the client closed its side
            m_at = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_at);
        std::memcpy(ptr, m_buffer.data() + m_at, n);
        m_at += n;
        m_budget -= n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!wait(POLLOUT, m_writeMs))
            return -1;
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(true, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    int remainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        return int(std::clamp<qint64>(left, 0, 60 * 60 * 1000));
    }
    bool wait(short events, int ms) const
    {
        pollfd p{m_sock, events, 0};
        int rc;
        do
            rc = ::poll(&p, 1, ms);
        while (rc < 0 && errno == EINTR);
        return rc > 0 && (p.revents & (events | POLLHUP));
    }
    void address(bool local, std::string &ip, int &port) const
    {
        sockaddr_storage a{};
        socklen_t size = sizeof a;
        const int rc = local ? ::getsockname(m_sock, reinterpret_cast<sockaddr *>(&a), &size)
                             : ::getpeername(m_sock, reinterpret_cast<sockaddr *>(&a), &size);
        char text[INET6_ADDRSTRLEN] = {};
        port = 0;
        if (rc != 0)
            return;
        if (a.ss_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(&a);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto *in = reinterpret_cast<const sockaddr_in6 *>(&a);
            ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
        ip = text;
    }

    int m_sock;
    int m_writeMs;
    Clock::time_point m_deadline = Clock::now();
    size_t m_budget = 0;
    std::string m_buffer;
    size_t m_at = 0;
    size_t m_end = 0;
};

// A request refused before its body was read: the rest of it is still on the line, so the
// connection ends after the reply.
thread_local bool t_closeAfterReply = false;

// Connections wait here, on one thread that watches them all, until the head of their next
// request has arrived: a client that sends slowly, or not at all, holds no worker, so however
// many do, a request that has arrived is served at once. A head must arrive whole within its
// deadline and its size; a kept-alive connection waits here for its next request.
class WaitingRoom {
public:
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr size_t kMaxWaiting = 4096;
    using Ready = std::function<void(int sock, std::string head, int requestsLeft)>;

    explicit WaitingRoom(Ready ready)
        : m_ready(std::move(ready))
    {
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { watch(); });
    }
    ~WaitingRoom() { stop(); }

    // The connection waits until `deadline` for a request; `buffered`: bytes of it read already.
    void add(int sock, Clock::time_point deadline, int requestsLeft, std::string buffered = {})
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping && m_incoming.size() + m_count < kMaxWaiting) {
                m_incoming.push_back({sock, std::move(buffered), deadline, requestsLeft});
                sock = -1;
            }
        }
        if (sock >= 0) {
            ::close(sock); // full, or closing down
            return;
        }
        wake();
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

private:
    struct Waiting {
        int sock;
        std::string head;
        Clock::time_point deadline;
        int requestsLeft;
    };

    void wake()
    {
        const char c = 0;
        if (m_wake[1] >= 0)
            [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }

    static bool headComplete(const std::string &bytes)
    {
        return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
    }

    void watch()
    {
        std::vector<Waiting> waiting;
        std::vector<pollfd> polls;
        char buffer[16384];
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    break;
                for (Waiting &w : m_incoming)
                    waiting.push_back(std::move(w));
                m_incoming.clear();
                m_count = waiting.size();
            }
            // A request sent ahead on a kept-alive connection may be there already.
            for (size_t i = 0; i < waiting.size();) {
                if (headComplete(waiting[i].head)) {
                    m_ready(waiting[i].sock, std::move(waiting[i].head), waiting[i].requestsLeft);
                    waiting.erase(waiting.begin() + qsizetype(i));
                } else {
                    ++i;
                }
            }
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + std::chrono::seconds(1);
            polls.assign(1, pollfd{m_wake[0], POLLIN, 0});
            for (const Waiting &w : waiting) {
                polls.push_back({w.sock, POLLIN, 0});
                next = std::min(next, w.deadline);
            }
            const int ms = int(std::clamp<qint64>(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1, 0, 1000));
            if (::poll(polls.data(), nfds_t(polls.size()), ms) < 0 && errno != EINTR)
                break;
            if (polls[0].revents & POLLIN)
                [[maybe_unused]] const ssize_t n = ::read(m_wake[0], buffer, sizeof buffer);
            std::vector<Waiting> still;
            still.reserve(waiting.size());
            const Clock::time_point after = Clock::now();
            for (size_t i = 0; i < waiting.size(); ++i) {
                Waiting &w = waiting[i];
                bool keep = true;
                if (polls[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(w.sock, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0)
                        w.head.append(buffer, size_t(n));
                    else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                        keep = false; // the client went
                }
                if (keep && headComplete(w.head)) {
                    m_ready(w.sock, std::move(w.head), w.requestsLeft);
                    continue;
                }
                if (!keep || w.head.size() > kMaxHeadBytes || after >= w.deadline) {
                    ::shutdown(w.sock, SHUT_RDWR);
                    ::close(w.sock);
                    continue;
                }
                still.push_back(std::move(w));
            }
            waiting = std::move(still);
        }
        for (const Waiting &w : waiting)
            ::close(w.sock);
        std::lock_guard lock(m_mutex);
        for (const Waiting &w : m_incoming)
            ::close(w.sock);
        m_incoming.clear();
    }

    Ready m_ready;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<Waiting> m_incoming;
    size_t m_count = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

// cpp-httplib's server with bounded requests. Its own accepting threads only hand each new
// connection to the waiting room; a connection whose request head is in goes to one of the
// workers, which reads the body (by the request's deadline and byte budget, BoundedStream),
// answers, and gives a kept-alive connection back to the waiting room.
class BoundedServer : public httplib::Server {
public:
    explicit BoundedServer(const CourseServer::Limits &limits)
        : m_limits(limits)
        , m_workers(size_t(std::max(1, limits.workers)))
        , m_room([this](int sock, std::string head, int left) {
            m_workers.enqueue([this, sock, head = std::move(head), left]() mutable { serve(sock, std::move(head), left); });
        })
    {
        new_task_queue = [] { return new httplib::ThreadPool(2); };
    }
    ~BoundedServer() override { shutdownConnections(); }

    // The library listens with a queue of 5 pending connections: a class of pupils saving at
    // the same moment overflows it, and the connections left over fail. Listening again on
    // the bound socket sets a longer queue.
    void lengthenAcceptQueue() { ::listen(svr_sock_, SOMAXCONN); }

    // After the server has stopped: no connection is served any more.
    void shutdownConnections()
    {
        if (m_shutDown)
            return;
        m_shutDown = true;
        m_room.stop();
        m_workers.shutdown();
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        m_room.add(sock, Clock::now() + std::chrono::seconds(m_limits.requestSeconds), CPPHTTPLIB_KEEPALIVE_MAX_COUNT);
        return true;
    }

    void serve(int sock, std::string head, int requestsLeft)
    {
        BoundedStream stream(sock, m_limits.requestSeconds, std::move(head));
        // Head and body of one request: the body limit and room for a generous head.
        stream.beginRequest(Clock::now() + std::chrono::seconds(m_limits.requestSeconds),
                            m_limits.maxRequestBytes + 64 * 1024);
        t_closeAfterReply = false;
        bool closed = false;
        const bool ok = process_request(stream, requestsLeft <= 1, closed, {});
        if (ok && !closed && !t_closeAfterReply && requestsLeft > 1 && svr_sock_ != INVALID_SOCKET) {
            m_room.add(sock, Clock::now() + std::chrono::seconds(m_limits.idleSeconds), requestsLeft - 1,
                       stream.takeBuffered());
            return;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    CourseServer::Limits m_limits;
    httplib::ThreadPool m_workers;
    WaitingRoom m_room;
    bool m_shutDown = false;
};

} // namespace

CourseServer::CourseServer(CourseStore &store, const Limits &limits)
    : m_store(store)
    , m_limits(limits)
    , m_server(std::make_unique<BoundedServer>(limits))
{
    routes();
}

CourseServer::~CourseServer()
{
    stop();
}

void CourseServer::routes()
{
    httplib::Server &s = *m_server;
    s.set_payload_max_length(m_limits.maxRequestBytes);
    s.set_read_timeout(m_limits.requestSeconds, 0);
    s.set_write_timeout(m_limits.requestSeconds, 0);
    // Before a body is read: it must come with its length, within the limit, uncompressed.
    // (A chunked body would only be counted as it arrives; a compressed one would grow in
    // memory beyond what arrived.)
    s.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (const int delay = m_replyDelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const auto refuse = [&](int status, const char *text) {
            t_closeAfterReply = true;
            res.status = status;
            res.set_header("Connection", "close");
            res.set_content(text, "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        };
        if (req.has_header("Transfer-Encoding"))
            return refuse(411, "Length Required");
        const std::string encoding = req.get_header_value("Content-Encoding");
        if (!encoding.empty() && encoding != "identity")
            return refuse(415, "Unsupported Media Type");
        if (req.has_header("Content-Length")) {
            const std::string length = req.get_header_value("Content-Length");
            char *end = nullptr;
            const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
            if (length.empty() || *end != '\0' || n > m_limits.maxRequestBytes)
                return refuse(413, "Payload Too Large");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.Get(std::string("/answers/") + kIdPattern + "\\.xml", [this](const httplib::Request &req, httplib::Response &res) {
        if (auto packet = m_store.answer(QByteArray::fromStdString(req.matches[1])))
            res.set_content(packet->toStdString(), "text/xml");
        else
            res.status = 404;
    });
    s.Get(std::string("/corrections/") + kIdPattern + "\\.xml", [this](const httplib::Request &req, httplib::Response &res) {
        if (auto packet = m_store.correction(QByteArray::fromStdString(req.matches[1])))
            res.set_content(packet->toStdString(), "text/xml");
        else
            res.status = 404;
    });
    s.Get(std::string("/thumbnails/") + kIdPattern + "\\.jpg", [this](const httplib::Request &req, httplib::Response &res) {
        // A correction stored without a picture (the seeded one) has no thumbnail either.
        if (auto jpeg = m_store.thumbnail(QByteArray::fromStdString(req.matches[1])); jpeg && !jpeg->isEmpty())
            res.set_content(jpeg->toStdString(), "image/jpeg");
        else
            res.status = 404;
    });
    s.Get(std::string("/discussion/") + kIdPattern, [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kDiscussionPage, "text/html; charset=utf-8");
    });
    s.Get("/health", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    s.Post("/clientif", [this](const httplib::Request &req, httplib::Response &res) { clientIf(req, res); });
}

void CourseServer::clientIf(const httplib::Request &req, httplib::Response &res)
{
    switch (m_fault.load()) {
    case Fault::Http500:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
    case Fault::Refuse:
        reply(res, QStringLiteral("500 지금은 저장할 수 없습니다."));
        return;
    case Fault::Stall:
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.status = 503;
        return;
    case Fault::None:
        break;
    }
    if (!req.is_multipart_form_data()) {
        res.status = 400;
        return;
    }
    const QByteArray flag = field(req, "flag");
    const QByteArray password = field(req, "password");
    const QByteArray lectureKey = field(req, "lecturekey");
    const QByteArray studentNo = field(req, "student_no");
    const QByteArray packet = field(req, "file");
    // Parsing a packet takes several times its size in memory: a large one is turned away
    // before anything reads it.
    if (size_t(packet.size()) > m_limits.maxPacketBytes) {
        reply(res, QStringLiteral("413 자료가 너무 큽니다. (%1 바이트, 최대 %2 바이트)")
                       .arg(packet.size())
                       .arg(m_limits.maxPacketBytes));
        return;
    }

    if (flag == "S002") {
        if (!m_store.checkPassword(studentNo, password)) {
            reply(res, QStringLiteral("401 학번 또는 비밀번호가 올바르지 않습니다."));
            return;
        }
        if (m_store.role(studentNo) != CourseStore::Role::Pupil) {
            reply(res, QStringLiteral("403 학생 계정이 아닙니다."));
            return;
        }
        const QString problem = packetProblem(packet, {"USER_ID", "NType"});
        if (!problem.isEmpty()) {
            reply(res, QStringLiteral("400 답안을 읽을 수 없습니다. ") + problem);
            return;
        }
        // The key is checked and replaced in the same step as the answer is stored: a key
        // serves exactly one save, however many arrive with it at once.
        const QByteArray key = newLectureKey();
        if (!m_store.saveAnswerWithKey(studentNo, lectureKey, key, packet, field(req, "title"))) {
            reply(res, QStringLiteral("403 강의 정보가 맞지 않습니다. 다시 접속해 주세요."));
            return;
        }
        reply(res, QStringLiteral("200 저장되었습니다.") + QChar(0x03) + QString::fromLatin1(key));
        return;
    }
    if (flag == "T002") {
        // Only a teacher files a correction, only with the teacher's own lecture key, and only
        // for an existing pupil of that teacher. The teacher's key stays as it is: the
        // workspace sends the same one with every save.
        const QByteArray teacherNo = field(req, "teacher_no");
        if (!m_store.checkPassword(teacherNo, password)) {
            reply(res, QStringLiteral("401 교사 번호 또는 비밀번호가 올바르지 않습니다."));
            return;
        }
        if (m_store.role(teacherNo) != CourseStore::Role::Teacher) {
            reply(res, QStringLiteral("403 교사 계정이 아닙니다."));
            return;
        }
        if (m_store.lectureKey(teacherNo) != lectureKey) {
            reply(res, QStringLiteral("403 강의 정보가 맞지 않습니다. 다시 접속해 주세요."));
            return;
        }
        if (m_store.role(studentNo) != CourseStore::Role::Pupil) {
            reply(res, QStringLiteral("404 학생을 찾을 수 없습니다."));
            return;
        }
        if (!m_store.teaches(teacherNo, studentNo)) {
            reply(res, QStringLiteral("403 담당 학생이 아닙니다."));
            return;
        }
        const QString problem = packetProblem(packet, {"PAGE", "NType"});
        if (!problem.isEmpty()) {
            reply(res, QStringLiteral("400 첨삭 자료를 읽을 수 없습니다. ") + problem);
            return;
        }
        const QByteArray thumbnail = field(req, "thumbnail");
        try {
            Jpeg::readSize(thumbnail);
        } catch (const MaruError &) {
            reply(res, QStringLiteral("400 미리보기 그림이 JPEG가 아닙니다."));
            return;
        }
        const bool submitted = field(req, "submit") == "Y";
        m_store.saveCorrection(studentNo, teacherNo, packet, thumbnail, field(req, "report_point"), submitted);
        // "200", a separator, the message and 0x03: the workspace shows the message.
        reply(res, (submitted ? QStringLiteral("200 첨삭을 제출했습니다.") : QStringLiteral("200 첨삭을 저장했습니다."))
                       + QChar(0x03));
        return;
    }
    reply(res, QStringLiteral("400 알 수 없는 요청입니다."));
}

int CourseServer::bind(const QString &host, int port)
{
    if (port < 0 || port > 65535)
        return m_port = -1;
    const std::string h = host.toStdString();
    m_port = port == 0 ? m_server->bind_to_any_port(h) : (m_server->bind_to_port(h, port) ? port : -1);
    if (m_port > 0)
        static_cast<BoundedServer &>(*m_server).lengthenAcceptQueue();
    return m_port;
}

void CourseServer::logRequests(std::FILE *out)
{
    m_server->set_logger([out](const httplib::Request &req, const httplib::Response &res) {
        std::fprintf(out, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        std::fflush(out);
    });
}

void CourseServer::serve()
{
    m_server->listen_after_bind();
}

int CourseServer::start(const QString &host, int port)
{
    if (bind(host, port) <= 0)
        throw std::runtime_error("cannot bind the course server");
    m_thread = std::thread([this] { serve(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void CourseServer::stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_server)
        static_cast<BoundedServer &>(*m_server).shutdownConnections();
}

QString CourseServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
