#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// JPEG pictures through libjpeg-turbo (TurboJPEG): scanned answer pages and image pages in,
// the correction thumbnail out. Pictures come from outside, so decoding checks the data and
// the announced size before anything is allocated; every failure is a MaruError.
namespace Jpeg {

// The largest picture accepted, in pixels (a scanned A4 page at 600 dpi is about 35 million).
inline constexpr qint64 kMaxPixels = 100'000'000;

// The size announced by the JPEG header. Throws when the data is not JPEG or the size is
// zero or above kMaxPixels.
QSize readSize(const QByteArray &bytes);

// The whole picture as a 32-bit RGB image (QImage::Format_RGB32). Throws when the data is not
// JPEG, is truncated or damaged, or is too large.
QImage decode(const QByteArray &bytes);

// Baseline JPEG, 4:2:0 chroma subsampling, 24-bit colour (YCbCr), full size. Transparent
// parts are put on white first. Throws for a null image.
QByteArray encode(const QImage &image, int quality = 90);

} // namespace Jpeg
