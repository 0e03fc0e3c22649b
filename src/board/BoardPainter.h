#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

class QPainter;

// What lies under the marks of a board page: the board colour (a colour value, 0x00BBGGRR) over
// the whole rectangle, then the page picture at its top-left corner. The board control paints
// its picture with it, and so does every picture of a corrected page (thumbnail, prints, tools),
// each then drawing the marks in stored order with TBoardItem::Draw.
void paintBoardBackground(QPainter &painter, const QRect &rect, std::int32_t boardColor, const QImage &page);
