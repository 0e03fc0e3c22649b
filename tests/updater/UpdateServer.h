#pragma once

#include "LoopbackServer.h"

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <optional>

// The server side of an update on 127.0.0.1: "/version" (the version text), "/maruclass"
// (the program file) and "/maruclass.sig" (its signature), each counted.
class UpdateServer {
public:
    enum class Program { Whole, BreaksOff, ErrorStatus };

    UpdateServer()
        : http([this](httplib::Server &s) { routes(s); })
    {
    }

    void setVersion(const QByteArray &text, int status = 200)
    {
        std::lock_guard lock(m);
        version = text.toStdString();
        versionStatus = status;
    }
    void setProgram(const QByteArray &bytes, Program how = Program::Whole)
    {
        std::lock_guard lock(m);
        program = bytes.toStdString();
        programMode = how;
    }
    void setSignature(std::optional<QByteArray> bytes)
    {
        std::lock_guard lock(m);
        signature = bytes ? std::optional<std::string>(bytes->toStdString()) : std::nullopt;
    }

    QString url(const char *path) const { return http.url(path); }

    std::atomic<int> versionRequests{0};
    std::atomic<int> programRequests{0};
    std::atomic<int> signatureRequests{0};

private:
    void routes(httplib::Server &s)
    {
        s.Get("/version", [this](const httplib::Request &, httplib::Response &res) {
            ++versionRequests;
            std::lock_guard lock(m);
            res.status = versionStatus;
            res.set_content(version, "text/plain");
        });
        s.Get("/maruclass", [this](const httplib::Request &, httplib::Response &res) {
            ++programRequests;
            std::lock_guard lock(m);
            if (programMode == Program::ErrorStatus) {
                res.status = 500;
                res.set_content("<html>Internal Server Error</html>", "text/html");
                return;
            }
            auto bytes = std::make_shared<std::string>(program);
            const size_t sent = programMode == Program::BreaksOff ? bytes->size() / 2 : bytes->size();
            // Announces the whole length; a broken-off transfer stops half-way and drops the line.
            res.set_content_provider(bytes->size(), "application/octet-stream",
                                     [bytes, sent](size_t offset, size_t length, httplib::DataSink &sink) {
                                         if (offset >= sent)
                                             return false;
                                         sink.write(bytes->data() + offset, std::min(length, sent - offset));
                                         return true;
                                     });
        });
        s.Get("/maruclass.sig", [this](const httplib::Request &, httplib::Response &res) {
            ++signatureRequests;
            std::lock_guard lock(m);
            if (!signature) {
                res.status = 404;
                res.set_content("<html>Not Found</html>", "text/html");
                return;
            }
            res.set_content(*signature, "application/octet-stream");
        });
    }

    std::mutex m;
    std::string version;
    int versionStatus = 200;
    std::string program;
    Program programMode = Program::Whole;
    std::optional<std::string> signature;

public:
    LoopbackServer http;
};
