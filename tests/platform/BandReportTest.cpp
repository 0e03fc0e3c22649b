// The band report: pagination of master-data, header, footer and summary bands, stretching,
// field and variable texts, drawing in report units, the PDF and the preview window.
#include "platform/BandReport.h"
#include "platform/Dialogs.h"
#include "platform/MaruError.h"
#include "platform/ReportPreview.h"
#include "platform/RecordSet.h"
#include "TestSupport.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace Report;

// Builds a source of n records, each with one field (named by field, "T" by default) holding "row
// i". With n = 0 the source has no records, which the layout tests use for a band that prints
// nothing.
Report::ListSource rows(int n, const QString &field = QStringLiteral("T"))
{
    Report::ListSource s;
    for (int i = 0; i < n; ++i)
        s.rows.append(QVariantMap{{field, QStringLiteral("row %1").arg(i)}});
    return s;
}

// Counts page objects in the raw PDF bytes. "[^s]" stops "/Type /Pages", the node that lists the
// pages, from being counted, and Latin-1 maps each byte to exactly one character. The pattern is
// compiled once and kept in a static.
int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// Printable height of A4 with 36-unit margins: 1122.52 − 72 = 1050.52 units.
TEST(BandReportLayout, BandsFillPagesAndMoveOnWhenTheyDoNotFit)
{
    // 25 records at 100 units each. The master band reads its rows through a pointer, so data must
    // outlive every prepare() call.
    const ListSource data = rows(25);
    BandReport report;
    report.addBand(QStringLiteral("Header"), BandKind::ColumnHeader, 60);
    Band &master = report.addBand(QStringLiteral("Master"), BandKind::MasterData, 100);
    master.data = &data;
    report.addBand(QStringLiteral("Footer"), BandKind::ColumnFooter, 10);
    report.addBand(QStringLiteral("Summary"), BandKind::Summary, 50);

    // 60 + 9 × 100 + 10 fits, a tenth data band does not: 9, 9 and 7 rows.
    const QList<Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 3);
    const int perPage[] = {9, 9, 7};
    int nextRow = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QList<PlacedBand> &b = pages[p].bands;
        // At least the page's rows plus header and footer. The last page also carries the summary,
        // so no exact size is compared.
        ASSERT_GE(b.size(), perPage[p] + 2);
        // Band indexes follow addBand order (0 header, 1 master, 2 footer, 3 summary). The column
        // header starts every page at the top margin of 36.
        EXPECT_EQ(b.first().band, 0);
        EXPECT_DOUBLE_EQ(b.first().top, 36);
        // The first data band starts right under the header: 36 + 60 = 96.
        EXPECT_DOUBLE_EQ(b[1].top, 96);
        for (int i = 0; i < perPage[p]; ++i) {
            EXPECT_EQ(b[1 + i].band, 1);
            // nextRow is not reset per page, so rows must continue across page breaks with none
            // repeated or skipped: page 1 starts at row 9 and page 2 at row 18.
            EXPECT_EQ(b[1 + i].row, nextRow++);
            EXPECT_DOUBLE_EQ(b[1 + i].top, 96 + 100 * i);
        }
        EXPECT_EQ(b[1 + perPage[p]].band, 2);  // column footer right under the last row
        EXPECT_DOUBLE_EQ(b[1 + perPage[p]].top, 96 + 100 * perPage[p]);
    }
    // The summary follows the last page's footer.
    EXPECT_EQ(pages[2].bands.last().band, 3);
    // On the last page the 7 rows end at 96 + 700 = 796 and the footer at 806, where the summary
    // starts. The summary ends at 856, inside the printable bottom of 36 + 1050.52.
    EXPECT_DOUBLE_EQ(pages[2].bands.last().top, 96 + 700 + 10);
}

TEST(BandReportLayout, SummaryThatDoesNotFitGoesToANewPage)
{
    // Ten 100-unit rows from 36 end at 1036. A 60-unit summary would end at 1096, past 1086.52, so
    // it starts page 2 alone at the top margin.
    const ListSource data = rows(10);
    BandReport report;
    Band &master = report.addBand(QStringLiteral("Master"), BandKind::MasterData, 100);
    master.data = &data;
    report.addBand(QStringLiteral("Summary"), BandKind::Summary, 60);
    const QList<Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 2);
    // With no header or footer, the first page holds exactly the ten data bands.
    EXPECT_EQ(pages[0].bands.size(), 10);
    ASSERT_EQ(pages[1].bands.size(), 1);
    EXPECT_DOUBLE_EQ(pages[1].bands[0].top, 36);
}

TEST(BandReportLayout, HiddenBandsEmptySourcesAndGiantBands)
{
    const ListSource none = rows(0);
    const ListSource two = rows(2);
    BandReport report;
    // A hidden band is left out even though its source has rows.
    Band &hidden = report.addBand(QStringLiteral("Hidden"), BandKind::MasterData, 10);
    hidden.data = &two;
    hidden.visible = false;
    report.addBand(QStringLiteral("NoData"), BandKind::MasterData, 20).data = &none;
    report.addBand(QStringLiteral("Once"), BandKind::MasterData, 30);  // no source: printed once
    // This band is taller than the printable 1050.52 units. Each of its rows is expected at the
    // top of a page of its own.
    Band &giant = report.addBand(QStringLiteral("Giant"), BandKind::MasterData, 5000);
    giant.data = &two;

    const QList<Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 3);  // "Once" + giant 0, then giant 1 alone
    // Page 0 holds "Once" (band index 2) alone. The giant's first row does not fit under it and
    // goes to page 1, and its second row to page 2.
    EXPECT_EQ(pages[0].bands.size(), 1);
    EXPECT_EQ(pages[0].bands[0].band, 2);
    // Row -1 marks a band printed without a record.
    EXPECT_EQ(pages[0].bands[0].row, -1);
    EXPECT_EQ(pages[1].bands[0].row, 0);
    EXPECT_EQ(pages[2].bands[0].row, 1);

    BandReport empty;
    // Even with no bands, prepare() returns one page, so code that shows or prints pages never
    // gets an empty list.
    EXPECT_EQ(empty.prepare().size(), 1);  // one blank page, as any report has
}

TEST(BandReportLayout, DetailRowsFollowTheirMasterRecordAcrossPages)
{
    const ListSource pages = rows(3);
    const ListSource lines = rows(7, QStringLiteral("L"));
    BandReport report;
    Band &master = report.addBand(QStringLiteral("Master"), BandKind::MasterData, 400);
    master.data = &pages;
    Band &detail = report.addBand(QStringLiteral("Detail"), BandKind::MasterData, 100);
    detail.data = &lines;
    // detail.master names the master band by its name. For each master record, detailRows gives
    // the detail source's row numbers to print after it.
    detail.master = QStringLiteral("Master");
    // Record 0 has none, record 1 rows 0 to 4, record 2 rows 5 and 6 (and one that is not there).
    detail.detailRows = [](int masterRow) {
        // QList::value gives an empty list for an index outside the list, so a master row past 2
        // gets no detail rows. Row 7 lies past the 7-row source (rows 0 to 6) and is expected to
        // be skipped.
        const QList<QList<int>> of = {{}, {0, 1, 2, 3, 4}, {5, 6, 7}};
        return of.value(masterRow);
    };

    // Renders a layout as "band:row@page" strings, so one comparison checks order, records and
    // page breaks. It calls prepare() each time, so changes made to the bands in between are seen.
    auto layout = [&] {
        QStringList placed; // band:row@page
        const QList<Page> prepared = report.prepare();
        for (int p = 0; p < prepared.size(); ++p)
            for (const PlacedBand &b : prepared[p].bands)
                placed << QStringLiteral("%1:%2@%3").arg(report.bands().at(b.band).name).arg(b.row).arg(p);
        return placed;
    };
    // 36 + 400 + 400 + 2 × 100 ends at 1036; a third detail row would pass 1086.5.
    EXPECT_EQ(layout(), (QStringList{"Master:0@0", "Master:1@0", "Detail:0@0", "Detail:1@0", "Detail:2@1",
                                     "Detail:3@1", "Detail:4@1", "Master:2@1", "Detail:5@1", "Detail:6@1"}));

    // Without its rows, or hidden, a detail band prints nothing; a master band never prints it
    // as a band of its own.
    detail.visible = false;
    // With the detail band hidden there are three 400-unit master bands: 36 to 436, 436 to 836,
    // and a third that would end at 1236, so it goes to page 1.
    EXPECT_EQ(layout(), (QStringList{"Master:0@0", "Master:1@0", "Master:2@1"}));
}

TEST(BandReportLayout, StretchingBandsGrowWithTheirWrappedText)
{
    ListSource data;
    data.rows = {QVariantMap{{QStringLiteral("T"), QStringLiteral("짧다")}},
                 QVariantMap{{QStringLiteral("T"), QStringLiteral("아주 긴 글입니다 ").repeated(30)}}};
    BandReport report;
    Band &b = report.addBand(QStringLiteral("Lines"), BandKind::MasterData, 20);
    b.data = &data;
    // stretch lets the band grow to fit its wrapped texts. The 20 units given to addBand stay the
    // least height, as the short first record shows.
    b.stretch = true;
    TextBox t;
    t.rect = QRectF(36, 0, 200, 20);
    t.text = QStringLiteral("[T]");
    t.font = QFont(QStringLiteral("굴림"), 10);
    t.wordWrap = true;
    b.texts.append(t);

    QList<Page> pages = report.prepare();
    ASSERT_EQ(pages[0].bands.size(), 2);
    EXPECT_DOUBLE_EQ(pages[0].bands[0].height, 20);
    // The long text, 30 repeats wrapped in a box 200 units wide, needs many lines, more than 100
    // units of them.
    EXPECT_GT(pages[0].bands[1].height, 100);
    // The second band starts after the first one's design height: 36 + 20 = 56.
    EXPECT_DOUBLE_EQ(pages[0].bands[1].top, 56);

    // band(name) returns a pointer into the report, so this turns stretching off for the next
    // prepare() without adding the band again. The long record then keeps its 20 units.
    report.band(QStringLiteral("Lines"))->stretch = false;
    pages = report.prepare();
    EXPECT_DOUBLE_EQ(pages[0].bands[1].height, 20);
}

TEST(BandReportText, FieldsFirstThenVariablesByExactName)
{
    ListSource data;
    data.rows = {QVariantMap{{QStringLiteral("L1"), QStringLiteral("가")}}};
    BandReport report;
    Band &b = report.addBand(QStringLiteral("B"), BandKind::MasterData, 10);
    b.data = &data;
    // Collects every name put to the handler, to show which names reach it at all.
    QStringList asked;
    // The handler gives std::nullopt for a name it does not know, and expand() turns that into an
    // empty text, as the "[none]" case expects.
    report.setVariableHandler([&](const QString &name) -> std::optional<QString> {
        asked << name;
        if (name == QLatin1String("p1"))
            return QStringLiteral("10");
        if (name == QLatin1String("L1"))
            return QStringLiteral("variable");
        return std::nullopt;
    });
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[L1]", "가"},
        {"점수 [p1]점", "점수 10점"},
        {"[P1]", ""},            // names are case-sensitive
        {"[none]", ""},
        {"[L1][p1]", "가10"},
        {"a [b", "a [b"},       // an open bracket alone is text
        {"x]y", "x]y"},
        {"", ""},
    };
    // expand(band, row, text) replaces each bracketed name with the band's field in that record
    // first. The handler's answer is used only when no field answers.
    for (const auto &c : cases)
        EXPECT_EQ(report.expand(b, 0, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // L1 is a field of the record, so the handler is never asked for it, even though it knows that
    // name.
    EXPECT_FALSE(asked.contains(QStringLiteral("L1")));
    // Outside a record the field is not there, so the variable answers.
    EXPECT_EQ(report.expand(b, -1, QStringLiteral("[L1]")), QStringLiteral("variable"));
}

TEST(BandReportText, RecordSetRowsAreReadByFieldName)
{
    RecordSet set({FieldDef{QStringLiteral("Name"), FieldType::String, 20, {}, {}},
                   FieldDef{QStringLiteral("Pic"), FieldType::Graphic, 0, {}, {}}});
    for (const char *n : {"하나", "둘"}) {
        // Each record is made by append(), setting fields and post(). The two posted records
        // become rows 0 and 1.
        set.append();
        set.field(u"Name").setText(QString::fromUtf8(n));
        set.post();
    }
    // RecordSetSource exposes a RecordSet's records as a report source. value(row, name) finds a
    // field whatever the case of its name. A null field, an unknown name or a row past the last
    // all give an invalid QVariant.
    const RecordSetSource source(set);
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.value(1, QStringLiteral("name")).toString(), QStringLiteral("둘"));
    EXPECT_FALSE(source.value(0, QStringLiteral("Pic")).isValid());     // null
    EXPECT_FALSE(source.value(0, QStringLiteral("Missing")).isValid());
    EXPECT_FALSE(source.value(2, QStringLiteral("Name")).isValid());
}

TEST(BandReportDrawing, BoxesFramesAndPicturesLandInReportUnits)
{
    // The picture is one solid fill, so its scaled size can be checked by colour alone.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ListSource data;
    data.rows = {QVariantMap{{QStringLiteral("P"), picture}}};
    BandReport report;
    Band &b = report.addBand(QStringLiteral("B"), BandKind::MasterData, 300);
    b.data = &data;
    TextBox framed;
    framed.rect = QRectF(100, 10, 30, 28);
    // Frame::all draws all four sides in red with a width of 1.
    framed.frame = Frame::all(Qt::red, 1);
    b.texts.append(framed);
    PictureBox pic;
    pic.rect = QRectF(200, 50, 100, 100);   // 200 × 100 picture kept 2:1 -> 100 × 50
    pic.field = QStringLiteral("P");
    b.pictures.append(pic);

    const QList<Page> pages = report.prepare();
    // The image has the page's size in report units rounded up, one pixel per unit, so the
    // expected coordinates can be read straight off the layout.
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    report.drawPage(painter, pages[0]);
    painter.end();

    // Colours are judged by thresholds rather than exact values, so a pixel blended at a line's
    // edge still counts.
    auto isRed = [&](int x, int y) { return QColor(page.pixel(x, y)).red() > 200 && QColor(page.pixel(x, y)).green() < 80; };
    auto isBlue = [&](int x, int y) { return QColor(page.pixel(x, y)).blue() > 200 && QColor(page.pixel(x, y)).red() < 80; };
    // Band at y = 36: the frame from (100, 46) to (130, 74).
    EXPECT_TRUE(isRed(100, 60));
    EXPECT_TRUE(isRed(130, 60));
    EXPECT_TRUE(isRed(115, 46));
    EXPECT_TRUE(isRed(115, 74));
    // The middle of the box stays white: the text box has no text and draws only its frame.
    EXPECT_FALSE(isRed(115, 60));
    // Picture scaled into its box's top-left corner.
    EXPECT_TRUE(isBlue(205, 90));
    EXPECT_TRUE(isBlue(295, 130));
    EXPECT_FALSE(isBlue(250, 140));
}

TEST(BandReportPdf, WritesA4PagesWithoutAWindowAndReportsUnwritablePaths)
{
    // 40 rows of 100 units fit ten to a page (36 + 1000 = 1036 fits, an eleventh would end at
    // 1136), which makes four pages.
    const ListSource data = rows(40);
    BandReport report;
    Band &b = report.addBand(QStringLiteral("B"), BandKind::MasterData, 100);
    b.data = &data;
    TextBox t;
    t.rect = QRectF(36, 0, 300, 30);
    t.text = QStringLiteral("[T]");
    b.texts.append(t);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    report.exportPdf(path);
    const QByteArray pdf = testsupport::readFile(path);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(pdf), 4);  // 10 rows a page
    // A4 is 595 × 842 points; fractional parts are allowed in the media box.
    EXPECT_TRUE(QString::fromLatin1(pdf).contains(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 595(\\.\\d+)? 842(\\.\\d+)?\\]"))))
        << "A4 media box";

    // An unwritable path must throw a MaruError that mentions PDF. ADD_FAILURE is reached only if
    // exportPdf returns normally.
    try {
        report.exportPdf(dir.filePath(QStringLiteral("no/such/dir/r.pdf")));
        ADD_FAILURE() << "no error";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PDF")));
    }
}

TEST(ReportPreviewWindow, NavigatesAndSavesAsPdfThroughTheDialogs)
{
    const ListSource data = rows(25);
    BandReport report;
    report.setTitle(QStringLiteral("답안"));
    Band &b = report.addBand(QStringLiteral("B"), BandKind::MasterData, 100);
    b.data = &data;

    RecordingDialogs dialogs;
    ReportPreview preview(report);
    // 25 rows at ten to a page give three pages, and page numbers start at 1.
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 1);
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.lastPage();
    // nextPage on the last page and previousPage on the first leave the page as it is.
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 3);
    preview.firstPage();
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 1);
    const qreal zoom = preview.zoomFactor();
    preview.zoomIn();
    EXPECT_GT(preview.zoomFactor(), zoom);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    // saveAnswer is what the save dialog gives back. An empty answer is taken as a cancel, and
    // nothing is written.
    dialogs.saveAnswer = QString();  // cancelled: nothing written
    preview.saveAsPdf();
    EXPECT_FALSE(QFile::exists(path));
    dialogs.saveAnswer = path;
    preview.saveAsPdf();
    EXPECT_EQ(pdfPageCount(testsupport::readFile(path)), 3);
    // Both saves asked the dialog, and neither reported an error through it.
    EXPECT_EQ(dialogs.count(QStringLiteral("save")), 2);
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

} // namespace
