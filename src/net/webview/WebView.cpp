// The discussion window's web view, a program of its own beside maruclass. The main program
// fetches the page itself (held to its limit) and hands it over; only this program loads the
// web engine and makes the OpenGL context the engine needs, so the main program starts without
// either, and a failure here never takes the pupil's or the teacher's work down.
//
//   maru_webview [--host WINDOW] BASE_URL MIME_TYPE
//
// Standard input: a line "LENGTH WIDTH HEIGHT", then the page (LENGTH bytes, at most
// TfrmBro::kMaxPageBytes); after it, lines "size WIDTH HEIGHT" whenever the host changes size.
// With --host the view is shown inside that window (the main program's discussion window),
// otherwise as a window of its own. Prints "shown" once the view is shown, and "close" when
// Escape is pressed in it (the key that closes the window when the view has the keyboard);
// ends when its standard input closes (the main program closed the window, or ended).
#include "net/TfrmBro.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Reads one line from standard input (without its end), at most 64 bytes; nothing at the end.
std::optional<QByteArray> readLine()
{
    QByteArray line;
    char c;
    while (line.size() <= 64) {
        const ssize_t n = ::read(0, &c, 1);
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

bool readExactly(char *into, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::read(0, into, size_t(size));
        if (n <= 0)
            return false;
        into += n;
        size -= n;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the web engine's, here only
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    WId host = 0;
    if (args.size() >= 2 && args[0] == QLatin1String("--host")) {
        host = WId(args[1].toULongLong());
        args = args.mid(2);
    }
    if (args.size() != 2)
        return 2;
    const std::optional<QByteArray> header = readLine();
    const QList<QByteArray> numbers = header ? header->split(' ') : QList<QByteArray>();
    bool ok = numbers.size() == 3;
    const qint64 length = ok ? numbers[0].toLongLong(&ok) : 0;
    const int width = ok ? numbers[1].toInt(&ok) : 0;
    const int height = ok ? numbers[2].toInt(&ok) : 0;
    if (!ok || length < 0 || length > TfrmBro::kMaxPageBytes)
        return 2;
    QByteArray page(length, Qt::Uninitialized);
    if (!readExactly(page.data(), length))
        return 2;

    QWebEngineView view;
    view.setContent(page, args[1], QUrl(args[0]));
    if (host) {
        view.setAttribute(Qt::WA_NativeWindow);
        if (QWindow *into = QWindow::fromWinId(host)) {
            view.winId();
            view.windowHandle()->setParent(into);
        }
    }
    view.setGeometry(0, 0, width, height);
    view.show();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    QShortcut escape(QKeySequence(Qt::Key_Escape), &view);
    QObject::connect(&escape, &QShortcut::activated, [] {
        std::fputs("close\n", stdout);
        std::fflush(stdout);
    });

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const std::optional<QByteArray> line = readLine();
        if (!line) {
            // Not quit(), which asks the windows first: the host window may be gone already.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        const QList<QByteArray> words = line->split(' ');
        if (words.size() == 3 && words[0] == "size")
            view.resize(words[1].toInt(), words[2].toInt());
    });
    return QApplication::exec();
}
