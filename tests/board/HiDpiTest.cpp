// The board on a screen at 200 %: the picture has two pixels to each point, so marks and the
// page come out as sharp as the text around them, not a picture at 100 % blown up.
#include "board/BoardPainter.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

class RatioBoard : public TMarBoard {
public:
    qreal ratio = 1;
    qreal pixelRatio() const override { return ratio; }
    void addItem(TDrawTool tool, int l, int t, int r, int b, const QString &text = QString())
    {
        auto it = std::make_unique<TBoardItem>();
        it->SetBounds(l, t, r, b);
        it->SetDrawTool(tool);
        if (!text.isEmpty())
            it->SetText(text);
        Items().Add(std::move(it));
    }
};

// A page picture as the renderer makes it: `ratio` pixels to each point, a slanted line on it.
QImage pagePicture(QSize size, qreal ratio)
{
    QImage page((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    page.setDevicePixelRatio(ratio);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(5, 5), QPointF(size.width() - 5, size.height() / 2.0));
    return page;
}

QImage blank(QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

} // namespace

TEST(BoardHiDpi, TheBoardShowsWhatThePainterDrawsAtTheScreensPixelRatio)
{
    const QSize size(260, 160);
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        RatioBoard board;
        board.ratio = ratio;
        board.resize(size);
        board.Background = pagePicture(QSize(200, 120), ratio);
        board.addItem(TDrawTool::dt46, 20, 30, 120, 50);
        board.addItem(TDrawTool::dt11, 140, 20, 240, 90);
        board.addItem(TDrawTool::dtText, 30, 100, 200, 140, QStringLiteral("문장을 짧게"));
        board.RedrawBoard();

        // What the window shows on such a screen…
        QImage shown = blank(size, ratio);
        board.render(&shown);
        // …is the page and every mark drawn straight at that ratio.
        QImage drawn = blank(size, ratio);
        {
            QPainter p(&drawn);
            paintBoardBackground(p, QRect(QPoint(), size), board.BoardColor(), board.Background);
            for (int i = 0; i < board.Items().Count(); ++i)
                board.Items().Item(i)->Draw(p);
        }
        ASSERT_EQ(shown.size(), drawn.size());
        EXPECT_TRUE(shown == drawn) << "the window shows the marks as the painter draws them";

        if (ratio == 2.0) {
            // The same board at 100 %, blown up: what the test tells apart.
            RatioBoard plain;
            plain.resize(size);
            plain.Background = pagePicture(QSize(200, 120), 1);
            plain.addItem(TDrawTool::dt46, 20, 30, 120, 50);
            plain.addItem(TDrawTool::dt11, 140, 20, 240, 90);
            plain.addItem(TDrawTool::dtText, 30, 100, 200, 140, QStringLiteral("문장을 짧게"));
            plain.RedrawBoard();
            QImage blownUp = plain.BoardImage.scaled(drawn.size());
            blownUp.setDevicePixelRatio(2);
            EXPECT_FALSE(blownUp == drawn);
        }
    }
}
