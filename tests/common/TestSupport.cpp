/*
 * Test helpers: running a program with a time limit, writing and reading files, a tmpfs disk of
 * fixed size in a private mount namespace that fill() makes full and empty() frees again,
 * red-pixel probes, and a JPEG header reader. A SmallDisk mounts in its constructor, and its
 * destructor detaches the mount only when mounting worked.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_LINUX)
#  include <sched.h>
#  include <sys/mount.h>
#endif

namespace testsupport {

ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProgramRun r;
    // On timeout the process is killed and reaped, and the result keeps exitCode -1 with no
    // output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also gives -1, the same as a time-out.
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
    // A file that cannot be opened reads as empty bytes, like an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

SmallDisk::SmallDisk(const QString &path, qint64 bytes)
    : m_path(path)
{
#if defined(Q_OS_LINUX)
    // The folder must exist before tmpfs can be mounted on it.
    QDir().mkpath(path);
    const QByteArray where = QFile::encodeName(path);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // A mount namespace of this thread's own, whose mounts reach no other process.
    if (::unshare(CLONE_NEWNS) != 0)
        m_why = QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
    else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        m_why = QStringLiteral("mount --make-rprivate: ") + QString::fromLocal8Bit(std::strerror(errno));
    else if (::mount("smalldisk", where.constData(), "tmpfs", 0, options.constData()) != 0)
        m_why = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    else
        m_mounted = true;
#else
    Q_UNUSED(bytes);
    m_why = QStringLiteral("no mount namespaces here");
#endif
}

SmallDisk::~SmallDisk()
{
#if defined(Q_OS_LINUX)
    // MNT_DETACH unmounts even while files on the disk are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
#endif
}

void SmallDisk::fill()
{
    QFile filler(QDir(m_path).filePath(QStringLiteral("filler")));
    // Unbuffered, so each write reaches the disk and fails as soon as the space is gone.
    ASSERT_TRUE(filler.open(QIODevice::Append | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
    // Whatever a page does not hold, byte by byte.
    while (filler.write("f", 1) > 0) {
    }
    ASSERT_EQ(available(), 0);
}

void SmallDisk::empty()
{
    QFile::remove(QDir(m_path).filePath(QStringLiteral("filler")));
}

qint64 SmallDisk::available() const
{
    return QStorageInfo(m_path).bytesAvailable();
}

bool isRed(QRgb pixel)
{
    // Loose thresholds accept red softened by JPEG: (200, 90, 90) counts, but pink (255, 128, 128)
    // does not.
    return qRed(pixel) > 180 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

int redPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    // Clipping to the picture keeps pixel() inside it.
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isRed(image.pixel(x, y));
    return n;
}

JpegHeader readJpegHeader(const QByteArray &jpeg)
{
    JpegHeader h;
    // Reads past the end give 0, so a truncated file ends the loop instead of reading out of
    // bounds.
    auto byte = [&](qsizetype at) { return at < jpeg.size() ? int(uchar(jpeg[at])) : 0; };
    auto be16 = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    if (be16(0) != 0xFFD8)
        return h;
    for (qsizetype pos = 2; pos + 4 <= jpeg.size() && byte(pos) == 0xFF;) {
        const int marker = byte(pos + 1);
        if (marker == 0xDA)
            break;
        const qsizetype data = pos + 4;
        // Start-of-frame markers are C0 to CF except C4, C8 and CC. Their data holds precision,
        // then height, then width, then the component count.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            h.frames << marker;
            h.precision = byte(data);
            h.size = QSize(be16(data + 3), be16(data + 1));
            h.components = byte(data + 5);
        } else if (marker == 0xDB && h.luminance.isEmpty() && byte(data) == 0) {
            for (int i = 1; i <= 64; ++i)
                h.luminance << byte(data + i);
        }
        // The segment length counts itself but not the two marker bytes: a length of 67 at pos 20
        // gives the next segment at 89.
        pos += 2 + be16(pos + 2);
    }
    return h;
}

} // namespace testsupport
