#pragma once

#include "platform/Drawing.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>

// The thumbnail sent with a correction: the first corrected page with its marks, its comment
// beside it, and the course site's address across the middle.
namespace Thumbnail {

inline constexpr int kGap = 6;  // between the page and its comment
inline constexpr int kQuality = 90;

// The board picture on the left; after a gap of 6 pixels the comment picture at
// x = board width + 6, y = 0. The whole picture is the board's width + the comment column's
// on-screen width + 6 wide, and as high as the higher of the two pictures. What neither covers
// is white, the colour of the paper.
QImage compose(const QImage &board, const QImage &comment, int commentColumnWidth);
// The same picture drawn in one pass into `picture`, each drawing clipped to its size: the
// picture is made anew only when it is not of the thumbnail's size or is shared, so a picture
// kept from the last thumbnail takes the next without a fresh allocation.
void draw(QImage &picture, const Drawing &board, const Drawing &comment, int commentColumnWidth);

// The watermark: the course site's built-in address (never the configured one), once, on one
// line, centred both ways over the whole picture, in Arial 24 pt bold italic, red, on a
// transparent background.
QString watermarkText();
QFont watermarkFont();
void drawWatermark(QImage &picture, const QString &text);

// Baseline JPEG at quality 90, 24-bit colour, full size.
QByteArray encode(const QImage &picture);

} // namespace Thumbnail
