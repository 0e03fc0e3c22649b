#include "teacher/Thumbnail.h"

#include "net/ServerConfig.h"
#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

#include <QPainter>

namespace Thumbnail {

namespace {

void paintAt(QPainter &painter, const QPoint &origin, const Drawing &drawing)
{
    if (drawing.size.isEmpty())
        return; // nothing to show, nothing drawn (a page the renderer cannot draw, no marks either)
    painter.save();
    painter.setClipRect(QRect(origin, drawing.size));
    painter.translate(origin);
    drawing.paint(painter);
    painter.restore();
}

} // namespace

QImage compose(const QImage &board, const QImage &comment, int commentColumnWidth)
{
    QImage picture;
    draw(picture, Drawing::of(board), Drawing::of(comment), commentColumnWidth);
    return picture;
}

void draw(QImage &picture, const Drawing &board, const Drawing &comment, int commentColumnWidth)
{
    const QSize size(board.size.width() + commentColumnWidth + kGap,
                     qMax(board.size.height(), comment.size.height()));
    if (picture.size() != size || picture.format() != QImage::Format_RGB32 || !picture.isDetached()
        || picture.devicePixelRatio() != 1) {
        // Format_RGB32 is what the JPEG encoder reads as it is.
        picture = QImage(size, QImage::Format_RGB32);
        if (picture.isNull())
            throw MaruError(QStringLiteral("메모리가 부족하여 미리보기 그림을 만들 수 없습니다."));
    }
    // The paper under both drawings and around them: the one fill of the picture.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    paintAt(painter, QPoint(0, 0), board);
    paintAt(painter, QPoint(board.size.width() + kGap, 0), comment);
}

QString watermarkText()
{
    return ServerConfig::defaultBaseUrl();
}

QFont watermarkFont()
{
    // 24 pt on the 96-dpi screen the thumbnail is made for: 32 pixels. Where Arial is not
    // installed its metric twin stands in (registerKoreanFonts).
    QFont font = makeFont(QStringLiteral("Arial"), pointsToPixels(24), true);
    font.setItalic(true);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void drawWatermark(QImage &picture, const QString &text)
{
    QPainter p(&picture);
    p.setFont(watermarkFont());
    p.setPen(fromColorValue(255));
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawText(picture.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

QByteArray encode(const QImage &picture)
{
    return Jpeg::encode(picture, kQuality);
}

} // namespace Thumbnail
