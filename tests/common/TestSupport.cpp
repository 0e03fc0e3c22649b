#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

int redPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isRed(image.pixel(x, y));
    return n;
}

JpegHeader readJpegHeader(const QByteArray &jpeg)
{
    JpegHeader h;
    auto byte = [&](qsizetype at) { return at < jpeg.size() ? int(uchar(jpeg[at])) : 0; };
    auto be16 = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    if (be16(0) != 0xFFD8)
        return h;
    for (qsizetype pos = 2; pos + 4 <= jpeg.size() && byte(pos) == 0xFF;) {
        const int marker = byte(pos + 1);
        if (marker == 0xDA)
            break;
        const qsizetype data = pos + 4;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            h.frames << marker;
            h.precision = byte(data);
            h.size = QSize(be16(data + 3), be16(data + 1));
            h.components = byte(data + 5);
        } else if (marker == 0xDB && h.luminance.isEmpty() && byte(data) == 0) {
            for (int i = 1; i <= 64; ++i)
                h.luminance << byte(data + i);
        }
        pos += 2 + be16(pos + 2);
    }
    return h;
}

} // namespace testsupport
