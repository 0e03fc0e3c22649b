// courseserver: the stand-in course server of the demo and the end-to-end tests.
//   courseserver [--host 127.0.0.1] [--port 0] [--db FILE] [--seed] [--port-file FILE] [--log] [--reply-delay MS]
#include "CourseServer.h"
#include "DemoData.h"
#include "platform/Fonts.h"
#include "platform/WholeFile.h"

#include <QCommandLineParser>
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
    parser.addOption({"port", "Port from 0 to 65535 (0: any free port).", "port", "0"});
    parser.addOption({"db", "SQLite database file.", "file", ":memory:"});
    parser.addOption({"seed", "Add the demo pupils, answers and correction to a database that has none yet."});
    parser.addOption({"port-file", "Write the port to this file once listening.", "file"});
    parser.addOption({"log", "Print a line for each request answered (method, path, status)."});
    parser.addOption({"reply-delay", "Answer every request this many milliseconds late (a slow server).", "ms", "0"});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value("port").toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "courseserver: --port takes a number from 0 to 65535, not \"%s\"\n",
                     qPrintable(parser.value("port")));
        return 2;
    }

    try {
        CourseStore store(parser.value("db"));
        // A database kept between runs keeps what was saved into it.
        if (parser.isSet("seed") && !store.role(DemoData::kTeacher))
            DemoData::seed(store);
        CourseServer server(store);
        server.setReplyDelay(parser.value("reply-delay").toInt());
        g_server = &server;
        if (parser.isSet("log"))
            server.logRequests(stdout);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        const int bound = server.bind(parser.value("host"), port);
        if (bound <= 0)
            throw std::runtime_error("cannot listen on the given address and port");
        std::printf("course server on http://%s:%d\n", qPrintable(parser.value("host")), bound);
        std::fflush(stdout);
        // Whole or not at all: a reader never sees part of the number.
        if (parser.isSet("port-file"))
            writeWholeFile(parser.value("port-file"), QByteArray::number(bound));
        server.serve(); // until SIGINT or SIGTERM
    } catch (const std::exception &e) {
        std::fprintf(stderr, "courseserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
