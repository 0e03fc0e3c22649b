// What leaves the teacher's workspace: the thumbnail sent with a correction and the two
// prints (the pupil's answer with an empty scoring table, the corrected pages with all
// comments and scores).
#include "../net/LoopbackServer.h"
#include "CorrectionFixtures.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "manuscript/TfrmTemp.h"
#include "net/ServerConfig.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Jpeg.h"
#include "platform/ReportPreview.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "teacher/CorrectedPage.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/CorrectionSession.h"
#include "teacher/Thumbnail.h"
#include "teacher/TfmeTeacher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

using testsupport::isRed;
using testsupport::redPixels;

// Unites a 1×1 rectangle for every pure-red pixel, giving the smallest rectangle that holds all
// the red ink. It stays an empty QRect when no pixel is red, which the watermark test asserts
// against.
QRect redBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Counts page objects by their "/Type /Page" entries. The trailing [^s] keeps "/Type /Pages" (the
// page-tree node) from counting. The bytes are read as Latin-1, so every byte becomes one
// character and binary streams cannot break the match.
int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

// ---------------------------------------------------------------------------------------
// The thumbnail's pieces

TEST(ThumbnailPicture, BoardThenAGapThenTheCommentColumn)
{
    // The expected size is the board's width plus the 220 column and a 6-pixel gap, by the taller
    // of board and comment. For example, 650 + 220 + 6 = 876 wide, and a 1000-high comment over an
    // 880-high board gives 1000.
    struct Case {
        const char *what;
        QSize board;
        int commentHeight;
        QSize expected;
    } cases[] = {
        {"empty comment: 10 pixels high", {650, 880}, 10, {650 + 220 + 6, 880}},
        {"comment higher than the board", {650, 880}, 1000, {876, 1000}},
        {"a small picture of an image page", {300, 200}, 10, {526, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage board(c.board, QImage::Format_RGB32);
        board.fill(Qt::blue);
        // The checks at w + 6 + 182 (green) and w + 6 + 183 (white) expect the comment picture to
        // end 183 pixels into the column, leaving the rest of the 220 white.
        QImage comment(TfrmTemp::kMemo2Width, c.commentHeight, QImage::Format_RGB32);
        comment.fill(Qt::green);
        const QImage picture = Thumbnail::compose(board, comment, 220);
        ASSERT_EQ(picture.size(), c.expected);
        const int w = c.board.width();
        EXPECT_EQ(picture.pixel(w - 1, 0), QColor(Qt::blue).rgb());
        for (int x = w; x < w + 6; ++x)
            EXPECT_EQ(picture.pixel(x, 0), QColor(Qt::white).rgb()) << "the gap, x " << x;
        EXPECT_EQ(picture.pixel(w + 6, 0), QColor(Qt::green).rgb()) << "the comment at board width + 6";
        EXPECT_EQ(picture.pixel(w + 6 + 182, c.commentHeight - 1), QColor(Qt::green).rgb());
        // What neither picture covers is white.
        EXPECT_EQ(picture.pixel(w + 6 + 183, 0), QColor(Qt::white).rgb()) << "the column beyond the comment";
        EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() - 1), QColor(Qt::white).rgb());
        // Which corner stays uncovered depends on which picture is taller. Below the board when
        // the comment is higher, below the comment otherwise.
        if (c.commentHeight > c.board.height())
            EXPECT_EQ(picture.pixel(0, picture.height() - 1), QColor(Qt::white).rgb()) << "under the board";
        else
            EXPECT_EQ(picture.pixel(w + 6, c.commentHeight), QColor(Qt::white).rgb()) << "under the comment";
    }
}

// The program is pointed at an unrelated loopback address first, so the assertion shows the
// watermark text does not follow the configured server.
TEST(ThumbnailPicture, TheWatermarkIsTheBuiltInAddressOnceInTheMiddleInRed)
{
    // Whatever server the program talks to, the picture names the course site.
    ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
    const QString text = Thumbnail::watermarkText();
    EXPECT_EQ(text, ServerConfig::defaultBaseUrl());

    const QFont font = Thumbnail::watermarkFont();
    const QFontInfo info(font);
    EXPECT_TRUE(info.family() == QLatin1String("Arial") || info.family() == QLatin1String("Liberation Sans"))
        << info.family().toStdString() << ": Arial or its metric twin";
    EXPECT_TRUE(info.bold());
    EXPECT_TRUE(info.italic());
    // 24 points × 96 / 72 = 32 pixels.
    EXPECT_EQ(font.pixelSize(), 32) << "24 points on a 96-dpi screen";

    // Two heights are tried so that vertical centring is checked against more than one picture
    // size.
    for (const QSize size : {QSize(876, 880), QSize(876, 1400)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        Thumbnail::drawWatermark(picture, text);
        const QRect ink = redBounds(picture);
        ASSERT_FALSE(ink.isEmpty());
        const QFontMetrics metrics(font);
        // One line, as wide as the text, centred both ways (italic leans a few pixels).
        EXPECT_LE(ink.height(), metrics.height());
        // The tolerances allow for the italic slant, which widens and shifts the ink box by a few
        // pixels either way.
        EXPECT_NEAR(ink.width(), metrics.horizontalAdvance(text), 12);
        EXPECT_NEAR(ink.center().x(), size.width() / 2, 6);
        EXPECT_NEAR(ink.center().y(), size.height() / 2, 8);
        // Pure red ink on an untouched ground: nothing but the text changed.
        EXPECT_GT(redPixels(picture, ink), 400);
        // A pixel two to the left of and above the ink box must still be white, so nothing was
        // painted around the text.
        EXPECT_EQ(picture.pixel(ink.left() - 2, ink.top() - 2), QColor(Qt::white).rgb());
    }
}

TEST(ThumbnailPicture, BaselineJpegAtQualityNinetyFullSize)
{
    QImage picture(876, 880, QImage::Format_RGB32);
    picture.fill(Qt::white);
    Thumbnail::drawWatermark(picture, Thumbnail::watermarkText());
    const QByteArray jpeg = Thumbnail::encode(picture);

    const testsupport::JpegHeader header = testsupport::readJpegHeader(jpeg);
    // Only one start-of-frame marker may appear, and it must be SOF0.
    EXPECT_EQ(header.frames, QList<int>{0xC0}) << "baseline (SOF0), never progressive (SOF2)";
    EXPECT_EQ(header.precision, 8);
    EXPECT_EQ(header.components, 3) << "24-bit colour";
    EXPECT_EQ(header.size, picture.size()) << "full size";

    // The luminance table of quality 90: the standard table scaled by 20 %.
    static constexpr int kStandardLuminance[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // Each standard entry is scaled to 20 % with rounding and clamped to 1..255. For example, 16
    // gives (320 + 50) / 100 = 3 and 11 gives (220 + 50) / 100 = 2. Comparing sums makes the check
    // independent of the order in which the file stores the 64 entries.
    int expected = 0;
    for (int q : kStandardLuminance)
        expected += qBound(1, (q * 20 + 50) / 100, 255);
    int sum = 0;
    for (int q : header.luminance)
        sum += q;
    ASSERT_EQ(header.luminance.size(), 64);
    EXPECT_EQ(sum, expected);
    // Decoding the bytes back must give a picture of the same size, so the output is a readable
    // JPEG and not only a well-formed header.
    EXPECT_EQ(Jpeg::decode(jpeg).size(), picture.size());
}

// ---------------------------------------------------------------------------------------
// The workspace's pictures and prints

namespace {

// Shares one shown 1000×689 workspace among the workspace tests. Printing is redirected so that
// each shown report is recorded instead of opened, and dialogs are recorded by RecordingDialogs.
class TeacherOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(1000, 689);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // Only the report's address is kept, so tests can assert which of the frame's reports
        // (Report or Report2) was shown.
        frame.showReport = [this](const Report::BandReport &r) { shownReports << &r; };
    }

    void open(const QByteArray &answer = DemoData::gridAnswer(DemoData::kGridPupil),
              const QByteArray &correction = {})
    {
        testsupport::openInFrame(frame, answer, correction);
    }

    // The combo's index is 0-based, so page 1 is index 0. The change handler is then called
    // explicitly so the board moves to that page.
    void goToPage(int page)
    {
        frame.cmbList->setCurrentIndex(page - 1);
        frame.cmbListChange();
    }

    // Returns the first text box of the band with that exact name, or nullptr when there is none.
    static const Report::TextBox *textBox(const Report::Band &band, const QString &name)
    {
        for (const Report::TextBox &t : band.texts)
            if (t.name == name)
                return &t;
        return nullptr;
    }

    // The text a box of a band prints for a record (-1 outside data bands).
    static QString printed(const Report::BandReport &report, const char *band, const QString &box, int row = -1)
    {
        const Report::Band *b = report.band(QString::fromLatin1(band));
        if (!b)
            return QStringLiteral("<no band %1>").arg(QString::fromLatin1(band));
        const Report::TextBox *t = textBox(*b, box);
        return t ? report.expand(*b, row, t->text) : QStringLiteral("<no box %1>").arg(box);
    }

    // Names of the visible master-data bands, in the report's band order. The answer print is
    // expected to show exactly one, chosen by the sheet kind.
    static QStringList visibleDataBands(const Report::BandReport &report)
    {
        QStringList names;
        for (const Report::Band &b : report.bands())
            if (b.kind == Report::BandKind::MasterData && b.visible)
                names << b.name;
        return names;
    }

    // Walks the set from its first record to eof, so the set's cursor is left past the last record
    // afterwards.
    static QStringList column(RecordSet &set, const char *field)
    {
        QStringList values;
        for (set.first(); !set.eof(); set.next())
            values << set.field(QString::fromLatin1(field)).asText();
        return values;
    }

    // Declared before frame, so the recording dialogs are constructed before the workspace and
    // destroyed after it.
    RecordingDialogs dialogs;
    TfmeTeacher frame;
    QList<const Report::BandReport *> shownReports;
};


} // namespace

// Every kind of mark, once, laid out over a page, with its text left empty where the kind
// fills one in when first drawn, and a few beyond the page's right edge.
QByteArray everyKindCorrection()
{
    // One mark per drawing tool, six to a row, each 90×60. For example, kind 7 sits at Left 20 +
    // 1·105 = 125, Top 20 + 1·140 = 160. Even kinds carry "고침" and odd kinds are left empty. Only
    // kinds divisible by 5 carry a report point.
    RecordSet set = CorrectionRecords::newSet();
    QList<MarkRecord> marks;
    for (int kind = 0; kind < kDrawToolCount; ++kind) {
        MarkRecord m;
        m.Left = 20 + (kind % 6) * 105;
        m.Top = 20 + (kind / 6) * 140;
        m.Right = m.Left + 90;
        m.Bottom = m.Top + 60;
        m.DrawTool = kind;
        m.Key = kind;
        m.Strings = kind % 2 ? QString() : QStringLiteral("고침");
        m.reportPoint = kind % 5 ? QString() : QString::number(kind);
        marks << m;
    }
    // A copy of dt43's mark is widened from x 500 to 900, past the right edge of the 650-pixel
    // manuscript board.
    MarkRecord wide = marks.at(toOrdinal(TDrawTool::dt43));
    wide.Left = 500;
    wide.Right = 900; // a sawtooth running off the page
    marks << wide;
    // Index 0 is page 1, stored with the marks and a page comment.
    CorrectionRecords::storePage(set, 0, marks, QStringLiteral("모든 부호"));
    set.mergeChangeLog();
    return DataPacket::write(set);
}

// The board shows a page through the painter every other picture of a corrected page uses:
// the board's picture equals the painter's, pixel for pixel, on every page of the demo
// answers with the seeded correction and with every kind of mark. The painter reads its marks
// from a session of its own, without a window.
TEST_F(TeacherOutput, TheBoardShowsEachPageAsThePainterPaintsIt)
{
    struct Case {
        const char *name;
        QByteArray answer;
        QByteArray correction;
    };
    const Case cases[] = {
        {"manuscript, seeded correction", DemoData::gridAnswer(DemoData::kGridPupil),
         DemoData::gridCorrection()},
        {"manuscript, every kind", DemoData::gridAnswer(DemoData::kGridPupil), everyKindCorrection()},
        {"blank page, seeded correction", DemoData::blankAnswer(DemoData::kBlankPupil),
         DemoData::gridCorrection()},
        {"scanned, every kind", DemoData::scanAnswer(DemoData::kScanPupil, 2), everyKindCorrection()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.answer, c.correction);
        // A second session, opened from the same sources without any window, supplies the marks
        // and page pictures that the painter draws from.
        CorrectionSession alone;
        alone.open(testsupport::sources(c.answer, c.correction), QString());
        ASSERT_EQ(alone.pageCount(), frame.cmbList->count());
        int marked = 0;
        for (int page = 1; page <= frame.cmbList->count(); ++page) {
            goToPage(page);
            const PageRecords records = alone.page(page - 1);
            marked += int(records.marks.size());
            // The board image is converted to the painted picture's format before comparing,
            // because QImage equality also tells formats apart.
            const QImage painted = renderCorrectedPage(alone.pagePicture(page - 1), records.marks);
            ASSERT_EQ(painted.size(), frame.Board->BoardImage.size()) << "page " << page;
            EXPECT_TRUE(painted == frame.Board->BoardImage.convertToFormat(painted.format()))
                << "page " << page;
        }
        // At least one page must have had marks, so the equality was not shown only on unmarked
        // pages.
        EXPECT_GT(marked, 0);
    }
}

// A save draws its thumbnail in one pass into one picture: the same pixels as the corrected
// page (as the board and the prints paint it) and the comment's picture composed and
// watermarked, whichever page is shown and at whatever screen ratio, on every kind of answer,
// with marks running off the page and a comment higher than the page. The next save draws
// over the same picture and leaves nothing of the last.
TEST(SaveThumbnail, IsTheCorrectedPageAndItsCommentComposedAndWatermarked)
{
    // Each case names the page shown at save time and the screen pixel ratio. It may also set page
    // 1's comment, or add a mark below the page's foot.
    struct Case {
        const char *what;
        QByteArray answer;
        QByteArray correction;
        int shown; // the page shown when saving (0-based)
        qreal ratio = 1;
        std::optional<QString> comment = {}; // page 1's comment, when set
        bool marksPastTheFoot = false;
    };
    // Ninety numbered lines, joined by CRLF, make a comment taller than the 880-pixel page.
    QStringList longComment;
    for (int i = 1; i <= 90; ++i)
        longComment << QStringLiteral("(%1) 주어와 서술어가 서로 어울리지 않습니다.").arg(i);
    const QByteArray grid = DemoData::gridAnswer(DemoData::kGridPupil);
    const Case cases[] = {
        {"manuscript, seeded correction, page 2 shown", grid, DemoData::gridCorrection(), 1},
        {"manuscript, every kind off the edge, page 1 shown", grid, everyKindCorrection(), 0},
        {"manuscript, page 1 shown at 200 %", grid, everyKindCorrection(), 0, 2},
        {"blank page", DemoData::blankAnswer(DemoData::kBlankPupil), DemoData::gridCorrection(), 1},
        {"scanned", DemoData::scanAnswer(DemoData::kScanPupil, 2), everyKindCorrection(), 1},
        {"a comment higher than the page, marks past its foot", grid, everyKindCorrection(), 1, 1,
         longComment.join(QStringLiteral("\r\n")), true},
        {"no comment", grid, everyKindCorrection(), 1, 1, QString()},
    };
    constexpr int kColumn = 220;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CorrectionSession session;
        // The ratio is set before open, so the session's pictures are made at that ratio from the
        // start.
        session.shownPixelRatio = c.ratio;
        session.open(testsupport::sources(c.answer, c.correction), QString());
        // Page 1 is shown first so that setShownComment and setShownMarks apply to it. The case's
        // page is shown afterwards, and the save then happens away from page 1 whenever shown is
        // not 0.
        session.showPage(0);
        if (c.comment)
            session.setShownComment(*c.comment);
        if (c.marksPastTheFoot) {
            QList<MarkRecord> marks = session.shownPage().marks;
            // A copy of page 1's first mark is moved to 860..940, so it reaches past the page's
            // foot.
            MarkRecord low = marks.first();
            low.Top = 860;
            low.Bottom = 940;
            marks << low;
            session.setShownMarks(marks);
        }
        session.showPage(c.shown);

        // The expected picture is always built from page 1 (index 0), whatever page is shown. It
        // is recomputed on each call, so it picks up the latest comment.
        const auto expected = [&] {
            const PageRecords first = session.page(0);
            QImage comment;
            TfrmTemp::instance().RenderTextBlock(CorrectionSession::commentAsShown(first.comment), comment);
            QImage picture = Thumbnail::compose(renderCorrectedPage(session.pagePicture(0), first.marks),
                                                comment, kColumn);
            Thumbnail::drawWatermark(picture, Thumbnail::watermarkText());
            return picture;
        };
        const QImage before = expected();
        // drawn is a reference into the session's own picture, which the next save repaints.
        // before was computed separately and stays as it was.
        const QImage &drawn = session.saveThumbnailPicture(kColumn); // no copy: the next save draws over it
        ASSERT_EQ(drawn.size(), before.size());
        EXPECT_TRUE(drawn == before);
        // The board area is the picture less the comment column and the gap. Red there can only
        // come from page 1's marks or the watermark.
        const QRect board(0, 0, before.width() - kColumn - Thumbnail::kGap, before.height());
        EXPECT_GT(redPixels(drawn, board), 200) << "page 1's marks";

        // Another save after page 1's comment changed, over the picture kept from the first.
        session.showPage(0);
        session.setShownComment(QStringLiteral("다시 고쳐 쓰세요."));
        session.showPage(c.shown);
        const QImage after = expected();
        EXPECT_TRUE(session.saveThumbnailPicture(kColumn) == after);
        // The two expected pictures must differ, so the second equality cannot pass by leaving the
        // first picture untouched.
        EXPECT_FALSE(after == before);
    }
}

TEST_F(TeacherOutput, TheThumbnailIsTheBoardShownWithItsCommentAndWatermark)
{
    // The seeded correction opens on page 1, so the board already shows page 1's marks and Memo2
    // holds its comment.
    open(DemoData::gridAnswer(DemoData::kGridPupil), DemoData::gridCorrection());
    // Page 1 of the seeded correction has marks and a two-line comment.
    QImage picture = frame.ThumbnailPicture();
    const QImage board = frame.Board->BoardImage;
    EXPECT_EQ(frame.Memo2->width(), 220);
    QImage comment;
    TfrmTemp::instance().RenderTextBlock(frame.Memo2->toPlainText(), comment);
    // 650 + 220 + 6 = 876 wide, by the board's 880 high.
    EXPECT_EQ(picture.size(), QSize(650 + 220 + 6, 880));
    EXPECT_EQ(picture.copy(0, 0, 650, 880), board) << "the board as shown, marks included";
    // The comment starts at x 656, the board's 650 plus the 6-pixel gap.
    EXPECT_EQ(picture.copy(656, 0, comment.width(), comment.height()), comment);
    EXPECT_GT(redPixels(picture, QRect(0, 0, 650, 880)), 200) << "page 1's marks";

    const QImage marked = frame.MakeThumbnail();
    EXPECT_EQ(marked.size(), picture.size());
    // The strip spans x 300..575 and y 420..459, around the picture's centre (438, 440). After
    // watermarking it must hold over 300 more red pixels than before.
    EXPECT_GT(redPixels(marked, QRect(300, 420, 276, 40)), redPixels(picture, QRect(300, 420, 276, 40)) + 300)
        << "the watermark across the middle";

    // An empty comment still widens the picture by the column and the gap.
    frame.Memo2->clear();
    // Even with an empty comment, the picture keeps the column and the gap: 650 + 220 + 6.
    EXPECT_EQ(frame.ThumbnailPicture().size(), QSize(876, 880));
}

TEST_F(TeacherOutput, TheAnswerPrintHasTheBandOfItsSheetKindAndAnEmptyScoringTable)
{
    const QByteArray blank = DemoData::blankAnswer(DemoData::kBlankPupil);
    const RecordSet blankSheet = DataPacket::read(blank);
    // blankSheet is const, so its records are copied into walk to move a cursor over them and read
    // the pupil's text.
    RecordSet walk;
    walk.copyFrom(blankSheet);
    walk.first();
    const QStringList pupilsLines = AnswerSheet::splitLines(walk.field(u"LText").asText());
    ASSERT_GE(pupilsLines.size(), 3);

    // records is the expected count of print records, and -1 skips that check.
    struct Case {
        const char *what;
        QByteArray answer;
        QStringList bands;
        int records;
    } cases[] = {
        {"grid", DemoData::gridAnswer(DemoData::kGridPupil), {"MasterData1"}, -1},
        {"blank: the lines as the pupil broke them", blank, {"MasterData2"}, int(pupilsLines.size())},
        {"scan", DemoData::scanAnswer(DemoData::kScanPupil, 2), {"MasterData3"}, 2},
        {"no record: no band", DataPacket::write(RecordSet(FieldLists::answerSheet())), {}, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfmeTeacher f;
        f.showReport = [this](const Report::BandReport &r) { shownReports << &r; };
        testsupport::openInFrame(f, c.answer);
        // Scores on the screen never reach the answer print.
        f.scores().setEditText(2, 2, QStringLiteral("50"));
        f.scores().setDeduction(true);
        f.setReportPoint(QStringLiteral("30"));
        shownReports.clear();
        f.btnClick(TfmeTeacher::TagPrintAnswer);
        ASSERT_EQ(shownReports.size(), 1);
        const Report::BandReport &report = f.Prints.Report;
        ASSERT_EQ(shownReports[0], &report);
        EXPECT_EQ(visibleDataBands(report), c.bands);

        RecordSet &print = f.Prints.cdPrint;
        if (c.records >= 0)
            EXPECT_EQ(print.recordCount(), c.records);
        if (QByteArray(c.what) == "grid") {
            // Every grid row, cell by cell, as the page material has it.
            ASSERT_EQ(print.recordCount(), f.cdTempEditor.recordCount());
            // The first row, row 5 and the last row are compared cell by cell, L1 to L21, against
            // the page material.
            for (int row : {0, 5, print.recordCount() - 1})
                for (int cell = 1; cell <= 21; ++cell) {
                    f.cdTempEditor.moveTo(row);
                    EXPECT_EQ(printed(report, "MasterData1", QStringLiteral("L%1").arg(cell), row),
                              f.cdTempEditor.field(QStringLiteral("L%1").arg(cell)).asText());
                }
        } else if (QByteArray(c.what).startsWith("blank")) {
            EXPECT_EQ(column(print, "LText"), pupilsLines);
            // The screen wraps the pupil's text into more records than the lines the pupil broke,
            // while the print keeps one record per pupil line.
            EXPECT_LT(pupilsLines.size(), f.cdTempEditor.recordCount()) << "the screen wraps, the print does not";
        } else if (QByteArray(c.what) == "scan") {
            print.first();
            EXPECT_EQ(Report::pictureFromValue(print.field(u"LImage").asBytes()).size(), QSize(600, 800));
        }

        // The summary: two empty boxes, then the scoring table with its indents and no score.
        EXPECT_EQ(printed(report, "ReportSummary1", "Criterion0"), QStringLiteral("채점기준"));
        EXPECT_EQ(printed(report, "ReportSummary1", "Criterion1"), QStringLiteral("   내용"));
        EXPECT_EQ(printed(report, "ReportSummary1", "Criterion2"), QStringLiteral("    1. 초점"));
        EXPECT_EQ(printed(report, "ReportSummary1", "Criterion5"), QStringLiteral("    1. 원고지작성법"));
        EXPECT_EQ(printed(report, "ReportSummary1", "Criterion8"), QStringLiteral("   감점-분량미달"));
        EXPECT_EQ(printed(report, "ReportSummary1", "Points8"), QStringLiteral("(-20)"));
        // Score1 to Score8 stay empty in the answer print, although a score was set on screen.
        for (int row = 1; row <= 8; ++row)
            EXPECT_EQ(printed(report, "ReportSummary1", QStringLiteral("Score%1").arg(row)), QString()) << row;
        EXPECT_EQ(report.band(QStringLiteral("ReportSummary1"))->texts.value(0).rect.size(), QSizeF(548, 164));
        EXPECT_EQ(report.band(QStringLiteral("ReportSummary1"))->texts.value(1).rect.size(), QSizeF(156, 164));

        // Pages: every record once, the summary once at the end.
        const QList<Report::Page> pages = report.prepare();
        ASSERT_FALSE(pages.isEmpty());
        QList<int> rows;
        int summaries = 0;
        for (const Report::Page &p : pages)
            for (const Report::PlacedBand &b : p.bands) {
                if (b.row >= 0)
                    rows << b.row;
                summaries += report.bands().at(b.band).kind == Report::BandKind::Summary;
            }
        QList<int> all;
        // The expected rows run from 0 to the record count minus 1, but only when the case has a
        // visible band. For the no-record case the list stays empty, although print holds 21
        // records.
        for (int i = 0; c.bands.size() && i < print.recordCount(); ++i)
            all << i;
        EXPECT_EQ(rows, all);
        EXPECT_EQ(summaries, 1);
        // The summary must be the last band placed on the last page.
        EXPECT_EQ(report.bands().at(pages.last().bands.last().band).kind, Report::BandKind::Summary);
    }
}

TEST_F(TeacherOutput, ALongBlankPageLinePrintsWhole)
{
    RecordSet sheet(FieldLists::answerSheet());
    // Fourteen syllables and a blank, repeated 20 times, give a 300-character line that cannot fit
    // one printed line.
    const QString paragraph = QStringLiteral("가나다라마바사아자차카타파하 ").repeated(20);
    AnswerSheet::appendTextSheet(sheet, QStringLiteral("1"), QStringLiteral("짧은 줄\r\n") + paragraph);
    open(DataPacket::write(sheet));
    frame.FillAnswerPrint();
    const Report::BandReport &report = frame.Prints.Report;
    const QList<Report::Page> pages = report.prepare();
    // Record 0 is the short line, at a single 20-pixel height. Record 1 must grow past three such
    // lines.
    ASSERT_EQ(pages.first().bands.size(), 3); // two lines and the summary
    EXPECT_EQ(pages.first().bands[0].height, 20);
    EXPECT_GT(pages.first().bands[1].height, 60) << "the paragraph wraps in its band instead of being cut";
    EXPECT_EQ(printed(report, "MasterData2", "LText", 1), paragraph);
}

TEST_F(TeacherOutput, TheCorrectionPrintHasEveryPageItsCommentAndTheScores)
{
    // The score sheet flag is set before opening, because the point box is filled as the workspace
    // opens.
    frame.FScoreSheet = QStringLiteral("Y");
    open(DemoData::gridAnswer(DemoData::kGridPupil), DemoData::gridCorrection());
    ASSERT_EQ(frame.ComboBox1->currentText(), QString::fromLatin1(DemoData::kGridCorrectionPoint));
    frame.btnClick(TfmeTeacher::TagPrintCorrection);
    ASSERT_EQ(shownReports, QList<const Report::BandReport *>{&frame.Prints.Report2});
    const Report::BandReport &report = frame.Prints.Report2;

    // After the print the board shows the last page.
    EXPECT_EQ(frame.FShownPage, 2);
    EXPECT_EQ(frame.cmbList->currentIndex(), 2);
    EXPECT_EQ(frame.Board->Items().Count(), 3) << "page 3's marks";

    // One record per page: the board picture with its marks and the page comment.
    RecordSet &print = frame.Prints.cdPrint;
    ASSERT_EQ(print.recordCount(), 3);
    const int marksOnPage[] = {5, 0, 3};
    for (int i = 0; i < 3; ++i) {
        print.moveTo(i);
        const QImage page = Report::pictureFromValue(print.field(u"LImage").asBytes());
        EXPECT_EQ(page.size(), QSize(650, 880)) << i;
        // More than 100 red pixels must appear exactly on the pages that have marks, page 2 having
        // none.
        EXPECT_EQ(redPixels(page, page.rect()) > 100, marksOnPage[i] > 0) << "page " << i + 1;
    }
    EXPECT_EQ(column(print, "LText"),
              (QStringList{QStringLiteral("(1) 문장이 너무 길어요. 두 문장으로 나누어 보세요.\r\n"
                                          "책을 처음 읽었을 때와 다시 읽었을 때를 견준 점이 좋아요."),
                           QString(), QStringLiteral("(1) 이 문단의 생각을 한 가지 예로 더 보여 주면 좋겠어요.")}));
    EXPECT_EQ(printed(report, "MasterData1", "LText", 0).left(3), QStringLiteral("(1)"));
    const Report::Band *pages = report.band(QStringLiteral("MasterData1"));
    EXPECT_EQ(pages->pictures.value(0).rect.size(), QSizeF(464, 792));
    // The comment frame starts at x 36 + 464 = 500, right of the picture, and is 220 wide by the
    // picture's 792 high.
    EXPECT_EQ(textBox(*pages, QStringLiteral("LTextFrame"))->rect, QRectF(36 + 464, 0, 220, 792));

    // The overall comment line by line; the scores and the total.
    EXPECT_EQ(column(frame.Prints.cdPrint2, "L1"),
              (QStringList{QStringLiteral("어린 왕자의 여행을 차례대로 잘 정리했어요."),
                           QStringLiteral("다음에는 내 생각을 조금 더 길게 써 보세요.")}));
    // The expected scores add up: 40 + 15 = 55, 8 + 7 + 9 = 24, and 55 + 24 − 20 = 59, the
    // expected total. The last row shows the deduction as -20 because the seeded correction ticks
    // it.
    const char *scores[] = {"55", "40", "15", "24", "8", "7", "9", "-20"};
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(printed(report, "ReportSummary1", QStringLiteral("Score%1").arg(row)),
                  QString::fromLatin1(scores[row - 1]))
            << row;
    EXPECT_EQ(printed(report, "ReportSummary1", "reportpoint"), QStringLiteral("59"));
    // Variables by their exact names only.
    for (const char *other : {"ReportPoint", "reportPoint", "P1", "p9", "p0", "p10"})
        EXPECT_EQ(frame.Prints.Report2GetValue(QString::fromLatin1(other)), QString()) << other;
    EXPECT_EQ(frame.Prints.ReportGetValue(QStringLiteral("reportpoint")), QString());
    EXPECT_EQ(printed(report, "ReportSummary1", "Criterion3"), QStringLiteral("    2. 서평"));
    EXPECT_EQ(textBox(*report.band(QStringLiteral("ReportSummary1")), QStringLiteral("Criterion3"))->rect.width(), 352);
    EXPECT_EQ(textBox(*report.band(QStringLiteral("ReportSummary1")), QStringLiteral("reportpoint"))->rect.size(),
              QSizeF(140, 180));

    // Each corrected page on a page of its own, then the comment and the table.
    const QList<Report::Page> prepared = report.prepare();
    ASSERT_EQ(prepared.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QList<int> pageRows;
        for (const Report::PlacedBand &b : prepared[i].bands)
            if (report.bands().at(b.band).name == QLatin1String("MasterData1"))
                pageRows << b.row;
        EXPECT_EQ(pageRows, QList<int>{i});
    }

    // Without the deduction the row shows "0"; the point box's text goes as it stands.
    frame.CheckBox1->setChecked(false);
    frame.CheckBox1Click();
    frame.FScoreSheet = QStringLiteral("N"); // a total the teacher types
    frame.setReportPoint(QStringLiteral(" 07"));
    frame.FillCorrectionPrint();
    EXPECT_EQ(printed(report, "ReportSummary1", "Score8"), QStringLiteral("0"));
    EXPECT_EQ(printed(report, "ReportSummary1", "reportpoint"), QStringLiteral(" 07"));
}

// The text of a PDF file as pdftotext reads it.
QString pdfText(const QString &pdf)
{
    // Waits up to 60 seconds. On a timeout or a non-zero exit, a marker string carrying
    // pdftotext's error output is returned, so later text searches fail instead of matching.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text without blanks and line breaks, where a line is broken being of no matter (the PDF's
// font maps its blank to U+0001, which pdftotext passes on).
QString withoutBlanks(QString text)
{
    // Strips every whitespace character and U+0001, so a line broken anywhere by the layout still
    // matches as one run.
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{1}]")));
    return text;
}

TEST_F(TeacherOutput, ALongPageCommentPrintsEveryLine)
{
    // Comments a correction may hold (saved before the 55-line rule counted the lines the
    // memo shows, or written by number marks and pastes): every line reaches the paper, in
    // order, beside its page and, what the column does not hold, right after it.
    const QString syllables = QStringLiteral("가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노도로모보소오조초코토포호구누두루");
    // Each line is a two-digit number followed by length - 2 syllables, so lines are length
    // characters long and tell themselves apart. For example, (55, 15) gives "01" plus 13
    // syllables. Lines from 100 on carry three digits and are one character longer.
    auto comment = [&](int lines, int length) {
        QStringList all;
        for (int i = 1; i <= lines; ++i)
            all << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + syllables.left(length - 2);
        return all;
    };
    struct Case {
        const char *what;
        QStringList lines;
        bool continued;
    } cases[] = {
        {"55 short lines stay beside the page", comment(55, 15), false},
        {"30 lines of 46 characters", comment(30, 46), true},
        {"400 lines", comment(400, 30), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordSet working = CorrectionRecords::newSet();
        // Index 0 is page 1, which gets the long comment. Page 2's short comment must follow all
        // of page 1's lines.
        CorrectionRecords::storePage(working, 0, {}, c.lines.join(QStringLiteral("\r\n")));
        CorrectionRecords::storePage(working, 1, {}, QStringLiteral("둘째 쪽"));
        RecordSet saved = CorrectionRecords::newSet();
        // The upload set is built with an overall comment and default scores, then opened as a
        // downloaded correction.
        CorrectionRecords::buildUploadSet(working, saved, QStringLiteral("총평"), {});
        TfmeTeacher f;
        f.resize(1000, 689);
        f.show();
        f.showReport = [](const Report::BandReport &) {};
        testsupport::openInFrame(f, DemoData::gridAnswer(DemoData::kGridPupil), DataPacket::write(saved));
        QTest::mouseClick(f.Image2, Qt::LeftButton); // 첨삭출력

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("correction.pdf"));
        f.Prints.Report2.exportPdf(pdf);
        QString text = withoutBlanks(pdfText(pdf));
        // The continuation heading appears exactly once when page 1's comment overflows its
        // column, and never when the 55 short lines fit beside the page.
        EXPECT_EQ(text.count(QStringLiteral("(1쪽첨삭지도이어서)")), c.continued ? 1 : 0);
        // A line the column breaks off goes on after the heading of the rest.
        text.remove(QStringLiteral("(1쪽첨삭지도이어서)"));
        // Each line is searched from where the previous one ended, so the lines must appear in
        // order. The lines hold no blanks, so line.size() is also the length of what was found.
        qsizetype at = 0;
        for (const QString &line : c.lines) {
            const qsizetype found = text.indexOf(withoutBlanks(line), at);
            ASSERT_GE(found, 0) << line.toStdString() << " missing from the print";
            at = found + line.size();
        }
        // Page 2's comment is searched only after the end of page 1's last line.
        EXPECT_GT(text.indexOf(QStringLiteral("둘째쪽"), at), 0) << "page 2's comment after all of page 1's";
    }
}

TEST_F(TeacherOutput, TheOverallCommentBreaksWhereTheHiddenMemoBreaksIt)
{
    open();
    // Memo3 is hidden but keeps a width of 680. That width decides where the overall comment's
    // print lines break.
    EXPECT_EQ(frame.Memo3->width(), 680);
    EXPECT_FALSE(frame.Memo3->isVisible());
    const QString longLine = QStringLiteral("책을 읽고 느낀 점을 차례대로 잘 정리했습니다. ").repeated(6);
    frame.Memo1->setPlainText(QStringLiteral("첫 줄\n") + longLine + QStringLiteral("\n\n끝"));
    frame.FillCorrectionPrint();
    const QStringList lines = column(frame.Prints.cdPrint2, "L1");
    const QFontMetrics metrics(frame.Memo3->font());
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("첫 줄"));
    EXPECT_EQ(lines.last(), QStringLiteral("끝"));
    EXPECT_EQ(lines.at(lines.size() - 2), QString()) << "an empty line stays";
    QString joined;
    // Only the broken long line is checked: the first line and the last two (the empty line and
    // "끝") are skipped. Each piece, trimmed of blanks at its ends, must fit 680 pixels in Memo3's
    // font.
    for (int i = 1; i < lines.size() - 2; ++i) {
        EXPECT_LE(metrics.horizontalAdvance(lines[i].trimmed()), 680) << lines[i].toStdString();
        joined += lines[i];
    }
    // Joining the untrimmed pieces must give the long line back exactly, so breaking drops or adds
    // no character.
    EXPECT_EQ(joined, longLine) << "broken, nothing lost";
    EXPECT_EQ(frame.Memo3->font().pixelSize(), 13);
}

TEST_F(TeacherOutput, PagesOfImagePagesPrintLargeWithoutComments)
{
    open(DemoData::gridAnswer(DemoData::kGridPupil), testsupport::imagePagesCorrection({{300, 200}, {300, 300}}));
    // A correction made of image pages opens the workspace in mode 2.
    ASSERT_EQ(frame.FMode, 2);
    frame.PrintCorrection();
    RecordSet &print = frame.Prints.cdPrint;
    ASSERT_EQ(print.recordCount(), 2);
    print.moveTo(1);
    // The second image page is printed at its own 300×300 size.
    EXPECT_EQ(Report::pictureFromValue(print.field(u"LImage").asBytes()).size(), QSize(300, 300));
    const Report::Band *pages = frame.Prints.Report2.band(QStringLiteral("MasterData1"));
    // Image pages print in a 980-high band with a 680×972 picture, and no comment text and no
    // frame on its comment box.
    EXPECT_EQ(pages->height, 980);
    EXPECT_EQ(pages->pictures.value(0).rect.size(), QSizeF(680, 972));
    EXPECT_EQ(printed(frame.Prints.Report2, "MasterData1", "LText", 0), QString());
    EXPECT_FALSE(textBox(*pages, QStringLiteral("LTextFrame"))->frame.any());

    // A workspace in board mode afterwards prints its pages with comments again.
    TfmeTeacher board;
    testsupport::openInFrame(board, DemoData::gridAnswer(DemoData::kGridPupil));
    board.FillCorrectionPrint();
    EXPECT_EQ(board.Prints.Report2.band(QStringLiteral("MasterData1"))->height, 796);
}

TEST_F(TeacherOutput, ReviewModePrintsTheCorrectionForTheAnswerButton)
{
    open(DemoData::gridAnswer(DemoData::kGridPupil), DemoData::gridCorrection());
    // In view-only mode, the answer button prints the correction report (Report2), with one record
    // per corrected page.
    frame.MakeViewOnly();
    frame.PrintStudentAnswer();
    EXPECT_EQ(shownReports, QList<const Report::BandReport *>{&frame.Prints.Report2});
    EXPECT_EQ(frame.Prints.cdPrint.recordCount(), 3);
}

TEST_F(TeacherOutput, ThePreviewPrintsAndSavesAsPdf)
{
    open(DemoData::gridAnswer(DemoData::kGridPupil), DemoData::gridCorrection());
    // With showReport cleared, printing opens the real modal preview. The recording dialogs answer
    // its save prompt with the temporary PDF path.
    frame.showReport = nullptr;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("첨삭.pdf"));
    dialogs.saveAnswer = pdf;
    int pagesShown = -1;
    // The preview is modal: look at it once it is up, save, close.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        pagesShown = preview->pageCount();
        preview->saveAsPdf();
        preview->reject();
    });
    frame.btnClick(TfmeTeacher::TagPrintCorrection);
    EXPECT_EQ(pagesShown, 3);
    EXPECT_EQ(pdfPageCount(testsupport::readFile(pdf)), 3);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join('|').toStdString();
}

// The command-line companion writes the same correction print without a window.
TEST(MaruPrintCorrection, WritesTheCorrectionPrintOfTheSeededCorrection)
{
    const QString maru = QStringLiteral(MARU_BIN_DIR "/maru");
    // The executable's path comes from MARU_BIN_DIR. The test is skipped instead of failed when
    // that file is not executable.
    if (!QFileInfo(maru).isExecutable())
        GTEST_SKIP() << "maru is not built";
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("answer.xml"));
    const QString correction = dir.filePath(QStringLiteral("correction.xml"));
    testsupport::writeFile(answer, DemoData::gridAnswer(DemoData::kGridPupil));
    testsupport::writeFile(correction, DemoData::gridCorrection());
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(maru, args);
        // Returns -1 on a 60-second timeout. Otherwise stderr is captured when asked for, and the
        // exit code is returned.
        if (!p.waitForFinished(60000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };

    const QString pdf = dir.filePath(QStringLiteral("correction.pdf"));
    // A successful run prints the seeded correction with a point of 80. It must write a PDF of
    // three pages, one per corrected page.
    ASSERT_EQ(run({"print", answer, "--correction", correction, "--point", "80", "--out", pdf}), 0);
    const QByteArray bytes = testsupport::readFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(bytes), 3);

    const struct {
        const char *what;
        QStringList args;
        int exitCode; // 1 a failure, 2 a wrong command line
        const char *message;
    } cases[] = {
        {"missing correction", {"print", answer, "--correction", dir.filePath("none.xml"), "--out", pdf}, 1, "none.xml"},
        {"not a correction", {"print", answer, "--correction", answer, "--out", pdf}, 1, "answer.xml"},
        {"point without correction", {"print", answer, "--point", "80", "--out", pdf}, 2, "--correction"},
    };
    // Each failing command line must exit with its code and name, on stderr, the file or option at
    // fault.
    for (const auto &c : cases) {
        QString err;
        EXPECT_EQ(run(c.args, &err), c.exitCode) << c.what;
        EXPECT_TRUE(err.contains(QLatin1String(c.message))) << c.what << ": " << err.toStdString();
    }
}

// What the workspace does with the server's reply, whatever the server says.
TEST_F(TeacherOutput, TheReplyDecidesWhatTheTeacherSees)
{
    std::string body;
    int status = 200;
    std::map<std::string, std::string> received;
    // The handler reads body and status by reference, so each case sets them before saving. The
    // upload's multipart files are collected by name, afresh for each request.
    LoopbackServer server([&](httplib::Server &s) {
        s.Post("/clientif", [&](const httplib::Request &req, httplib::Response &res) {
            received.clear();
            for (const auto &[name, f] : req.files)
                received[name] = f.content;
            res.status = status;
            res.set_content(body, "text/plain");
        });
    });
    ServerConfig::setBaseUrl(server.url(""));
    open(DemoData::gridAnswer(DemoData::kGridPupil), DemoData::gridCorrection());
    frame.FTeacherNo = QStringLiteral("T100");
    frame.FStudentNo = QStringLiteral("20260001");

    struct Case {
        const char *what;
        int status;
        QString reply;
        QString notice;  // shown when the correction is taken
        QString error;   // in the error box otherwise
    } cases[] = {
        {"message up to 0x03", 200, QStringLiteral("200 저장했습니다.\x03값"), QStringLiteral("저장했습니다."), {}},
        // A reply that carries no message still tells the teacher the correction was taken.
        {"no 0x03", 200, QStringLiteral("200 저장했습니다."), QStringLiteral("첨삭을 저장했습니다."), {}},
        {"an empty message before 0x03", 200, QStringLiteral("200 \x03값"), QStringLiteral("첨삭을 저장했습니다."), {}},
        {"only the status", 200, QStringLiteral("200"), QStringLiteral("첨삭을 저장했습니다."), {}},
        {"a refusal", 200, QStringLiteral("403 담당 학생이 아닙니다."), {}, QStringLiteral("담당 학생이 아닙니다.")},
        {"a reply too short to hold a status", 200, QStringLiteral("20"), {}, QStringLiteral("첨삭을 저장하지 못했습니다.")},
        {"an HTTP error", 500, QStringLiteral("200 "), {}, QStringLiteral("500")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reply body is encoded as CP949 before the server sends it.
        body = Cp949::encode(c.reply).toStdString();
        status = c.status;
        // Marking the workspace modified before each click makes every case send a save, even
        // after an earlier case succeeded.
        frame.FModified = true;
        dialogs.shown.clear();
        frame.btnSave->click();
        EXPECT_EQ(received["flag"], "T002");
        EXPECT_EQ(received["student_no"], "20260001");
        // A null error means the case expects success: one notice and the workspace no longer
        // modified. Otherwise exactly one error holding the expected text is shown, and the
        // workspace stays modified.
        if (c.error.isNull()) {
            EXPECT_EQ(dialogs.notices(), QStringList{c.notice});
            EXPECT_TRUE(dialogs.errors().isEmpty());
            EXPECT_FALSE(frame.FModified);
        } else {
            EXPECT_TRUE(dialogs.notices().isEmpty());
            ASSERT_EQ(dialogs.errors().size(), 1);
            EXPECT_TRUE(dialogs.errors().first().contains(c.error)) << dialogs.errors().first().toStdString();
            EXPECT_TRUE(frame.FModified);
        }
        // The teacher record set ends up empty whether the save was taken or refused.
        EXPECT_EQ(frame.cdTeacher.recordCount(), 0);
    }

    // A final submission without a message says that it was submitted.
    body = Cp949::encode(QStringLiteral("200")).toStdString();
    status = 200;
    dialogs.shown.clear();
    frame.btnClick(TfmeTeacher::TagSubmit);
    EXPECT_EQ(dialogs.notices(), QStringList{QStringLiteral("첨삭을 제출했습니다.")});
}

