// Page pictures of scanned and blank-page answers, and the text-block picture.
#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "manuscript/TfrmTemp.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QPainter>

namespace {

bool rowIsWhite(const QImage &img, int y)
{
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
            return false;
    return true;
}

bool regionHasInk(const QImage &img, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
        for (int x = r.left(); x <= r.right() && x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

// The tools render without a style: their renderer must wrap blank pages where the program's
// windows do, so its default is the scroll bar of the style the program shows.
TEST(TextPage, TheRendererWithoutAStyleLosesTheScrollBarOfTheProgramsStyle)
{
    EXPECT_EQ(TfrmTemp::defaultScrollBarExtent(),
              QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST(ScanPage, PictureSitsTenPixelsDownOnABandTwentyHigher)
{
    QImage source(600, 800, QImage::Format_RGB32);
    source.fill(QColor(20, 20, 20));
    QList<QByteArray> pages{Jpeg::encode(source), Jpeg::encode(source.scaled(300, 400))};
    TfrmTemp renderer;
    QImage bitmap;
    renderer.RenderScanPage(pages, bitmap, 1);
    ASSERT_EQ(bitmap.size(), QSize(600, 820));
    for (int y : {0, 9, 810, 819})
        EXPECT_TRUE(rowIsWhite(bitmap, y)) << y;
    for (int y : {10, 400, 809})
        EXPECT_LT(qGray(bitmap.pixel(300, y)), 40) << y;

    renderer.RenderScanPage(pages, bitmap, 2);
    EXPECT_EQ(bitmap.size(), QSize(300, 420));
}

TEST(ScanPage, BadPagesGiveClearErrorsAndLeaveTheBitmap)
{
    QImage keep(5, 5, QImage::Format_RGB32);
    keep.fill(Qt::red);
    const QByteArray good = Jpeg::encode(keep);
    const struct {
        const char *what;
        QList<QByteArray> pages;
        int page;
    } cases[] = {
        {"not JPEG", {QByteArray("not a picture")}, 1},
        {"truncated", {good.left(good.size() - 40)}, 1},
        {"no such page", {good}, 2},
        {"page 0", {good}, 0},
    };
    TfrmTemp renderer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage bitmap = keep;
        EXPECT_THROW(renderer.RenderScanPage(c.pages, bitmap, c.page), MaruError);
        EXPECT_EQ(bitmap, keep);
    }
}

TEST(TextPage, PageTwoOfFortyFiveLinesShowsLines31To45EachWithABlankLine)
{
    QStringList lines;
    for (int i = 1; i <= 45; ++i)
        lines << QStringLiteral("줄%1").arg(i);
    TfrmTemp renderer;
    QStringList expected;
    for (int i = 31; i <= 45; ++i)
        expected << QStringLiteral("줄%1").arg(i) << QStringLiteral(" ");
    EXPECT_EQ(renderer.textPageLines(lines, 2), expected);
    EXPECT_EQ(renderer.textPageLines(lines, 1).size(), 60);
    EXPECT_EQ(renderer.textPageLines(lines, 1).first(), QStringLiteral("줄1"));
    EXPECT_TRUE(renderer.textPageLines(lines, 3).isEmpty());

    QImage bitmap;
    renderer.RenderTextPage(lines, bitmap, 2);
    const int lh = renderer.lineHeight();
    EXPECT_EQ(bitmap.height(), 60 * lh + 10);
    EXPECT_EQ(bitmap.width(), renderer.memTempWidth());
    EXPECT_LT(bitmap.width(), 700);
    // Text at (10, 10); line n (from 0) at 10 + n × lh; the blank lines between stay white.
    EXPECT_FALSE(regionHasInk(bitmap, QRect(0, 0, bitmap.width(), 10)));
    EXPECT_TRUE(regionHasInk(bitmap, QRect(10, 10, 200, lh)));
    EXPECT_FALSE(regionHasInk(bitmap, QRect(0, 10 + lh + 2, bitmap.width(), lh - 4)));
    EXPECT_TRUE(regionHasInk(bitmap, QRect(10, 10 + 28 * lh, 200, lh)));   // line 45
    EXPECT_FALSE(regionHasInk(bitmap, QRect(0, 10 + 30 * lh, bitmap.width(), 30 * lh)));
}

TEST(TextPage, LongLinesWrapAtTheTextBoxWidth)
{
    TfrmTemp renderer;
    const QString word = QStringLiteral("원고지에 ");
    QString longLine;
    for (int i = 0; i < 40; ++i)
        longLine += word;
    const QStringList wrapped = renderer.memTempLines(longLine);
    ASSERT_GT(wrapped.size(), 1);
    EXPECT_EQ(wrapped.join(QString()), longLine);  // nothing lost or added
    const QFontMetrics fm(renderer.memTempFont());
    for (const QString &l : wrapped) {
        EXPECT_LE(fm.horizontalAdvance(l.trimmed()), renderer.memTempWidth());
        EXPECT_TRUE(l.startsWith(QStringLiteral("원")));  // broken between words
    }

    const struct {
        const char *text;
        QStringList lines;
    } breaks[] = {
        // counted as a text box counts its lines
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
    };
    for (const auto &b : breaks)
        EXPECT_EQ(renderer.memTempLines(QString::fromUtf8(b.text)), b.lines) << b.text;
}

TEST(TextBlock, Is183WideAndAsHighAsItsLinesInTheFormsLineHeight)
{
    TfrmTemp renderer;
    QImage bitmap;
    renderer.RenderTextBlock(QStringLiteral("짧은 말"), bitmap);
    EXPECT_EQ(bitmap.size(), QSize(183, renderer.lineHeight() + 10));
    EXPECT_TRUE(regionHasInk(bitmap, QRect(0, 0, 183, 14)));

    const QString longText = QStringLiteral("선생님의 한마디: 아주 잘 썼어요. 다음에는 문단을 나누어 보세요.\n둘째 줄");
    const int lines = int(renderer.memo2Lines(longText).size());
    EXPECT_GE(lines, 3);
    renderer.RenderTextBlock(longText, bitmap);
    EXPECT_EQ(bitmap.size(), QSize(183, renderer.lineHeight() * lines + 10));

    // An empty comment has no lines: its picture is the 10-pixel margin alone.
    renderer.RenderTextBlock(QString(), bitmap);
    EXPECT_EQ(bitmap.size(), QSize(183, 10));
}

} // namespace
