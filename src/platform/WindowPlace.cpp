#include "platform/WindowPlace.h"

#include <algorithm>

QRect placeWindow(QSize wanted, QPoint centre, const QRect &available)
{
    if (!available.isValid())
        return QRect(QPoint(centre.x() - wanted.width() / 2, centre.y() - wanted.height() / 2), wanted);
    const QSize size = wanted.boundedTo(available.size());
    QRect placed(QPoint(), size);
    placed.moveCenter(centre);
    // Right and bottom first, then left and top: a window as large as the area starts at its
    // top-left corner.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}
