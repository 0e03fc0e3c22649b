// courseserver: the stand-in course server of the demo and the end-to-end tests.
//   courseserver [--host 127.0.0.1] [--port 0] [--db FILE] [--seed] [--port-file FILE] [--reply-delay MS]
#include "CourseServer.h"
#include "DemoData.h"
#include "platform/Fonts.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>

namespace {
CourseServer *g_server = nullptr;
void onSignal(int)
{
    if (g_server)
        g_server->stop();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the seeded scans are drawn with Korean fonts
    registerKoreanFonts();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"host", "Address to listen on.", "host", "127.0.0.1"});
    parser.addOption({"port", "Port (0: any free port).", "port", "0"});
    parser.addOption({"db", "SQLite database file.", "file", ":memory:"});
    parser.addOption({"seed", "Add the demo pupils, answers and correction to a database that has none yet."});
    parser.addOption({"port-file", "Write the port to this file once listening.", "file"});
    parser.addOption({"reply-delay", "Answer every request this many milliseconds late (a slow server).", "ms", "0"});
    parser.process(app);

    try {
        CourseStore store(parser.value("db"));
        // A database kept between runs keeps what was saved into it.
        if (parser.isSet("seed") && !store.role(DemoData::kTeacher))
            DemoData::seed(store);
        CourseServer server(store);
        server.setReplyDelay(parser.value("reply-delay").toInt());
        g_server = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        const int port = server.bind(parser.value("host"), parser.value("port").toInt());
        if (port <= 0)
            throw std::runtime_error("cannot listen on the given address and port");
        std::printf("course server on http://%s:%d\n", qPrintable(parser.value("host")), port);
        std::fflush(stdout);
        if (parser.isSet("port-file")) {
            QFile f(parser.value("port-file"));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(port));
        }
        server.serve(); // until SIGINT or SIGTERM
    } catch (const std::exception &e) {
        std::fprintf(stderr, "courseserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
