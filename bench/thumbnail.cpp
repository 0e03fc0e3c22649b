// The correction thumbnail as a save makes it: page 1 of the answer drawn with its 50 marks,
// its comment beside it, the watermark, the JPEG (CorrectionSession::saveThumbnail, as the
// save calls it). Goal: the whole within 25 ms, warm: a save after the first, fonts ready and
// the picture the session keeps from the last save at hand. The first save of a correction
// opened anew, whose picture is made fresh, is printed beside it.
// And the encoding alone through Thumbnail::encode against TurboJPEG alone (tjCompress2 with
// the same settings on the same pixels, its handle made once) in the same run. Goal: at most
// 1.1 x.

#include "BenchSupport.h"
#include "DemoData.h"
#include "board/TDrawTool.h"
#include "platform/DataPacket.h"
#include "platform/Fonts.h"
#include "teacher/CorrectionSession.h"
#include "teacher/Thumbnail.h"

#include <QPainter>
#include <malloc.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

QImage makePicture()
{
    QImage page(650, 880, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 240));
    {
        QPainter p(&page);
        p.setPen(QColor(120, 170, 120));
        for (int x = 10; x + 29 <= page.width(); x += 29)
            for (int y = 10; y + 29 <= page.height(); y += 29)
                p.drawRect(x, y, 29, 29);
        p.setFont(makeFont(QStringLiteral("NanumGothic"), 18));
        p.setPen(Qt::black);
        const QString line = QString::fromUtf8("어린왕자를읽고나는별에대하여생각했다");
        for (int row = 0; row < 29; ++row)
            for (int col = 0; col < 20 && col < line.size(); ++col)
                p.drawText(QRect(10 + col * 29 + 29, 10 + row * 29, 29, 29), Qt::AlignCenter, line.mid((col + row) % line.size(), 1));
        p.setPen(QPen(Qt::red, 2));
        for (int i = 0; i < 60; ++i)
            p.drawEllipse(20 + (i * 37) % 580, 20 + (i * 53) % 820, 40, 24);
    }
    QImage comment(250, 600, QImage::Format_RGB32);
    comment.fill(Qt::white);
    {
        QPainter p(&comment);
        p.setFont(makeFont(QStringLiteral("NanumGothic"), 14));
        for (int i = 0; i < 20; ++i)
            p.drawText(4, 20 + i * 24, QString::fromUtf8("주어와 서술어를 맞추세요. %1").arg(i));
    }
    QImage picture = Thumbnail::compose(page, comment, 250);
    Thumbnail::drawWatermark(picture, Thumbnail::watermarkText());
    return picture;
}

const QImage &picture()
{
    static const QImage image = makePicture();
    return image;
}

struct TurboJpeg {
    tjhandle handle = tjInitCompress();
    ~TurboJpeg() { tjDestroy(handle); }
    unsigned long encode(const QImage &image)
    {
        unsigned char *out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                    TJPF_BGRX, &out, &size, TJSAMP_420, Thumbnail::kQuality, TJFLAG_ACCURATEDCT);
        tjFree(out);
        return size;
    }
};

void BM_ThumbnailEncode(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Thumbnail::encode(picture()).size());
}
BENCHMARK(BM_ThumbnailEncode)->Unit(benchmark::kMicrosecond);

void BM_TurboJpegAlone(benchmark::State &state)
{
    TurboJpeg tj;
    for (auto _ : state)
        benchmark::DoNotOptimize(tj.encode(picture()));
}
BENCHMARK(BM_TurboJpegAlone)->Unit(benchmark::kMicrosecond);

// The seeded correction of the three-page answer, with page 1 carrying 50 marks of every kind
// and a comment of fifteen lines.
void openBusyCorrection(CorrectionSession &session)
{
    DataPacket::read(DemoData::gridAnswer(DemoData::kGridPupil), session.cdEditor);
    DataPacket::read(DemoData::gridCorrection(), session.cdTeacher);
    session.buildPages(QString());
    session.showPage(0);
    QList<MarkRecord> marks;
    for (int i = 0; i < 50; ++i) {
        MarkRecord m;
        m.Left = 20 + (i * 67) % 560;
        m.Top = 20 + (i * 131) % 800;
        m.Right = m.Left + 40 + i % 3 * 20;
        m.Bottom = m.Top + 25;
        m.FontSize = 10;
        m.FontName = QStringLiteral("굴림체");
        m.FontColor = 255;
        m.DrawTool = toOrdinal(TDrawTool::dt11)
            + i % (toOrdinal(TDrawTool::dtNumber) - toOrdinal(TDrawTool::dt11));
        m.Strings = m.DrawTool == toOrdinal(TDrawTool::dtText) ? QStringLiteral("문장을 짧게") : QString();
        m.Key = i;
        marks << m;
    }
    session.setShownMarks(marks);
    QStringList comment;
    for (int i = 1; i <= 15; ++i)
        comment << QStringLiteral("(%1) 주어와 서술어가 서로 어울리지 않습니다. 다시 써 보세요.").arg(i);
    session.setShownComment(comment.join(QStringLiteral("\r\n")));
    // The teacher is on page 2 when saving: page 1's picture is drawn anew for the thumbnail.
    session.showPage(1);
}

constexpr int kCommentColumn = 220; // the page comment's width in the workspace

QByteArray wholeThumbnail(CorrectionSession &session)
{
    return session.saveThumbnail(kCommentColumn);
}

void BM_WholeThumbnail(benchmark::State &state)
{
    CorrectionSession session;
    openBusyCorrection(session);
    for (auto _ : state)
        benchmark::DoNotOptimize(wholeThumbnail(session).size());
}
BENCHMARK(BM_WholeThumbnail)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        const QImage &image = picture();
        std::printf("\npicture %d x %d, JPEG %lld bytes\n", image.width(), image.height(),
                    static_cast<long long>(Thumbnail::encode(image).size()));
        const auto &t = reporter.times;
        if (t.count("BM_ThumbnailEncode") && t.count("BM_TurboJpegAlone"))
            std::printf("runs above: Thumbnail::encode / tjCompress2 = %.2f x\n",
                        t.at("BM_ThumbnailEncode") / t.at("BM_TurboJpegAlone"));
        TurboJpeg tj;
        const auto best = fastestInTurn(40, {[&] { benchmark::DoNotOptimize(Thumbnail::encode(image).size()); },
                                             [&] { benchmark::DoNotOptimize(tj.encode(image)); }});
        std::printf("taken in turn, fastest of 40 (us): Thumbnail::encode %.0f, tjCompress2 %.0f\n", best[0], best[1]);
        std::printf("Thumbnail::encode / tjCompress2 = %.2f x (goal: at most 1.1 x)\n", best[0] / best[1]);

        // Each save is timed from a heap that holds no free memory at hand: what the runs before
        // it freed is given back to the system first (more than a program ever gives back by
        // itself), so that no memory an earlier run left in the heap, as the Google Benchmark
        // loops above leave plenty, spares it a page fault. The picture a session keeps is its
        // own and stays.
        const auto timed = [](CorrectionSession &session) {
            malloc_trim(0);
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(wholeThumbnail(session).size());
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        CorrectionSession session;
        openBusyCorrection(session);
        const QByteArray jpeg = wholeThumbnail(session); // warm: fonts and renderer ready
        std::vector<double> times;
        for (int i = 0; i < 21; ++i)
            times.push_back(timed(session));
        std::sort(times.begin(), times.end());
        std::printf("\nthe whole thumbnail of a page with 50 marks and a comment (%lld bytes), 21 runs: "
                    "fastest %.1f ms, "
                    "median %.1f ms\n",
                    static_cast<long long>(jpeg.size()), times.front(), times[times.size() / 2]);

        // The first save of a correction opened anew: the session has no picture kept yet.
        std::vector<double> first;
        for (int i = 0; i < 7; ++i) {
            CorrectionSession opened;
            openBusyCorrection(opened);
            first.push_back(timed(opened));
        }
        std::sort(first.begin(), first.end());
        std::printf("the first save of a correction opened anew, 7 corrections: fastest %.1f ms, median %.1f ms\n",
                    first.front(), first[first.size() / 2]);
        std::printf("whole_thumbnail = %.1f ms (goal: at most 25 ms)\n", times[times.size() / 2]);
    });
}
