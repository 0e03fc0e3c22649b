#include "MaruVerb.h"

#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

namespace {
QList<MaruVerb *> &registry()
{
    static QList<MaruVerb *> verbs;
    return verbs;
}

int usage()
{
    std::fprintf(stderr, "usage: maru VERB ...\n");
    for (const MaruVerb *v : MaruVerb::all())
        std::fprintf(stderr, "  maru %s\n", v->usage);
    return 2;
}
} // namespace

MaruVerb::MaruVerb(const char *n, const char *u, Run r)
    : name(n)
    , usage(u)
    , run(std::move(r))
{
    registry().append(this);
}

const QList<MaruVerb *> &MaruVerb::all()
{
    return registry();
}

int maruFail(const QString &message)
{
    std::fprintf(stderr, "maru: %s\n", message.toLocal8Bit().constData());
    return 2;
}

void writeOutput(const QString &path, QByteArrayView bytes)
{
    try {
        writeWholeFile(path, bytes);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1에 쓸 수 없습니다: %2").arg(path, e.message()));
    }
}

void writePng(const QString &path, const QImage &image)
{
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "png");
    if (!writer.write(image))
        throw MaruError(QStringLiteral("%1에 쓸 수 없습니다: %2").arg(path, writer.errorString()));
    writeOutput(path, png.data());
}

int main(int argc, char **argv)
{
    // Pictures and PDFs are drawn without any window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerKoreanFonts();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString verb = args.takeFirst();
    for (MaruVerb *v : MaruVerb::all()) {
        if (verb == QLatin1String(v->name)) {
            try {
                return v->run(args);
            } catch (...) {
                return maruFail(errorMessage(std::current_exception()));
            }
        }
    }
    return usage();
}
