#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QList>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print QStrings and byte arrays in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << "bytes(" << b.toHex(' ').toStdString() << ')'; }
QT_END_NAMESPACE

namespace testsupport {

// Writes bytes to a file, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A small file system of its own (tmpfs of `bytes`) over the folder `path`, seen by this
// thread and the programs it starts from now on, in a private mount namespace (Linux, root);
// unmounted when it goes. Filled up with fill(), it is a full disk. When the namespace cannot
// be had, why() says so and the test is skipped by its caller.
class SmallDisk {
public:
    SmallDisk(const QString &path, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &why() const { return m_why; }
    // Takes the space that is left with a file of its own ("filler" in the folder).
    void fill();
    // Gives the filler's space back.
    void empty();
    qint64 available() const;

private:
    QString m_path;
    bool m_mounted = false;
    QString m_why;
};

// What the headers of a JPEG file say, read marker by marker up to the first scan.
struct JpegHeader {
    QList<int> frames;       // the start-of-frame markers: 0xC0 baseline, 0xC2 progressive …
    int precision = 0;       // bits per sample
    int components = 0;
    QSize size;
    QList<int> luminance;    // the first quantisation table (64 values, zigzag order)
};
JpegHeader readJpegHeader(const QByteArray &jpeg);

// A program run to its end as a user runs it from a shell.
struct ProgramRun {
    int exitCode = -1; // -1: it crashed, or did not end in time (it is killed then)
    QByteArray out;
    QByteArray err;
};
ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      int timeoutMs = 60000);

// Pixel probes for the red ink of the marks and the watermark (drawn red, blurred a little
// where a picture went through JPEG).
bool isRed(QRgb pixel);
// The red pixels in an area of a picture (the part inside the picture).
int redPixels(const QImage &image, const QRect &area);

} // namespace testsupport
