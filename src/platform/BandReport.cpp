/*
 * Lays out and prints banded reports. Bands of text and picture boxes, fed row by row from a data
 * source such as a RecordSet, are placed onto pages by prepare(). print() draws those pages onto a
 * paged device, and exportPdf() draws them into a PDF file. A Page holds only band indexes into
 * m_bands, with a row, a top and a height, and drawing reads each band's boxes and data again, so
 * the bands must stay as they were between prepare() and print(). Positions are in report units of
 * kUnitsPerInch per inch, counted from the page's top-left corner.
 */
#include "platform/BandReport.h"

#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "platform/RecordSet.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace Report {

// A font given in points gets a pixel size in report units, so it measures as it draws: 10 pt
// becomes round(10 × kUnitsPerInch / 72) units, at least 1. A font already set in pixels is kept.
QFont reportFont(const QFont &font)
{
    QFont f = font;
    if (f.pixelSize() <= 0 && f.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(f.pointSizeF() * kUnitsPerInch / 72.0)));
    return f;
}

// An invalid or null value gives a null image, which draws nothing. A stored QImage is returned as
// is, and anything else is read as bytes. Unreadable bytes raise MaruError, which stops the whole
// print.
QImage pictureFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QImage();
    if (value.canConvert<QImage>() && value.metaType().id() == QMetaType::QImage)
        return value.value<QImage>();
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty())
        return QImage();
    if (bytes.startsWith("\xFF\xD8"))
        return Jpeg::decode(bytes);
    QImage image;
    if (!image.loadFromData(bytes))
        throw MaruError(QStringLiteral("그림을 읽을 수 없습니다. 알 수 없는 그림 형식입니다."));
    return image;
}

int RecordSetSource::rowCount() const
{
    return m_set->recordCount();
}

QVariant RecordSetSource::value(int row, const QString &field) const
{
    const int index = m_set->fieldIndex(field);
    if (index < 0 || row < 0 || row >= m_set->recordCount())
        return QVariant();
    // Moves the record set's current record, so each read changes its position.
    m_set->moveTo(row);
    const RecordSet::Field f = m_set->field(index);
    if (f.isNull())
        return QVariant();
    // Blob and graphic fields stay bytes for pictureFromValue; all others become text.
    switch (f.def().type) {
    case FieldType::Blob:
    case FieldType::Graphic:
        return f.asBytes();
    default:
        return f.asText();
    }
}

BandReport::BandReport() = default;

void BandReport::setMargins(qreal left, qreal top, qreal right, qreal bottom)
{
    m_margins = QMarginsF(left, top, right, bottom);
}

QRectF BandReport::printableRect() const
{
    return QRectF(QPointF(0, 0), pageSize()).marginsRemoved(m_margins);
}

Band &BandReport::addBand(const QString &name, BandKind kind, qreal height)
{
    Band b;
    b.name = name;
    b.kind = kind;
    b.height = height;
    m_bands.append(b);
    return m_bands.last();
}

Band *BandReport::band(const QString &name)
{
    for (Band &b : m_bands)
        if (b.name == name)
            return &b;
    return nullptr;
}

const Band *BandReport::band(const QString &name) const
{
    // Returns the first band with the name, or nullptr when there is none.
    return const_cast<BandReport *>(this)->band(name);
}

// Each [name] becomes the band's value for the row. When that value is missing or null, the
// variables callback supplies it, and when neither has it the name is dropped. Row -1 (headers,
// footers, summaries) uses only the variables. An unmatched '[' and everything after it are copied
// as they stand. For example, "No [id]." with id 7 gives "No 7.", while "a [b" stays "a [b".
QString BandReport::expand(const Band &band, int row, const QString &text) const
{
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        const QString name = text.mid(open + 1, close - open - 1);
        QVariant v;
        if (band.data && row >= 0)
            v = band.data->value(row, name);
        if (v.isValid() && !v.isNull()) {
            out += v.toString();
        } else if (m_variables) {
            if (const std::optional<QString> value = m_variables(name))
                out += *value;
        }
        pos = close + 1;
    }
    return out;
}

// Only stretching bands grow, and only through wrapped text boxes. A box's height is replaced by
// the height its text needs when that is larger, and the space below the box in the design is
// kept. Example: band 100 high, box at top 20 and 30 high (50 below), text needing 60: 20 + 60 +
// 50 = 130. A band never comes out below its design height.
qreal BandReport::bandHeight(const Band &band, int row) const
{
    if (!band.stretch)
        return band.height;
    qreal height = band.height;
    for (const TextBox &t : band.texts) {
        if (!t.wordWrap)
            continue;
        const QFontMetricsF fm(reportFont(t.font));
        const QRectF need = fm.boundingRect(QRectF(0, 0, t.rect.width(), 1e7),
                                            int(t.alignment) | Qt::TextWordWrap, expand(band, row, t.text));
        const qreal below = band.height - (t.rect.top() + t.rect.height());
        height = qMax(height, t.rect.top() + qMax(t.rect.height(), need.height()) + qMax<qreal>(0, below));
    }
    return height;
}

QList<Page> BandReport::prepare() const
{
    const QRectF area = printableRect();
    QList<int> pageHeaders, columnHeaders, columnFooters, pageFooters, masters, summaries, details;
    for (int i = 0; i < m_bands.size(); ++i) {
        const Band &b = m_bands.at(i);
        if (!b.visible)
            continue;
        switch (b.kind) {
        case BandKind::PageHeader: pageHeaders << i; break;
        case BandKind::ColumnHeader: columnHeaders << i; break;
        // A data band naming a master is a detail, printed under each row of that master.
        case BandKind::MasterData: (b.master.isEmpty() ? masters : details) << i; break;
        case BandKind::ColumnFooter: columnFooters << i; break;
        case BandKind::Summary: summaries << i; break;
        case BandKind::PageFooter: pageFooters << i; break;
        }
    }
    // Fixed bands are summed at their design height; only data and summary bands stretch.
    auto sum = [this](const QList<int> &list) {
        qreal h = 0;
        for (int i : list)
            h += m_bands.at(i).height;
        return h;
    };
    const qreal pageFooterHeight = sum(pageFooters);
    const qreal columnFooterHeight = sum(columnFooters);
    // Data must end above both the column footers and the page footers.
    const qreal dataBottom = area.bottom() - pageFooterHeight - columnFooterHeight;

    QList<Page> pages;
    Page page;
    qreal y = area.top();
    bool hasContent = false;

    auto place = [&](int band, int row, qreal height) {
        page.bands.append(PlacedBand{band, row, y, height});
        y += height;
    };
    auto startPage = [&] {
        page = Page();
        y = area.top();
        hasContent = false;
        for (int i : pageHeaders)
            place(i, -1, m_bands.at(i).height);
        for (int i : columnHeaders)
            place(i, -1, m_bands.at(i).height);
    };
    auto closeColumn = [&] {
        for (int i : columnFooters)
            place(i, -1, m_bands.at(i).height);
    };
    auto finishPage = [&] {
        // Page footers are pinned to the bottom of the printable area, wherever the content ended.
        qreal fy = area.bottom() - pageFooterHeight;
        for (int i : pageFooters) {
            page.bands.append(PlacedBand{i, -1, fy, m_bands.at(i).height});
            fy += m_bands.at(i).height;
        }
        pages.append(page);
    };

    auto placeData = [&](int i, int row) {
        const qreal h = bandHeight(m_bands.at(i), row);
        // A band that does not fit goes to the next page; one higher than a whole page
        // is placed on its own page and cut at the page's end.
        if (hasContent && y + h > dataBottom + 0.01) {
            closeColumn();
            finishPage();
            startPage();
        }
        place(i, row, h);
        hasContent = true;
    };

    startPage();
    for (int i : masters) {
        const Band &b = m_bands.at(i);
        // A master without data is printed once, with row -1.
        const int rows = b.data ? b.data->rowCount() : 1;
        for (int row = 0; row < rows; ++row) {
            placeData(i, b.data ? row : -1);
            for (int d : details) {
                const Band &detail = m_bands.at(d);
                if (detail.master != b.name || !detail.detailRows || !detail.data)
                    continue;
                const int detailCount = detail.data->rowCount();
                // Detail rows come from detailRows for the master's row; indexes outside the
                // detail's data are skipped.
                for (int r : detail.detailRows(row))
                    if (r >= 0 && r < detailCount)
                        placeData(d, r);
            }
        }
    }
    // Column footers close the data once. Summaries may then use the space down to the page
    // footers, and a page they break onto gets no column footers.
    closeColumn();
    for (int i : summaries) {
        const qreal h = bandHeight(m_bands.at(i), -1);
        if (hasContent && y + h > area.bottom() - pageFooterHeight + 0.01) {
            finishPage();
            startPage();
        }
        place(i, -1, h);
        hasContent = true;
    }
    // The last page is always added, so a report without data still gives one page with its
    // headers and footers.
    finishPage();
    return pages;
}

namespace {

void drawFrame(QPainter &painter, const QRectF &r, const Frame &frame)
{
    if (!frame.any())
        return;
    QPen pen(frame.colour, frame.width);
    // Square caps let the sides meet fully at the corners.
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    if (frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void BandReport::drawBand(QPainter &painter, const Band &band, int row, qreal top, qreal height) const
{
    // How much taller the placed band is than its design. Only wrapped text boxes of a stretching
    // band take it.
    const qreal grow = height - band.height;
    // Pictures are drawn before texts, so text lies on top.
    for (const PictureBox &p : band.pictures) {
        const QRectF box = p.rect.translated(0, top);
        const QImage image = band.data && row >= 0 ? pictureFromValue(band.data->value(row, p.field)) : QImage();
        if (!image.isNull()) {
            QRectF target = box;
            // Scaled to fit the box without distortion, then placed at its top-left or centred.
            if (p.keepAspect) {
                const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.topLeft(), size);
                if (p.centre)
                    target.moveCenter(box.center());
            }
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, image);
            painter.restore();
        }
        drawFrame(painter, box, p.frame);
    }
    for (const TextBox &t : band.texts) {
        QRectF box = t.rect.translated(0, top);
        if (band.stretch && t.wordWrap)
            box.setHeight(box.height() + grow);
        const QString text = expand(band, row, t.text);
        if (!text.isEmpty()) {
            painter.save();
            // Text is clipped to its box, with one unit of slack, so it cannot spill over
            // neighbouring boxes.
            painter.setClipRect(box.adjusted(-1, -1, 1, 1));
            painter.setFont(reportFont(t.font));
            painter.setPen(t.colour);
            int flags = int(t.alignment);
            flags |= t.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
            painter.drawText(box, flags, text);
            painter.restore();
        }
        drawFrame(painter, box, t.frame);
    }
}

void BandReport::drawPage(QPainter &painter, const Page &page) const
{
    const QRectF sheet(QPointF(0, 0), pageSize());
    painter.save();
    // Clipping to the sheet keeps a band that is cut at the page's end from drawing past it.
    painter.setClipRect(sheet);
    for (const PlacedBand &pb : page.bands)
        drawBand(painter, m_bands.at(pb.band), pb.row, pb.top, pb.height);
    painter.restore();
}

void BandReport::print(const QList<Page> &pages, QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw MaruError(QStringLiteral("인쇄를 시작할 수 없습니다."));
    const int dpi = device.logicalDpiX();
    const QPageLayout layout = device.pageLayout();
    // The painter starts at the device's printable corner; the report counts from the page's.
    const QPoint corner = layout.fullRectPixels(dpi).topLeft() - layout.paintRectPixels(dpi).topLeft();
    // Device pixels per report unit.
    const qreal scale = dpi / kUnitsPerInch;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            throw MaruError(QStringLiteral("인쇄 중 새 쪽을 시작할 수 없습니다."));
        painter.save();
        painter.translate(corner);
        painter.scale(scale, scale);
        drawPage(painter, pages.at(i));
        painter.restore();
    }
    painter.end();
}

void BandReport::exportPdf(const QString &path) const
{
    exportPdf(prepare(), path);
}

// Pages are A4 portrait with no margins at 600 dpi. The writer's scope ends before the buffer is
// written to the file.
void BandReport::exportPdf(const QList<Page> &pages, const QString &path) const
{
    // QPdfWriter reports no error of its own: the document is made in memory and then written
    // whole, so that a full disk never leaves a cut PDF or empties an older one.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("maruclass"));
        writer.setTitle(m_title);
        print(pages, writer);
    }
    try {
        writeWholeFile(path, pdf.data());
    } catch (const MaruError &e) {
        // A write failure is raised again, with the message prefixed by what failed.
        throw MaruError(QStringLiteral("PDF 파일을 만들 수 없습니다: %1").arg(e.message()));
    }
}

} // namespace Report
