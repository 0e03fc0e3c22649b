#include "teacher/Thumbnail.h"

#include "net/ServerConfig.h"
#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

#include <QPainter>

namespace Thumbnail {

QImage compose(const QImage &board, const QImage &comment, int commentColumnWidth)
{
    const int width = board.width() + commentColumnWidth + kGap;
    const int height = qMax(board.height(), comment.height());
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw MaruError(QStringLiteral("메모리가 부족하여 미리보기 그림을 만들 수 없습니다."));
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(0, 0, board);
    p.drawImage(board.width() + kGap, 0, comment);
    return picture;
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
