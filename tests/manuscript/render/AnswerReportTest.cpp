// The answer print of all three sheet kinds, and the maru verbs that render and print answers.
#include "manuscript/AnswerReport.h"
#include "records/FieldLists.h"
#include "records/AnswerSheet.h"
#include "platform/DataPacket.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "manuscript/TfrmTemp.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Joins the compile-time data directory macro with a separating slash and the Latin-1 file name,
// so every sample resolves under the same test data directory.
QString sample(const char *name)
{
    return QStringLiteral(MARU_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

// Reads the sample's raw bytes and parses them with DataPacket::read, so each call returns a fresh
// RecordSet that a test may edit without touching other tests.
RecordSet readSample(const char *name)
{
    return DataPacket::read(testsupport::readFile(sample(name)));
}

// Counts page objects in the raw PDF by matching "/Type /Page" followed by any character but 's',
// so "/Type /Pages" tree nodes are not counted; Latin-1 decoding keeps one character per byte.
int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The band pointer is dereferenced directly, so k must name an existing MasterData band (1 to 3 in
// these tests).
bool visible(AnswerReport &r, int k)
{
    return r.Report.band(QStringLiteral("MasterData%1").arg(k))->visible;
}

// For each sheet kind, only the band numbered by its kind may become visible, and the prepared
// page count must match the page count of the exported PDF.
TEST(AnswerPrint, EachSheetKindPrintsItsOwnBand)
{
    // kind is the MasterData band expected to show. For grid3, 75 strips at 26 per page fill 26 +
    // 26 + 23, which gives 3 pages.
    const struct {
        const char *file;
        int kind;
        int records;
        int pages;
    } cases[] = {
        {"grid3.xml", 1, 75, 3},    // 75 strips of 40 units, 26 on an A4 page
        {"blank45.xml", 2, 45, 1},
        {"scan2.xml", 3, 2, 2},
    };
    // Every PDF of the loop goes into this directory, which is removed with its contents when the
    // test ends.
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        AnswerReport report;
        report.fillFromSheet(readSample(c.file));
        EXPECT_EQ(report.cdPrint.recordCount(), c.records);
        // All three bands are checked, so loading one kind must also hide the bands of the other
        // two.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(visible(report, k), k == c.kind) << k;
        EXPECT_EQ(report.prepare().size(), c.pages);

        const QString pdfPath = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        report.exportPdf(pdfPath);
        const QByteArray pdf = testsupport::readFile(pdfPath);
        EXPECT_EQ(pdfPageCount(pdf), c.pages);
        // 595 is the A4 width in PDF points, so this checks the paper size of the export.
        EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595"));
    }
}

// A grid keeps its trailing empty rows: row 0 gets text in column 1 and column 21, and all 21 rows
// still become records and bands.
TEST(AnswerPrint, GridPrintsEveryRowTrailingEmptyRowsIncluded)
{
    AnswerSheet::GridCells grid;  // a fresh answer: 21 empty rows
    grid.setCell(0, 1, QStringLiteral("가"));
    grid.setCell(0, 21, QStringLiteral("."));
    AnswerReport report;
    report.fillGrid(grid);
    report.showBand(1);
    ASSERT_EQ(report.cdPrint.recordCount(), 21);
    report.cdPrint.first();
    EXPECT_EQ(report.cdPrint.field(u"L1").asText(), QStringLiteral("가"));
    EXPECT_EQ(report.cdPrint.field(u"L21").asText(), QStringLiteral("."));
    const QList<Report::Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].bands.size(), 21);
    // The second band starts one 40-unit strip below the first band's top of 36, so 36 + 40 = 76.
    EXPECT_DOUBLE_EQ(pages[0].bands[1].top, 76);  // 36 + 40
}

// Renders one page into a 794 × 1123 image, A4 at 96 pixels per inch, and probes the colours of
// the boxes.
TEST(AnswerPrint, ManuscriptStripsHaveTwentyRedBoxesAndAnUnframedHangingMark)
{
    AnswerSheet::GridCells grid(2);
    for (int c = 1; c <= 20; ++c)
        grid.setCell(0, c, QStringLiteral("가"));
    grid.setCell(0, 21, QStringLiteral("?"));
    AnswerReport report;
    report.fillGrid(grid);
    report.showBand(1);
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    report.Report.drawPage(painter, report.prepare().at(0));
    painter.end();

    // The thresholds accept red softened by antialiasing but reject grey and black.
    auto red = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    // True if any pixel of the inclusive rectangle is darker than grey 100.
    auto ink = [&](const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(page.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    // First strip: boxes from y = 40 to 68, box n from x = 72 + 30 (n − 1); 12 units of blank,
    // then the next strip at y = 80.
    for (int x : {72, 102, 642, 672})
        EXPECT_TRUE(red(x, 55)) << x;
    EXPECT_TRUE(red(80, 40));
    EXPECT_TRUE(red(80, 68));
    // y = 74 falls inside the 12-unit blank between strips, which runs from 68 to 80.
    EXPECT_FALSE(red(80, 74));
    EXPECT_TRUE(red(80, 80));
    EXPECT_FALSE(red(702, 55));                       // the hanging column has no frame
    EXPECT_TRUE(ink(QRect(673, 44, 28, 24)));         // but shows its mark
    EXPECT_TRUE(ink(QRect(73, 44, 28, 24)));          // and the boxes their text
    EXPECT_FALSE(ink(QRect(73, 84, 28, 24)));         // an empty row prints empty boxes
}

// A failing load must leave the report as it was, so fillFromSheet has to check every record
// before it replaces cdPrint or changes band visibility.
TEST(AnswerPrint, BadScansAndUnknownKindsFailBeforeAnythingChanges)
{
    AnswerReport report;
    report.fillFromSheet(readSample("scan2.xml"));
    ASSERT_EQ(report.cdPrint.recordCount(), 2);

    RecordSet bad = readSample("scan2.xml");
    // Overwrites the image bytes of the last scan record with bytes that are no picture, then
    // posts the edit.
    bad.last();
    bad.field(u"LImage").setBytes(QByteArray("this is no picture"));
    bad.post();
    EXPECT_THROW(report.fillFromSheet(bad), MaruError);
    EXPECT_EQ(report.cdPrint.recordCount(), 2);
    EXPECT_TRUE(visible(report, 3));

    // NType 7 names none of the three known kinds.
    RecordSet odd(FieldLists::answerSheet());
    odd.append();
    odd.field(u"NType").setInteger(7);
    odd.post();
    EXPECT_THROW(report.fillFromSheet(odd), MaruError);
    EXPECT_TRUE(visible(report, 3));
}

// A text sheet with empty text still yields the blank-page band and exactly one page.
TEST(AnswerPrint, EmptyBlankPageAnswerPrintsOneEmptyPage)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, QStringLiteral("S1"), QString());
    AnswerReport report;
    report.fillFromSheet(sheet);
    EXPECT_TRUE(visible(report, 2));
    EXPECT_EQ(report.prepare().size(), 1);
}

// rowForm turns each sheet into page rows, using memTempLines to split texts into lines; each case
// renders its last page and checks the bitmap size.
TEST(AnswerPages, RowFormPagesOfEachKind)
{
    TfrmTemp renderer;
    const struct {
        const char *file;
        int pages;
        QSize pageSize;
    } cases[] = {
        {"grid3.xml", 3, QSize(650, 880)},
        {"blank45.xml", 2, QSize(renderer.memTempWidth(), 60 * renderer.lineHeight() + 10)},
        {"scan2.xml", 2, QSize(600, 820)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        RecordSet rows = AnswerSheet::rowForm(readSample(c.file),
                                              [&](const QString &t) { return renderer.memTempLines(t); });
        EXPECT_EQ(TfrmTemp::pageCount(rows), c.pages);
        QImage bitmap;
        // c.pages is passed as the page to render, so the last page of each answer is drawn.
        ASSERT_TRUE(renderer.RenderAnswerPage(rows, bitmap, c.pages));
        EXPECT_EQ(bitmap.size(), c.pageSize);
    }
}

// The maru verbs run the same code; they are checked as a user runs them.
class MaruVerbs : public ::testing::Test {
protected:
    // Skipping in SetUp stops the test body from running when the maru binary has not been built.
    void SetUp() override
    {
        m_maru = QStringLiteral(MARU_BIN_DIR "/maru");
        if (!QFileInfo(m_maru).isExecutable())
            GTEST_SKIP() << "maru is not built";
    }
    // Runs maru on the offscreen Qt platform so it needs no display. It returns -1 if the process
    // does not finish within 30 s, and otherwise its exit code; stderr is read only when err is
    // given.
    int run(const QStringList &args, QString *err = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(m_maru, args);
        if (!p.waitForFinished(30000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    }
    QString m_maru;
    QTemporaryDir m_dir;
};

TEST_F(MaruVerbs, RenderWritesThePagePicture)
{
    const struct {
        const char *file;
        int page;
        QSize size;
        // The probe at the top left covers the margin cell of the page's first row, the same
        // square as "margin count at row 0" in the page pixel tests.
        bool orangeAtTop;   // a margin count in the first row of the page
    } cases[] = {
        {"grid3.xml", 2, QSize(650, 880), true},   // row 30, "600"
        {"grid3.xml", 1, QSize(650, 880), true},   // row 0, "0"
        {"scan2.xml", 1, QSize(600, 820), false},
        {"blank45.xml", 2, QSize(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString out = m_dir.filePath(QStringLiteral("p.png"));
        // Removes the previous case's picture so that a failed render cannot pass on a stale file.
        QFile::remove(out);
        ASSERT_EQ(run({QStringLiteral("render"), sample(c.file), QStringLiteral("--page"), QString::number(c.page),
                       QStringLiteral("--out"), out}),
                  0);
        const QImage img(out);
        ASSERT_FALSE(img.isNull());
        if (c.size.isValid())
            EXPECT_EQ(img.size(), c.size);
        int orange = 0;
        for (int y = 10; y < 39; ++y)
            for (int x = 10; x < 39; ++x)
                orange += qRed(img.pixel(x, y)) >= 240 && qGreen(img.pixel(x, y)) - qBlue(img.pixel(x, y)) > 60;
        EXPECT_EQ(orange > 5, c.orangeAtTop);
    }
}

// grid3 prints 3 pages here, as in the report test. Runtime failures exit with 1 and command-line
// errors with 2, and stderr must carry a message naming the page, the option or the file.
TEST_F(MaruVerbs, PrintWritesThePdfAndBadCallsFailWithAMessage)
{
    const QString pdf = m_dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_EQ(run({QStringLiteral("print"), sample("grid3.xml"), QStringLiteral("--out"), pdf}), 0);
    EXPECT_EQ(pdfPageCount(testsupport::readFile(pdf)), 3);

    const QString png = m_dir.filePath(QStringLiteral("x.png"));
    const struct {
        const char *what;
        QStringList args;
        int exitCode; // 1 a failure, 2 a wrong command line
        const char *message;
    } cases[] = {
        {"page beyond the answer", {"render", sample("grid3.xml"), "--page", "4", "--out", png}, 1, "4쪽"},
        {"page not a number", {"render", sample("grid3.xml"), "--page", "x", "--out", png}, 2, "쪽 번호"},
        {"no output", {"render", sample("grid3.xml"), "--page", "1"}, 2, "--out"},
        {"missing file", {"print", m_dir.filePath(QStringLiteral("none.xml")), "--out", pdf}, 1, "none.xml"},
        {"not a packet", {"print", sample("make_samples.py"), "--out", pdf}, 1, "make_samples.py"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString err;
        EXPECT_EQ(run(c.args, &err), c.exitCode);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
    }
    // Every render case above failed, so none of them may have written x.png.
    EXPECT_FALSE(QFile::exists(png));
}

} // namespace
