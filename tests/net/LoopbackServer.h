#pragma once

#include <httplib.h>

#include <QString>
#include <chrono>

#include <functional>
#include <memory>
#include <thread>

// A real HTTP server on 127.0.0.1 and a free port, running on its own thread for the
// length of a test.
class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server &)> &routes)
    {
        routes(server);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        server.stop();
        thread.join();
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromUtf8(path));
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};
