#pragma once

#include <functional>

class QObject;
class TBoardItem;

// The board's item events. Sender is always the board. The delete and clear events ask
// first: the handler may set the flag (true on entry) to false to keep the items.
using TBoardItemEvent = std::function<void(QObject *Sender, TBoardItem *Item)>;
using TBoardItemDeleteEvent = std::function<void(QObject *Sender, TBoardItem *Item, bool &ADelete)>;
using TBoardItemClearEvent = std::function<void(QObject *Sender, bool &AClear)>;

#include <Qt>

class QChar;

// Modifier keys and buttons of a mouse or key event, as the host's handlers receive them.
enum TShiftFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40, // the press that completes a double click
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject *Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(QObject *Sender, int &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
