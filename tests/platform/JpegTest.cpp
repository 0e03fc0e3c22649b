// JPEG pages come from outside: wrong, cut or absurdly large data must give a clear error
// before anything is allocated; what we encode must be the baseline 4:2:0 colour JPEG the
// server and every viewer read.
#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "TestSupport.h"

#include <QPainter>
#include <turbojpeg.h>

namespace {

QImage testPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 60, 200));
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(250, 250, 20));
    return img;
}

// A valid JPEG whose start-of-frame announces another size.
QByteArray withAnnouncedSize(QByteArray jpeg, int width, int height)
{
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

TEST(Jpeg, EncodesBaselineColour420AndDecodesBack)
{
    const QImage source = testPicture(600, 800);
    const QByteArray jpeg = Jpeg::encode(source);

    tjhandle h = tjInitDecompress();
    int w = 0, hh = 0, subsamp = -1, colorspace = -1;
    ASSERT_EQ(tjDecompressHeader3(h, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                  jpeg.size(), &w, &hh, &subsamp, &colorspace), 0);
    tjDestroy(h);
    EXPECT_EQ(subsamp, TJSAMP_420);
    EXPECT_EQ(colorspace, TJCS_YCbCr);
    EXPECT_TRUE(jpeg.contains(QByteArray("\xFF\xC0", 2)));  // baseline frame
    EXPECT_FALSE(jpeg.contains(QByteArray("\xFF\xC2", 2))); // no progressive frame

    const QImage back = Jpeg::decode(jpeg);
    ASSERT_EQ(back.size(), QSize(600, 800));
    const QColor c = back.pixelColor(450, 600);
    EXPECT_NEAR(c.red(), 30, 12);
    EXPECT_NEAR(c.green(), 60, 12);
    EXPECT_NEAR(c.blue(), 200, 12);
    const QColor y = back.pixelColor(20, 300);
    EXPECT_NEAR(y.red(), 250, 12);
    EXPECT_NEAR(y.blue(), 20, 16);
}

// Picture after picture, larger, smaller and beyond the buffer the encoder keeps: each JPEG is
// its own picture whole, and the same picture gives the same bytes again.
TEST(Jpeg, PicturesOfEverySizeOneAfterAnother)
{
    const QSize sizes[] = {{40, 30}, {906, 880}, {2000, 1500}, {16, 16}, {906, 880}, {1, 1}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QImage source = testPicture(size.width(), size.height());
        const QByteArray jpeg = Jpeg::encode(source);
        EXPECT_TRUE(jpeg.endsWith(QByteArray("\xFF\xD9", 2))) << "ends with its end-of-image marker";
        const QImage back = Jpeg::decode(jpeg);
        ASSERT_EQ(back.size(), size);
        const QColor c = back.pixelColor(size.width() - 1, size.height() - 1);
        EXPECT_NEAR(c.red(), 30, 16);
        EXPECT_NEAR(c.green(), 60, 16);
        EXPECT_NEAR(c.blue(), 200, 16);
        EXPECT_EQ(Jpeg::encode(source), jpeg);
    }
}

TEST(Jpeg, TransparentPartsBecomeWhite)
{
    QImage source(16, 16, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    const QImage back = Jpeg::decode(Jpeg::encode(source));
    EXPECT_GT(back.pixelColor(8, 8).lightness(), 245);
}

TEST(Jpeg, BadDataIsRefusedWithAClearError)
{
    const QByteArray good = Jpeg::encode(testPicture(64, 64));
    const struct {
        const char *what;
        QByteArray bytes;
        const char *messagePart;
    } cases[] = {
        {"empty", QByteArray(), "JPEG"},
        {"a GIF", QByteArray("GIF89a\x01\x00\x01\x00", 10), "JPEG"},
        {"start marker only", QByteArray("\xFF\xD8", 2), "JPEG"},
        {"start marker then garbage", QByteArray("\xFF\xD8\xFF\xE0garbagegarbage"), "JPEG"},
        {"truncated to half", good.left(good.size() / 2), "JPEG"},
        {"header only", good.left(good.indexOf(QByteArray("\xFF\xDA", 2))), "JPEG"},
        {"20000 x 20000", withAnnouncedSize(good, 20000, 20000), "너무 큽니다"},
        {"10000 x 10000", withAnnouncedSize(good, 10000, 10000), "너무 큽니다"},
        {"A4 at 600 dpi", withAnnouncedSize(good, 4960, 7016), "너무 큽니다"},
        {"65500 x 65500", withAnnouncedSize(good, 65500, 65500), "너무 큽니다"},
        {"65535 x 65535 (beyond JPEG)", withAnnouncedSize(good, 65535, 65535), "JPEG"},
        {"0 x 10", withAnnouncedSize(good, 0, 10), "JPEG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Jpeg::decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const MaruError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
    }
}

TEST(Jpeg, StrayBytesBetweenMarkersAreTolerated)
{
    // Some scanners leave a few bytes before a marker; the picture itself is whole.
    QByteArray jpeg = Jpeg::encode(testPicture(64, 64));
    const int sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sos, 0);
    jpeg.insert(sos, QByteArray("\x00\x00", 2));
    const QImage back = Jpeg::decode(jpeg);
    EXPECT_EQ(back.size(), QSize(64, 64));
    EXPECT_NEAR(back.pixelColor(50, 50).blue(), 200, 12);
}

TEST(Jpeg, SizeLimitIsInclusive)
{
    const QByteArray good = Jpeg::encode(testPicture(64, 64));
    EXPECT_EQ(Jpeg::readSize(withAnnouncedSize(good, 5000, 5000)), QSize(5000, 5000));
    EXPECT_THROW(Jpeg::readSize(withAnnouncedSize(good, 5000, 5001)), MaruError);
    EXPECT_EQ(Jpeg::readSize(withAnnouncedSize(good, 3508, 4961)), QSize(3508, 4961)) << "A3 at 300 dpi";
    EXPECT_EQ(Jpeg::readSize(good), QSize(64, 64));
}

TEST(Jpeg, ScansAreCountedBeforeDecoding)
{
    // Every scan is a pass over the whole picture: a few bytes each, thousands of them would
    // keep the program busy for minutes. Progressive pictures as encoders make them (about ten
    // scans) decode; above the limit the picture is refused before decoding.
    const QImage source = testPicture(640, 480);
    tjhandle h = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(h, source.constBits(), source.width(), int(source.bytesPerLine()), source.height(),
                          TJPF_BGRX, &out, &size, TJSAMP_420, 90, TJFLAG_PROGRESSIVE),
              0);
    const QByteArray progressive(reinterpret_cast<const char *>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(h);

    // The picture's scans, each from its marker up to the next marker.
    QList<QByteArray> scans;
    for (qsizetype at = progressive.indexOf("\xFF\xDA"); at >= 0;) {
        qsizetype end = at + 2;
        while (end + 1 < progressive.size()
               && !(uchar(progressive[end]) == 0xFF && uchar(progressive[end + 1]) != 0
                    && !(uchar(progressive[end + 1]) >= 0xD0 && uchar(progressive[end + 1]) <= 0xD7)))
            ++end;
        scans << progressive.mid(at, end - at);
        at = progressive.indexOf("\xFF\xDA", end);
    }
    ASSERT_GE(scans.size(), 2);
    ASSERT_LT(scans.size(), Jpeg::kMaxScans);
    // The first scan repeated: each copy is one more scan of the same picture.
    const auto withScans = [&](int total) {
        QByteArray jpeg = progressive;
        jpeg.insert(jpeg.size() - 2, scans.first().repeated(total - scans.size()));
        return jpeg;
    };
    const struct {
        const char *what;
        QByteArray jpeg;
        bool decodes;
    } cases[] = {
        {"as encoded", progressive, true},
        {"at the limit", withScans(Jpeg::kMaxScans), true},
        {"one above", withScans(Jpeg::kMaxScans + 1), false},
        {"thousands", withScans(3000), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.decodes) {
            EXPECT_EQ(Jpeg::decode(c.jpeg).size(), QSize(640, 480));
            continue;
        }
        try {
            Jpeg::decode(c.jpeg);
            ADD_FAILURE() << "decoded";
        } catch (const MaruError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("스캔"))) << e.message().toStdString();
        }
    }
}

} // namespace
