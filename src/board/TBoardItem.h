#pragma once

#include "board/TDrawTool.h"

#include <QPoint>
#include <QString>
#include <cstdint>

class QPainter;
class TBoardLink;

// One mark, text or running number on the correction board. The rectangle is kept as the
// user left it: after a resize Left may exceed Right and Top may exceed Bottom.
class TBoardItem {
public:
    TBoardItem() = default;
    virtual ~TBoardItem() = default;
    TBoardItem(const TBoardItem &) = delete;
    TBoardItem &operator=(const TBoardItem &) = delete;

    // Paints the item on a canvas. May set Text on the first draw of a kind that shows a
    // default text ("input Text", "(1)", "?", "◎"), which notifies the board.
    virtual void Draw(QPainter &Canvas);
    virtual TDrawTool GetDrawTool() const { return FDrawTool; }
    // Hit test on the normalised rectangle, all four edges included.
    virtual bool PtInItem(QPoint Point) const;

    TBoardLink *Board() const { return FBoard; }
    std::int32_t Left() const { return FLeft; }
    std::int32_t Top() const { return FTop; }
    std::int32_t Right() const { return FRight; }
    std::int32_t Bottom() const { return FBottom; }
    std::int32_t FontSize() const { return FFontSize; }
    const QString &FontName() const { return FFontName; }
    std::int32_t FontColor() const { return FFontColor; }
    const QString &Text() const { return FText; }
    TDrawTool DrawTool() const { return FDrawTool; }
    const QString &ReportPoint() const { return FReportPoint; }

    // Each setter stores and calls Changed only when the value really changes.
    void SetLeft(std::int32_t v);
    void SetTop(std::int32_t v);
    void SetRight(std::int32_t v);
    void SetBottom(std::int32_t v);
    void SetFontSize(std::int32_t v);
    void SetFontName(const QString &v);
    void SetFontColor(std::int32_t v);
    void SetText(const QString &v);
    void SetDrawTool(TDrawTool v);
    void SetReportPoint(const QString &v);

    // The four edges as one change: on a board this ends in exactly one full redraw, even
    // when no edge differed.
    void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom);
    // Asks the board, if any, for a full redraw.
    void Changed();

    // Running number of a number item (memory only), and the host's key. No notification.
    std::int32_t Number = 0;
    // The running number a number item shows: the whole number its text starts with, after
    // blanks and an opening parenthesis ("(3)", "(3) 띄어 쓰세요", "3"); 1 for an empty text,
    // which is drawn as "(1)"; 0 when the text starts with no number. At most INT32_MAX.
    static std::int32_t NumberShown(const QString &text);
    std::int32_t Key = 0;

private:
    friend class TBoardItems;

    TBoardLink *FBoard = nullptr;
    std::int32_t FLeft = 0;
    std::int32_t FTop = 0;
    std::int32_t FRight = 0;
    std::int32_t FBottom = 0;
    std::int32_t FFontSize = 0;
    QString FFontName;
    std::int32_t FFontColor = 0;
    QString FText;
    TDrawTool FDrawTool = TDrawTool::dtNone;
    QString FReportPoint;
};
