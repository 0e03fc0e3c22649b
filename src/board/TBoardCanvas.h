#pragma once

#include <QColor>
#include <QFont>

// The state of the board window's canvas. Qt paints a window only inside its paint event,
// so the board keeps what a window canvas would hold (pen, brush, font, pen mode) here:
// its rubber band and drag frame are drawn with it, SaveCanvas/RestoreCanvas keep its pen
// and brush, and the host measures texts with its font (which is the font of the item
// drawn last).
struct TBoardCanvas {
    enum TPenMode { pmCopy, pmNotXor };

    int PenWidth = 1;
    QColor PenColor = Qt::white;
    QColor BrushColor = Qt::white;
    bool BrushClear = true;
    QFont Font;
    QColor FontColor = Qt::white;
    TPenMode PenMode = pmCopy;
};
