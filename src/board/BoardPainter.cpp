#include "board/BoardPainter.h"

#include "platform/DrawUnits.h"

#include <QPainter>

void paintBoardBackground(QPainter &painter, const QRect &rect, std::int32_t boardColor, const QImage &page)
{
    painter.fillRect(rect, fromColorValue(boardColor));
    if (!page.isNull())
        painter.drawImage(rect.topLeft(), page);
}
