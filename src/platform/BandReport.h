#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class RecordSet;

// A small band report: A4 portrait pages filled from top to bottom with bands of text and
// picture boxes, one master-data band per record of a data source. Positions and sizes are
// report units, screen pixels at 96 per inch; x is measured from the page's left edge, y from
// the top of the band. The same prepared pages draw on a PDF, a printer or the preview.
namespace Report {

inline constexpr qreal kUnitsPerInch = 96.0;
inline constexpr qreal kUnitsPerMm = kUnitsPerInch / 25.4;
// A4 portrait, 210 × 297 mm.
inline constexpr qreal kA4Width = 210.0 * kUnitsPerMm;
inline constexpr qreal kA4Height = 297.0 * kUnitsPerMm;

// The rows behind a master-data band. value() gives a QString for text fields and a QImage,
// or the bytes of a JPEG, PNG or BMP picture, for picture fields; an invalid QVariant (or a
// field the source does not have) is an empty value.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString &field) const = 0;
};

// Rows held in memory: each row maps field names to values.
class ListSource : public DataSource {
public:
    QList<QVariantMap> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, const QString &field) const override { return rows.value(row).value(field); }
};

// The records of a record set, walked in its current order; text fields give QString,
// blob and graphic fields their bytes. Reading moves the set's current record.
class RecordSetSource : public DataSource {
public:
    explicit RecordSetSource(RecordSet &set) : m_set(&set) {}
    int rowCount() const override;
    QVariant value(int row, const QString &field) const override;

private:
    RecordSet *m_set;
};

struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    QColor colour = Qt::black;
    qreal width = 1.0;

    static Frame all(const QColor &colour, qreal width = 1.0) { return {true, true, true, true, colour, width}; }
    bool any() const { return left || top || right || bottom; }
};

struct TextBox {
    QString name;
    QRectF rect;
    // Fixed text; "[NAME]" is replaced by the field NAME of the band's current record, or when
    // the band has no such field, by the value of the report variable NAME.
    QString text;
    QFont font;            // a point size counts 96-dpi pixels, as on screen
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    Frame frame;
};

struct PictureBox {
    QString name;
    QRectF rect;
    QString field;           // picture field of the band's data source
    bool keepAspect = true;  // scaled into the box with its aspect ratio kept
    bool centre = false;     // centred in the box, else at its top-left corner
    Frame frame;
};

enum class BandKind {
    PageHeader,    // top of every page
    ColumnHeader,  // under the page header, on every page with data
    MasterData,    // once per record of its data source (once when it has none)
    ColumnFooter,  // right under the last data band of every page
    Summary,       // once, after all data
    PageFooter,    // bottom of every page
};

struct Band {
    QString name;
    BandKind kind = BandKind::MasterData;
    qreal height = 0;
    bool visible = true;
    bool stretch = false;   // grows to hold its word-wrapped texts
    const DataSource *data = nullptr;
    QList<TextBox> texts;
    QList<PictureBox> pictures;
    // A detail band (a master-data band with a master): printed right after each record of
    // the master-data band named here, once for each row of its own data that detailRows
    // gives for that record, moving on to new pages as master rows do.
    QString master;
    std::function<QList<int>(int masterRow)> detailRows;
};

// One band on a prepared page.
struct PlacedBand {
    int band = 0;      // index into BandReport::bands()
    int row = -1;      // record of a master-data band, else -1
    qreal top = 0;     // from the page's top edge
    qreal height = 0;
};

struct Page {
    QList<PlacedBand> bands;
};

class BandReport {
public:
    BandReport();

    // Page margins in units (36 on every side unless set).
    void setMargins(qreal left, qreal top, qreal right, qreal bottom);
    QRectF printableRect() const;
    QSizeF pageSize() const { return QSizeF(kA4Width, kA4Height); }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Bands in design order; master-data bands print in this order, each over its records.
    Band &addBand(const QString &name, BandKind kind, qreal height);
    Band *band(const QString &name);
    const Band *band(const QString &name) const;
    const QList<Band> &bands() const { return m_bands; }

    // Asked for every "[NAME]" that is not a field of the band's data; nothing gives "".
    using VariableHandler = std::function<std::optional<QString>(const QString &name)>;
    void setVariableHandler(VariableHandler handler) { m_variables = std::move(handler); }

    // The text of a box for a record (row −1 outside master-data bands).
    QString expand(const Band &band, int row, const QString &text) const;

    // Lays the visible bands out on pages.
    QList<Page> prepare() const;

    // Draws one prepared page; the painter's coordinates are units from the page's corner.
    void drawPage(QPainter &painter, const Page &page) const;
    // Draws all pages on a paged device (a QPdfWriter, or a QPrinter set to full page).
    void print(const QList<Page> &pages, QPagedPaintDevice &device) const;
    // Writes the report as a PDF file without any window. Throws MaruError on failure.
    void exportPdf(const QString &path) const;
    void exportPdf(const QList<Page> &pages, const QString &path) const;

private:
    qreal bandHeight(const Band &band, int row) const;
    void drawBand(QPainter &painter, const Band &band, int row, qreal top, qreal height) const;

    QList<Band> m_bands;
    QMarginsF m_margins{36, 36, 36, 36};
    VariableHandler m_variables;
    QString m_title;
};

// A picture value of a data source as an image (null when empty). Bytes of a JPEG are decoded
// with the size guard of Jpeg::decode; bad picture data throws MaruError.
QImage pictureFromValue(const QVariant &value);

// A font as the report draws it: a point size becomes the pixel size of a 96-dpi screen.
QFont reportFont(const QFont &font);

} // namespace Report
