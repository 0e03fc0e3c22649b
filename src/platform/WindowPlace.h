#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of the wanted size goes on a screen: centred on `centre`, no larger than the
// screen's available area (a 1366 × 768 screen with a task bar included) and wholly inside it,
// so that its title bar can always be reached.
QRect placeWindow(QSize wanted, QPoint centre, const QRect &available);
