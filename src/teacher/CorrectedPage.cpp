/*
 * Paints a corrected page in layers: paintBoardBackground lays the board colour and page picture,
 * then paintMarks draws the marks in list order. The image overload runs the same painting onto a
 * new picture the size of the page.
 */
#include "teacher/CorrectedPage.h"

#include "board/BoardPainter.h"
#include "board/TBoardItem.h"

#include <QPainter>

void renderCorrectedPage(QPainter &painter, const QImage &page, const QList<MarkRecord> &marks,
                         std::int32_t boardColor)
{
    // The board fills the painter's whole device when there is one, otherwise an area the size of
    // the page picture.
    const QRect rect(QPoint(0, 0),
                     painter.device() ? QSize(painter.device()->width(), painter.device()->height())
                                      : page.size());
    paintBoardBackground(painter, rect, boardColor, page);
    paintMarks(painter, marks);
}

void paintMarks(QPainter &painter, const QList<MarkRecord> &marks)
{
    for (const MarkRecord &mark : marks)
        if (const auto item = CorrectionRecords::itemOf(mark))
            item->Draw(painter);
}

QImage renderCorrectedPage(const QImage &page, const QList<MarkRecord> &marks, std::int32_t boardColor)
{
    QImage picture(page.size(), QImage::Format_RGB32);
    // A page with an empty size gives a null picture, which is returned unpainted.
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    renderCorrectedPage(painter, page, marks, boardColor);
    return picture;
}
