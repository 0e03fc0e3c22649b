#include "teacher/CorrectionRecords.h"

#include "board/GdiDraw.h"
#include "board/TBoardItem.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "platform/Cp949.h"
#include "platform/MaruError.h"

#include <QFontMetrics>

#include <limits>

namespace CorrectionRecords {

namespace {

const QString kPage = QStringLiteral("PAGE");
const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");

// Positions of the fields an item or page record uses, looked up by name in the set's own
// definition (a downloaded set brings its own). Looking them all up first means a missing
// field is reported before anything changes.
struct PageFields {
    explicit PageFields(const RecordSet &s)
        : Top(s.fieldNo(u"Top")), Left(s.fieldNo(u"Left")), Right(s.fieldNo(u"Right")),
          Bottom(s.fieldNo(u"Bottom")), FontSize(s.fieldNo(u"FontSize")),
          FontName(s.fieldNo(u"FontName")), FontColor(s.fieldNo(u"FontColor")),
          Strings(s.fieldNo(u"Strings")), DrawTool(s.fieldNo(u"DrawTool")), M2(s.fieldNo(u"M2")),
          NType(s.fieldNo(u"NType")), Key(s.fieldNo(u"Key")), PAGE(s.fieldNo(u"PAGE")),
          reportPoint(s.fieldNo(u"reportPoint"))
    {
    }
    int Top, Left, Right, Bottom, FontSize, FontName, FontColor, Strings, DrawTool, M2, NType, Key,
        PAGE, reportPoint;
};

// Positions of the summary record's fields.
struct SummaryFields {
    explicit SummaryFields(const RecordSet &s) : M1(s.fieldNo(u"M1"))
    {
        for (int i = 0; i < 8; ++i)
            p[size_t(i)] = s.fieldNo(QStringLiteral("p%1").arg(i + 1));
    }
    int M1;
    std::array<int, 8> p; // p1 … p8
};

// An integer field of the current record: empty (null or blank), a number, or text that is
// not one (possible in a downloaded definition that keeps the field as text).
struct IntValue {
    bool empty = true;
    bool number = false;
    qint64 value = 0;
};

IntValue intValue(const RecordSet::Field &f)
{
    if (f.isNull())
        return {};
    const QByteArray bytes = f.asBytes(); // integers as decimal text
    if (bytes.trimmed().isEmpty())
        return {};
    const auto n = RecordSet::parseInteger(bytes);
    return {false, n.has_value(), n.value_or(0)};
}

enum class PageRecordRole {
    Mark,       // an item record this program can rebuild: becomes a mark, replaced by a store
    PageRecord, // NType empty: the page's comment record, replaced by a store
    Foreign,    // anything else: never rebuilt, never deleted
};

bool isInt32(const IntValue &v)
{
    return v.empty
        || (v.number && v.value >= std::numeric_limits<qint32>::min()
            && v.value <= std::numeric_limits<qint32>::max());
}

// What the current record of a page's range is to this program. An item record is rebuilt
// only when its kind is one of the 32 kinds and every number of it is a 32-bit integer (or
// empty, which reads as 0).
PageRecordRole roleOf(const RecordSet &s, const PageFields &f)
{
    const IntValue type = intValue(s.field(f.NType));
    if (type.empty)
        return PageRecordRole::PageRecord;
    if (!type.number || type.value != ItemRecord)
        return PageRecordRole::Foreign;
    const IntValue tool = intValue(s.field(f.DrawTool));
    if (!isInt32(tool) || tool.value < 0 || tool.value >= kDrawToolCount)
        return PageRecordRole::Foreign;
    for (int field : {f.Top, f.Left, f.Right, f.Bottom, f.FontSize, f.FontColor, f.Key}) {
        if (!isInt32(intValue(s.field(field))))
            return PageRecordRole::Foreign;
    }
    return PageRecordRole::Mark;
}

// An integer field of a record that roleOf found rebuildable.
qint32 int32Of(const RecordSet::Field &f)
{
    return qint32(intValue(f).value);
}

// The text of one field of a stored record, as Field::asText gives it.
QString storedText(const RecordSet &s, int record, int field)
{
    const RecordSet::Value &v = s.storedRecord(record).values[size_t(field)];
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return RecordSet::bytesToText(s.fields()[field], *b);
    return QString();
}

// Lifts the range of a set when a page walk ends, also when it ends by an error.
class RangeLift {
public:
    explicit RangeLift(RecordSet &s) : m_set(s) {}
    ~RangeLift() { m_set.cancelRange(); }
    RangeLift(const RangeLift &) = delete;
    RangeLift &operator=(const RangeLift &) = delete;

private:
    RecordSet &m_set;
};

} // namespace

QString pageKey(int pageNumber)
{
    return kPage + QString::number(pageNumber);
}

RecordSet newSet()
{
    return RecordSet(FieldLists::correction());
}

QString memoText(const QString &text)
{
    return AnswerSheet::joinLines(AnswerSheet::splitLines(text));
}

qsizetype markTextBytes(const QString &text)
{
    return Cp949::byteLength(memoText(text));
}

void storePage(RecordSet &working, int shownPage, const QList<MarkRecord> &marks, const QString &comment)
{
    if (shownPage < 0)
        return;
    const QString key = pageKey(shownPage + 1);

    // Worked on a copy, so that an error half-way leaves the set as it was.
    RecordSet s = working;
    const PageFields f(s);
    // The page key goes in whole or not at all: cut to a PAGE field narrower than the key (a
    // downloaded definition), it would file the page's records under another page or none.
    const FieldDef &pageField = s.fields()[f.PAGE];
    if (pageField.type == FieldType::String && pageField.width > 0
        && RecordSet::textToBytes(pageField, key).size() > pageField.width)
        throw MaruError(QStringLiteral("첨삭 자료의 PAGE 필드(%1바이트)에 쪽 이름 '%2'이(가) 들어가지 않아 저장할 수 없습니다.")
                            .arg(pageField.width)
                            .arg(key));
    s.setIndexField(pageField.name); // lifts any range
    s.setRange(key);

    for (s.first(); !s.eof();) {
        if (roleOf(s, f) == PageRecordRole::Foreign)
            s.next();
        else
            s.deleteRecord();
    }

    for (const MarkRecord &m : marks) {
        s.append();
        s.field(f.NType).setInteger(ItemRecord);
        s.field(f.Top).setInteger(m.Top);
        s.field(f.Left).setInteger(m.Left);
        s.field(f.Bottom).setInteger(m.Bottom);
        s.field(f.Right).setInteger(m.Right);
        s.field(f.FontSize).setInteger(m.FontSize);
        s.field(f.FontName).setText(m.FontName);
        s.field(f.FontColor).setInteger(m.FontColor);
        s.field(f.Strings).setText(m.Strings);
        s.field(f.DrawTool).setInteger(m.DrawTool);
        s.field(f.PAGE).setText(key);
        s.field(f.Key).setInteger(m.Key);
        s.field(f.reportPoint).setText(m.reportPoint);
        s.post();
    }
    s.append();
    s.field(f.PAGE).setText(key);
    s.field(f.M2).setText(memoText(comment));
    s.post();

    s.mergeChangeLog();
    s.cancelRange();
    working = std::move(s);
}

PageRecords restorePage(RecordSet &working, int pageNumber)
{
    const PageFields f(working);
    working.setIndexField(working.fields()[f.PAGE].name);
    RangeLift lift(working);
    working.setRange(pageKey(pageNumber));

    PageRecords page;
    for (working.first(); !working.eof(); working.next()) {
        if (roleOf(working, f) == PageRecordRole::Mark) {
            MarkRecord m;
            m.Top = int32Of(working.field(f.Top));
            m.Left = int32Of(working.field(f.Left));
            m.Bottom = int32Of(working.field(f.Bottom));
            m.Right = int32Of(working.field(f.Right));
            m.FontSize = int32Of(working.field(f.FontSize));
            m.FontName = working.field(f.FontName).asText();
            m.FontColor = int32Of(working.field(f.FontColor));
            m.Strings = working.field(f.Strings).asText();
            m.DrawTool = int32Of(working.field(f.DrawTool));
            m.Key = int32Of(working.field(f.Key));
            m.reportPoint = working.field(f.reportPoint).asText();
            page.marks.append(m);
        }
        const QString m2 = working.field(f.M2).asText();
        if (!m2.isEmpty())
            page.comment = m2;
    }
    return page;
}

std::optional<Summary> takeOver(const RecordSet &downloaded, RecordSet &working)
{
    const SummaryFields f(downloaded);

    std::optional<Summary> summary;
    const int n = downloaded.storedCount();
    if (n > 0) {
        int chosen = n - 1;
        bool byComment = false;
        for (int i = 0; i < n; ++i) {
            if (!storedText(downloaded, i, f.M1).isEmpty()) {
                chosen = i;
                byComment = true;
                break;
            }
        }
        Summary s;
        if (byComment)
            s.overallComment = storedText(downloaded, chosen, f.M1);
        for (int i = 0; i < 7; ++i)
            s.scores.p[size_t(i)] = storedText(downloaded, chosen, f.p[size_t(i)]);
        s.scores.deduction = storedText(downloaded, chosen, f.p[7]) == kTrue;
        summary = std::move(s);
    }

    working.copyFrom(downloaded);
    return summary;
}

void buildUploadSet(const RecordSet &working, RecordSet &upload, const QString &overallComment,
                    const ScoreValues &scores)
{
    const SummaryFields f(working);

    upload.copyFrom(working);
    for (upload.first(); !upload.eof();) {
        if (upload.field(f.M1).asText().isEmpty())
            upload.next();
        else
            upload.deleteRecord();
    }
    upload.mergeChangeLog();

    upload.append();
    upload.field(f.M1).setText(memoText(overallComment));
    for (int i = 0; i < 7; ++i)
        upload.field(f.p[size_t(i)]).setText(scores.p[size_t(i)]);
    upload.field(f.p[7]).setText(scores.deduction ? kTrue : kFalse);
    upload.post();
    upload.mergeChangeLog();
}

std::optional<QSize> textMarkSize(TDrawTool kind, const QString &text)
{
    if ((kind != TDrawTool::dtText && kind != TDrawTool::dtNumber) || text.isEmpty())
        return std::nullopt;
    const QStringList lines = AnswerSheet::splitLines(text);
    QString longest;
    qsizetype longestBytes = -1;
    for (const QString &line : lines) {
        const qsizetype bytes = Cp949::byteLength(line);
        if (bytes > longestBytes) {
            longest = line;
            longestBytes = bytes;
        }
    }
    const QFontMetrics metrics(gdi::font(QStringLiteral("굴림체"), 10));
    return QSize(metrics.horizontalAdvance(longest) + 4, metrics.height() * int(lines.size()) + 4);
}

bool beginsWithImagePage(const RecordSet &set)
{
    const int type = set.fieldIndex(u"NType");
    if (type < 0 || set.storedCount() == 0)
        return false;
    const RecordSet::Value &v = set.storedRecord(0).values[size_t(type)];
    if (const auto *i = std::get_if<qint64>(&v))
        return *i == ImagePageRecord;
    if (const auto *b = std::get_if<QByteArray>(&v))
        return RecordSet::parseInteger(*b) == std::optional<qint64>(ImagePageRecord);
    return false;
}

MarkRecord markOf(const TBoardItem &item)
{
    MarkRecord m;
    m.Top = item.Top();
    m.Left = item.Left();
    m.Right = item.Right();
    m.Bottom = item.Bottom();
    m.FontSize = item.FontSize();
    m.FontName = item.FontName();
    m.FontColor = item.FontColor();
    m.Strings = item.Text();
    m.DrawTool = toOrdinal(item.GetDrawTool());
    m.Key = item.Key;
    m.reportPoint = item.ReportPoint();
    return m;
}

std::unique_ptr<TBoardItem> itemOf(const MarkRecord &mark)
{
    TDrawTool kind;
    if (!drawToolFromOrdinal(mark.DrawTool, kind))
        return nullptr;
    auto item = std::make_unique<TBoardItem>();
    item->SetTop(mark.Top);
    item->SetLeft(mark.Left);
    item->SetBottom(mark.Bottom);
    item->SetRight(mark.Right);
    item->SetFontSize(mark.FontSize);
    item->SetFontName(mark.FontName);
    item->SetFontColor(mark.FontColor);
    item->SetText(mark.Strings);
    item->SetDrawTool(kind);
    item->Key = mark.Key;
    item->SetReportPoint(mark.reportPoint);
    return item;
}

} // namespace CorrectionRecords
