#include "platform/Jpeg.h"

#include "platform/MaruError.h"

#include <QPainter>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace {

struct TjDeleter {
    void operator()(void *h) const
    {
        if (h)
            tjDestroy(h);
    }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

QString notJpeg()
{
    return QStringLiteral("그림을 읽을 수 없습니다. JPEG 형식이 아니거나 손상된 파일입니다.");
}

QString tjMessage(tjhandle h)
{
    return QString::fromLocal8Bit(tjGetErrorStr2(h));
}

// Every JPEG starts with the start-of-image marker FF D8.
void checkSignature(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        throw MaruError(notJpeg());
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (b[0] != 0xFF || b[1] != 0xD8)
        throw MaruError(notJpeg());
}

// Warnings about stray bytes between markers leave a whole picture and are let through; a
// picture cut short is not: its missing part would show as grey and pass for the pupil's page.
bool isBenignWarning(tjhandle h)
{
    return tjGetErrorCode(h) == TJERR_WARNING
           && !tjMessage(h).contains(QLatin1String("premature end"), Qt::CaseInsensitive);
}

struct Header {
    int width = 0;
    int height = 0;
};

Header readHeader(tjhandle h, const QByteArray &bytes)
{
    checkSignature(bytes);
    Header hd;
    int subsamp = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(h, reinterpret_cast<const unsigned char *>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), &hd.width, &hd.height,
                            &subsamp, &colorspace)
            != 0
        && !isBenignWarning(h))
        throw MaruError(notJpeg());
    if (hd.width <= 0 || hd.height <= 0)
        throw MaruError(notJpeg());
    if (qint64(hd.width) * qint64(hd.height) > Jpeg::kMaxPixels)
        throw MaruError(QStringLiteral("그림이 너무 큽니다 (%1 × %2 픽셀). %3만 픽셀까지 읽을 수 있습니다.")
                            .arg(hd.width)
                            .arg(hd.height)
                            .arg(Jpeg::kMaxPixels / 10'000));
    return hd;
}

// Counts the scans (start-of-scan markers FF DA) by walking the markers, and refuses a picture
// with more than kMaxScans before any of them is decoded. Whatever else is wrong with the
// data is left to the decoder.
void checkScanCount(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    int scans = 0;
    qsizetype p = 2; // after the start-of-image marker
    while (p + 1 < n) {
        if (b[p] != 0xFF) {
            ++p; // stray bytes between markers
            continue;
        }
        const unsigned char marker = b[p + 1];
        if (marker == 0xFF) {
            ++p; // fill byte before a marker
            continue;
        }
        if (marker == 0xD9)
            return; // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            p += 2; // markers without a segment
            continue;
        }
        if (p + 3 >= n)
            return;
        const qsizetype length = qsizetype(b[p + 2]) << 8 | b[p + 3];
        p += 2 + length;
        if (marker != 0xDA)
            continue;
        if (++scans > Jpeg::kMaxScans)
            throw MaruError(QStringLiteral("그림을 읽을 수 없습니다. JPEG 스캔이 %1개를 넘습니다.").arg(Jpeg::kMaxScans));
        // The scan's coded data runs up to the next marker: FF followed by anything but a
        // stuffed zero or a restart marker.
        while (p + 1 < n) {
            const void *ff = std::memchr(b + p, 0xFF, size_t(n - p - 1));
            if (!ff)
                return;
            p = static_cast<const unsigned char *>(ff) - b;
            const unsigned char next = b[p + 1];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            p += 2;
        }
    }
}

// Where the encoder writes a JPEG.
struct OutputBuffer {
    std::unique_ptr<unsigned char[]> data;
    unsigned long capacity = 0;
};
constexpr unsigned long kKeptOutput = 8ul << 20;

TjHandle makeDecompressor()
{
    TjHandle h(tjInitDecompress());
    if (!h)
        throw MaruError(QStringLiteral("JPEG 해독기를 준비할 수 없습니다."));
    return h;
}

} // namespace

namespace Jpeg {

QSize readSize(const QByteArray &bytes)
{
    TjHandle h = makeDecompressor();
    const Header hd = readHeader(h.get(), bytes);
    return QSize(hd.width, hd.height);
}

QImage decode(const QByteArray &bytes)
{
    TjHandle h = makeDecompressor();
    const Header hd = readHeader(h.get(), bytes);
    checkScanCount(bytes);

    QImage image(hd.width, hd.height, QImage::Format_RGB32);
    if (image.isNull())
        throw MaruError(QStringLiteral("메모리가 부족하여 그림을 읽을 수 없습니다."));

    // Format_RGB32 is 0xffRRGGBB in native order: B, G, R, X bytes on little-endian machines.
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    const int rc = tjDecompress2(h.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                 static_cast<unsigned long>(bytes.size()), image.bits(), hd.width,
                                 int(image.bytesPerLine()), hd.height, pixelFormat, 0);
    if (rc != 0 && !isBenignWarning(h.get()))
        throw MaruError(notJpeg() + QStringLiteral(" (%1)").arg(tjMessage(h.get())));
    return image;
}

QByteArray encode(const QImage &source, int quality)
{
    if (source.isNull())
        throw MaruError(QStringLiteral("저장할 그림이 없습니다."));

    QImage image;
    if (source.hasAlphaChannel()) {
        image = QImage(source.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.drawImage(0, 0, source);
    } else {
        image = source.convertToFormat(QImage::Format_RGB32);
    }

    // One compressor per thread, made once: making it costs a few percent of encoding a
    // thumbnail. A compressor keeps nothing of one picture for the next.
    thread_local TjHandle compressor;
    if (!compressor) {
        compressor.reset(tjInitCompress());
        if (!compressor)
            throw MaruError(QStringLiteral("JPEG 부호기를 준비할 수 없습니다."));
    }
    const TjHandle &h = compressor;
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    // The encoder writes into a buffer as large as the largest JPEG of the picture, of which
    // only the written part is ever touched; one of up to kKeptOutput bytes is kept per thread
    // for the next picture, whose JPEG then goes into memory already at hand (left to itself
    // the encoder would grow a buffer of its own by doubling, copying it each time).
    const unsigned long needed = tjBufSize(image.width(), image.height(), TJSAMP_420);
    if (needed == static_cast<unsigned long>(-1))
        throw MaruError(QStringLiteral("그림을 JPEG으로 만들 수 없습니다. (%1)").arg(tjMessage(nullptr)));
    thread_local OutputBuffer kept;
    OutputBuffer once;
    OutputBuffer &buffer = needed <= kKeptOutput ? kept : once;
    if (buffer.capacity < needed) {
        buffer.data.reset(new unsigned char[needed]);
        buffer.capacity = needed;
    }
    unsigned char *out = buffer.data.get();
    unsigned long outSize = buffer.capacity;
    // No TJFLAG_PROGRESSIVE: baseline, as every viewer of the course server reads it.
    const int rc = tjCompress2(h.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                               image.height(), pixelFormat, &out, &outSize, TJSAMP_420, quality,
                               TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC);
    if (rc != 0)
        throw MaruError(QStringLiteral("그림을 JPEG으로 만들 수 없습니다. (%1)").arg(tjMessage(h.get())));
    return QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
}

} // namespace Jpeg
