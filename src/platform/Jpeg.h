#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// JPEG pictures through libjpeg-turbo (TurboJPEG): scanned answer pages and image pages in,
// the correction thumbnail out. Pictures come from outside, so decoding checks the data and
// the announced size before anything is allocated; every failure is a MaruError.
namespace Jpeg {

// The largest picture accepted, in pixels: 25 million (5000 × 5000, 100 MB decoded). A page
// scanned at 300 dpi is 2480 × 3508 (8.7 million) in A4 and 3508 × 4961 (17.4 million) in A3;
// an A4 page at 400 dpi is 15.5 million. Larger pictures show a written page no better and
// cost memory and time in proportion.
inline constexpr qint64 kMaxPixels = 25'000'000;

// The most scans a picture may have. A baseline JPEG has one (or one per colour component), a
// progressive one about ten; every scan is a pass over the whole picture, so a picture of a
// few kilobytes made of thousands of scans would take minutes to decode.
inline constexpr int kMaxScans = 100;

// The size announced by the JPEG header. Throws when the data is not JPEG or the size is
// zero or above kMaxPixels.
QSize readSize(const QByteArray &bytes);

// The whole picture as a 32-bit RGB image (QImage::Format_RGB32). Throws when the data is not
// JPEG, is truncated or damaged, is too large or has more than kMaxScans scans.
QImage decode(const QByteArray &bytes);

// Baseline JPEG, 4:2:0 chroma subsampling, 24-bit colour (YCbCr), full size. Transparent
// parts are put on white first. Throws for a null image.
QByteArray encode(const QImage &image, int quality = 90);

} // namespace Jpeg
