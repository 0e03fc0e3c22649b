/*
 * Keeps a table of records in memory and walks it with a current-record cursor and eof/bof flags.
 * Each record is a Row holding an offset into the flat m_cells vector, where its values lie one
 * block of field-count cells wide; a deleted record's block goes to m_freeCells for reuse. Walking
 * goes through m_view, a list of physical indices sorted by the index field or filtered to one
 * range key. ensureView rebuilds it only when m_viewDirty is set, and changes to records, the
 * index or the range call markDirty. Row states and m_deletedCount make up the change count until
 * mergeChangeLog clears them.
 */
#include "platform/RecordSet.h"

#include "platform/Cp949.h"
#include "platform/MaruError.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// When the data is pure ASCII, text and bytes convert through Latin-1 without the code page
// converter.
bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Bytes by which an index orders records and a range compares them.
QByteArray keyOf(const RecordSet::Value &v)
{
    // Integers become decimal text here, so as bytes 10 sorts before 9. lessKey compares two
    // integers by value and uses these bytes only for mixed or byte values.
    if (const auto *i = std::get_if<qint64>(&v))
        return QByteArray::number(*i);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return *b;
    return {};
}

// A strict weak order for stable_sort. Nulls come before everything and two nulls are equal. Two
// integers compare by value; otherwise the key bytes decide, so integer 5 against bytes "10"
// compares "5" with "10" and sorts after it.
bool lessKey(const RecordSet::Value &a, const RecordSet::Value &b)
{
    const bool an = std::holds_alternative<std::monostate>(a);
    const bool bn = std::holds_alternative<std::monostate>(b);
    if (an || bn)
        return an && !bn; // null first
    const auto *ai = std::get_if<qint64>(&a);
    const auto *bi = std::get_if<qint64>(&b);
    if (ai && bi)
        return *ai < *bi;
    return keyOf(a) < keyOf(b);
}

QString fieldLabel(const FieldDef &def) { return QStringLiteral("'%1'").arg(def.name); }

} // namespace

// ---------------------------------------------------------------------------------------
// Helpers

QByteArray RecordSet::truncateBytes(const QByteArray &bytes, int maxBytes)
{
    // A non-positive limit gives an empty result; data already short enough is returned whole.
    if (maxBytes <= 0 || bytes.size() <= maxBytes)
        return maxBytes <= 0 ? QByteArray() : bytes;
    // A byte from 0x81 on leads a two-byte character; anything lower stands alone.
    qsizetype i = 0;
    // Cuts only on character boundaries. With limit 3 and bytes 41 B0 A1 42: 41 takes 1, B0 A1
    // takes 2, and 42 would end at 4 > 3, so 3 bytes stay. With 41 41 B0 A1, the pair would end at
    // 4, so only 2 bytes stay.
    while (i < bytes.size()) {
        const qsizetype width = static_cast<unsigned char>(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return bytes.left(i);
}

std::optional<qint64> RecordSet::parseInteger(QByteArrayView text)
{
    // Short plain digits, the usual case, without the general path.
    if (text.size() > 0 && text.size() <= 9) {
        // At most 9 characters with an optional minus cannot overflow (999,999,999 at most). A
        // lone minus, a plus sign, spaces or any non-digit fall through to the general path.
        qsizetype i = text[0] == '-' ? 1 : 0;
        if (i < text.size()) {
            qint64 v = 0;
            for (; i < text.size(); ++i) {
                // The unsigned subtraction makes characters below '0' huge, so one comparison
                // rejects both sides.
                const unsigned d = unsigned(text[i]) - '0';
                if (d > 9)
                    break;
                v = v * 10 + d;
            }
            if (i == text.size())
                return text[0] == '-' ? -v : v;
        }
    }
    // Spaces and tabs are trimmed at both ends and one sign is allowed; nothing left after the
    // sign gives nullopt.
    qsizetype i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == n)
        return std::nullopt;
    // Accumulate as a negative number so that the smallest value fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // The check comes before the step so that value*10 - digit never passes kMin.
        // "-9223372036854775808" lands exactly on kMin and is accepted.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // Positive 9223372036854775808 has no qint64 form.
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// Wide text is written as UTF-16 little-endian, two bytes per code unit. Other text goes through
// Latin-1 when it is ASCII and through code page 949 otherwise.
QByteArray RecordSet::textToBytes(const FieldDef &def, const QString &text)
{
    if (def.isWideText()) {
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            out[2 * i] = char(u & 0xff);
            out[2 * i + 1] = char(u >> 8);
        }
        return out;
    }
    return isAscii(text) ? text.toLatin1() : Cp949::encode(text);
}

QString RecordSet::bytesToText(const FieldDef &def, const QByteArray &bytes)
{
    if (def.isWideText()) {
        // An odd trailing byte is dropped: 3 bytes give 1 character.
        QString out(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
        return out;
    }
    return isAscii(bytes) ? QString::fromLatin1(bytes) : Cp949::decode(bytes);
}

// ---------------------------------------------------------------------------------------
// Field list

RecordSet::RecordSet(QList<FieldDef> fields)
{
    setFields(std::move(fields));
}

// Rejects empty and repeated names before anything changes. Then it replaces the list and drops
// all records, cells, change counts, the index and the range, since cell blocks are laid out by
// the old field count.
void RecordSet::setFields(QList<FieldDef> fields)
{
    // Pairs compared as fieldIndex compares names; a long list through its folded names.
    const bool pairwise = fields.size() <= 64;
    QSet<QString> seen;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        if (f.name.isEmpty())
            throw MaruError(QStringLiteral("이름이 없는 필드가 있습니다."));
        bool twice = false;
        // Up to 64 fields, each name is compared with every earlier one (at most 2016 pairs).
        // Longer lists check case-folded names in a set.
        if (pairwise) {
            for (qsizetype j = 0; j < i && !twice; ++j)
                twice = sameFieldName(fields[j].name, f.name);
        } else {
            const QString folded = f.name.toCaseFolded();
            twice = seen.contains(folded);
            seen.insert(folded);
        }
        if (twice)
            throw MaruError(QStringLiteral("필드 %1이(가) 두 번 정의되어 있습니다.").arg(fieldLabel(f)));
    }
    m_fields = std::move(fields);
    m_records.clear();
    m_cells.clear();
    m_freeCells.clear();
    m_kept.clear();
    m_deletedCount = 0;
    m_indexField = -1;
    m_rangeActive = false;
    m_rangeKey.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    markDirty();
}

int RecordSet::fieldIndex(QStringView name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (sameFieldName(m_fields[i].name, name))
            return i;
    }
    return -1;
}

// The same lookup as fieldIndex, except that a missing name throws instead of giving -1.
int RecordSet::fieldNo(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw MaruError(QStringLiteral("필드 '%1'을(를) 찾을 수 없습니다.").arg(name));
    return i;
}

RecordSet::Field RecordSet::field(QStringView name) { return Field(this, fieldNo(name)); }
const RecordSet::Field RecordSet::field(QStringView name) const { return Field(this, fieldNo(name)); }

RecordSet::Field RecordSet::field(int index)
{
    (void)std::as_const(*this).field(index); // range check
    return Field(this, index);
}

const RecordSet::Field RecordSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw MaruError(QStringLiteral("필드 번호 %1이(가) 없습니다.").arg(index));
    return Field(this, index);
}

// ---------------------------------------------------------------------------------------
// Walking

void RecordSet::ensureView() const
{
    // Rebuilds only after a change. The method can be const because m_view, m_pos and m_viewDirty,
    // which it assigns, are mutable caches.
    if (!m_viewDirty)
        return;
    m_viewDirty = false;
    m_view.clear();
    // Without an index or a range the view stays empty and positions are physical indices, so
    // m_pos copies m_cur.
    if (m_indexField < 0 && !m_rangeActive) {
        m_pos = m_cur;
        return;
    }
    m_view.reserve(m_records.size());
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (m_rangeActive) {
            const Value &v = cellsOf(m_records[size_t(i)])[m_indexField];
            // A range keeps only records whose index value has exactly the range key's bytes; a
            // null value matches only an empty key.
            const bool matches = std::holds_alternative<std::monostate>(v)
                ? m_rangeKey.isEmpty()
                : keyOf(v) == m_rangeKey;
            if (!matches)
                continue;
        }
        m_view.push_back(i);
    }
    if (m_indexField >= 0 && !m_rangeActive) {
        const size_t f = size_t(m_indexField);
        // stable_sort keeps records with equal keys in their stored order.
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            return lessKey(cellsOf(m_records[size_t(a)])[f], cellsOf(m_records[size_t(b)])[f]);
        });
    }
    // Within one exact key the stored order is the index order already.
    const auto it = std::find(m_view.begin(), m_view.end(), m_cur);
    m_pos = it == m_view.end() ? -1 : int(it - m_view.begin());
}

int RecordSet::viewSize() const
{
    ensureView();
    // In the plain case m_view is left empty, so the count comes from m_records.
    return (m_indexField < 0 && !m_rangeActive) ? int(m_records.size()) : int(m_view.size());
}

int RecordSet::physicalAt(int position) const
{
    ensureView();
    // No bounds check: every caller in this class passes a position from 0 to viewSize() - 1.
    return (m_indexField < 0 && !m_rangeActive) ? position : m_view[size_t(position)];
}

void RecordSet::setPosition(int position)
{
    m_cur = physicalAt(position);
    m_pos = position;
}

int RecordSet::recordCount() const { return viewSize(); }

void RecordSet::first()
{
    const int n = viewSize();
    // With an empty view there is no current record, so field reads give null and writes throw.
    if (n == 0) {
        m_cur = m_pos = -1;
        m_eof = m_bof = true;
        return;
    }
    setPosition(0);
    m_bof = true;
    m_eof = false;
}

void RecordSet::last()
{
    const int n = viewSize();
    if (n == 0) {
        m_cur = m_pos = -1;
        m_eof = m_bof = true;
        return;
    }
    setPosition(n - 1);
    m_eof = true;
    m_bof = false;
}

void RecordSet::next()
{
    const int n = viewSize();
    if (n == 0) {
        m_eof = m_bof = true;
        return;
    }
    // Stepping past the last record keeps it current and only sets eof. When m_pos is -1, for a
    // current record outside the range, next goes to position 0.
    if (m_pos < n - 1) {
        setPosition(m_pos + 1);
        m_eof = m_bof = false;
    } else {
        m_eof = true;
    }
}

void RecordSet::prior()
{
    const int n = viewSize();
    if (n == 0) {
        m_eof = m_bof = true;
        return;
    }
    // When m_pos is 0 or -1, prior keeps the current record and only sets bof.
    if (m_pos > 0) {
        setPosition(std::min(m_pos, n) - 1);
        m_eof = m_bof = false;
    } else {
        m_bof = true;
    }
}

// An empty view reads as both ends, whatever the flags say.
bool RecordSet::eof() const { return viewSize() == 0 || m_eof; }
bool RecordSet::bof() const { return viewSize() == 0 || m_bof; }

int RecordSet::recNo() const
{
    ensureView();
    // A zero-based view position: -1 with no current record or when it lies outside the range.
    return m_pos;
}

void RecordSet::moveTo(int position)
{
    const int n = viewSize();
    // Positions are zero-based while the message counts from one, so position 3 of 3 records reads
    // as record 4.
    if (position < 0 || position >= n)
        throw MaruError(QStringLiteral("레코드 %1번이 없습니다 (레코드 %2개).").arg(position + 1).arg(n));
    setPosition(position);
    m_eof = m_bof = false;
}

// ---------------------------------------------------------------------------------------
// Editing

size_t RecordSet::newCells()
{
    // A freed block already has field-count cells, nulled by deleteRecord, and is reused as it is.
    // Otherwise m_cells grows by one block and may move its storage, so cell pointers must not be
    // held across this call.
    if (!m_freeCells.empty()) {
        const size_t at = m_freeCells.back();
        m_freeCells.pop_back();
        return at;
    }
    const size_t at = m_cells.size();
    m_cells.resize(at + size_t(m_fields.size()));
    return at;
}

void RecordSet::append()
{
    // The new record goes to the end of storage with null cells and state Inserted, and it becomes
    // current. The next ensureView finds its place in a sorted view.
    Row r;
    r.cells = newCells();
    r.id = m_nextId++;
    r.state = RowState::Inserted;
    m_records.push_back(std::move(r));
    m_cur = int(m_records.size()) - 1;
    m_eof = m_bof = false;
    markDirty();
}

void RecordSet::post()
{
    // Values are stored as they are set; nothing is pending here.
}

void RecordSet::deleteRecord()
{
    if (m_cur < 0)
        throw MaruError(QStringLiteral("지울 레코드가 없습니다."));
    ensureView();
    // The position is taken before erasing, so the record that slides into it becomes current.
    // Deleting position 2 of 5 makes the old position 3 current at position 2; deleting the last
    // record moves to the new last one with eof set.
    const int position = std::max(m_pos, 0);
    const Row &gone = m_records[size_t(m_cur)];
    // Deleting a record that was never stored leaves nothing to report, so only stored records
    // count as deletions.
    if (gone.state != RowState::Inserted)
        ++m_deletedCount;
    // Cells are nulled before their block is freed, so newCells can hand the block out as it is.
    std::fill_n(cellsOf(gone), m_fields.size(), Value());
    m_freeCells.push_back(gone.cells);
    m_records.erase(m_records.begin() + m_cur);
    m_cur = -1;
    markDirty();
    const int n = viewSize();
    if (n == 0) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else if (position < n) {
        setPosition(position);
        m_eof = false;
        m_bof = position == 0;
    } else {
        setPosition(n - 1);
        m_eof = true;
        m_bof = false;
    }
}

void RecordSet::emptyDataSet()
{
    // Counts each stored record as a deletion, as deleteRecord does. The field list, index and
    // range stay.
    for (const Row &r : m_records) {
        if (r.state != RowState::Inserted)
            ++m_deletedCount;
    }
    m_records.clear();
    m_cells.clear();
    m_freeCells.clear();
    m_kept.clear();
    m_cur = m_pos = -1;
    m_eof = m_bof = true;
    markDirty();
}

const RecordSet::Value &RecordSet::currentValue(int field) const
{
    // Without a current record (an empty set) every field reads as null.
    static const Value kNull;
    if (m_cur < 0)
        return kNull;
    return cellsOf(m_records[size_t(m_cur)])[field];
}

void RecordSet::setCurrentValue(int field, Value value)
{
    if (m_cur < 0)
        throw MaruError(QStringLiteral("필드 %1에 쓸 레코드가 없습니다.").arg(fieldLabel(m_fields[field])));
    Row &r = m_records[size_t(m_cur)];
    cellsOf(r)[field] = std::move(value);
    // Inserted records stay Inserted. A stored record counts as one change however often it is
    // edited.
    if (r.state == RowState::Unmodified)
        r.state = RowState::Modified;
    // Only the index field decides sorting and range membership, so only a change to it makes the
    // view stale.
    if (field == m_indexField)
        markDirty();
}

void RecordSet::appendStored(std::vector<Value> values)
{
    Q_ASSERT(values.size() == size_t(m_fields.size()));
    // Unlike append, the state is not set to Inserted and the current record does not move.
    Row r;
    r.cells = newCells();
    std::move(values.begin(), values.end(), cellsOf(r));
    r.id = m_nextId++;
    m_records.push_back(r);
    markDirty();
}

void RecordSet::appendStoredBlock(std::vector<Value> cells, int count)
{
    // cells holds count records back to back, width values each, and record i starts at at +
    // i*width. With 3 fields, the second record of a block added after 6 cells starts at offset 9.
    const size_t width = size_t(m_fields.size());
    Q_ASSERT(count >= 0 && cells.size() == size_t(count) * width);
    size_t at = m_cells.size();
    if (m_cells.empty())
        m_cells = std::move(cells); // the usual case, a set just made: the block is taken over
    else
        m_cells.insert(m_cells.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    m_records.reserve(m_records.size() + count);
    for (int i = 0; i < count; ++i, at += width)
        m_records.push_back(Row{at, m_nextId++, RowState::Unmodified});
    markDirty();
}

// ---------------------------------------------------------------------------------------
// Index and range

void RecordSet::setIndexField(const QString &name)
{
    // An empty name drops the index, and an unknown name throws before anything changes. Any range
    // is cancelled because it belongs to the old field.
    m_indexField = name.isEmpty() ? -1 : fieldNo(name);
    m_rangeActive = false;
    m_rangeKey.clear();
    markDirty();
}

QString RecordSet::indexField() const
{
    return m_indexField < 0 ? QString() : m_fields[m_indexField].name;
}

void RecordSet::setRange(const QString &key)
{
    if (m_indexField < 0)
        throw MaruError(QStringLiteral("범위를 정하려면 먼저 인덱스 필드를 정해야 합니다."));
    m_rangeActive = true;
    const FieldDef &def = m_fields[m_indexField];
    // The key takes the form keyOf gives the field's values: integers as trimmed decimal text ("
    // 42 " becomes "42") and texts as the field's bytes. Integer keys match as text, so "042" does
    // not match 42.
    m_rangeKey = def.isInteger() ? key.trimmed().toLatin1() : textToBytes(def, key);
    markDirty();
    // Moves to the range's first record; when nothing matches, both eof and bof are set.
    first();
}

void RecordSet::cancelRange()
{
    if (!m_rangeActive)
        return;
    m_rangeActive = false;
    m_rangeKey.clear();
    markDirty();
    first();
}

// ---------------------------------------------------------------------------------------
// Copies and changes

void RecordSet::copyFrom(const RecordSet &other)
{
    if (this == &other)
        return;
    // The index is kept by name, not by number, since field numbers may differ between the sets. A
    // name the new fields lack leaves no index.
    const QString index = indexField();
    m_fields = other.m_fields;
    m_records = other.m_records;
    m_cells = other.m_cells;
    m_freeCells = other.m_freeCells;
    m_kept = other.m_kept;
    m_nextId = other.m_nextId;
    m_deletedCount = other.m_deletedCount;
    m_indexField = index.isEmpty() ? -1 : fieldIndex(index);
    m_rangeActive = false;
    m_rangeKey.clear();
    markDirty();
    first();
}

// Stored records that were deleted plus every record inserted or modified. For example, 2
// deletions, 1 append and 3 edited records give 6.
int RecordSet::changeCount() const
{
    int n = m_deletedCount;
    for (const Row &r : m_records) {
        if (r.state != RowState::Unmodified)
            ++n;
    }
    return n;
}

// Accepts all changes: the present records become the stored state and deletions are forgotten.
void RecordSet::mergeChangeLog()
{
    for (Row &r : m_records)
        r.state = RowState::Unmodified;
    m_deletedCount = 0;
}

// ---------------------------------------------------------------------------------------
// Fields of the current record

RecordSet *RecordSet::Field::writable() const
{
    // Every write goes through here, so a Field of a read-only set throws before any value
    // changes.
    if (m_readOnly)
        throw MaruError(QStringLiteral("읽기 전용 레코드 집합의 필드 %1에 쓸 수 없습니다.").arg(fieldLabel(def())));
    return m_set;
}

bool RecordSet::Field::isNull() const
{
    return std::holds_alternative<std::monostate>(m_set->currentValue(m_index));
}

QString RecordSet::Field::asText() const
{
    // Integers read as decimal text, bytes by the field's text encoding, and null as an empty
    // string.
    const Value &v = m_set->currentValue(m_index);
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return bytesToText(def(), *b);
    return QString();
}

qint64 RecordSet::Field::asInteger() const
{
    const Value &v = m_set->currentValue(m_index);
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    // Empty bytes read as 0, like null. Other bytes must parse as an integer, and the error quotes
    // at most the first 40 bytes.
    if (const auto *b = std::get_if<QByteArray>(&v)) {
        if (b->isEmpty())
            return 0;
        if (const auto n = parseInteger(*b))
            return *n;
        throw MaruError(QStringLiteral("필드 %1의 값 '%2'은(는) 정수가 아닙니다.")
                            .arg(fieldLabel(def()), bytesToText(def(), b->left(40))));
    }
    return 0;
}

QByteArray RecordSet::Field::asBytes() const
{
    const Value &v = m_set->currentValue(m_index);
    if (const auto *i = std::get_if<qint64>(&v))
        return QByteArray::number(*i);
    if (const auto *b = std::get_if<QByteArray>(&v)) {
        // A value that refers to the set's kept bytes (raw data, without a capacity of its own)
        // is copied, to outlive the set.
        if (b->capacity() == 0 && !b->isEmpty())
            return QByteArray(b->constData(), b->size());
        return *b;
    }
    return QByteArray();
}

void RecordSet::Field::setText(const QString &text)
{
    const FieldDef &d = def();
    // Integer fields: blank or whitespace-only text clears the value. Other text must parse as an
    // integer, with surrounding spaces and tabs allowed, and then passes setInteger's range check.
    if (d.isInteger()) {
        const QByteArray latin = text.toLatin1();
        if (text.trimmed().isEmpty()) {
            clear();
            return;
        }
        const auto n = parseInteger(latin);
        if (!n || !isAscii(text))
            throw MaruError(QStringLiteral("필드 %1에 정수가 아닌 값 '%2'을(를) 넣을 수 없습니다.")
                                .arg(fieldLabel(d), text.left(40)));
        setInteger(*n);
        return;
    }
    setBytes(textToBytes(d, text));
}

void RecordSet::Field::setInteger(qint64 value)
{
    const FieldDef &d = def();
    if (d.isInteger()) {
        // SmallInt takes -32768 to 32767 and other integer fields the 32-bit range, so 40000 into
        // a SmallInt throws.
        const qint64 lo = d.type == FieldType::SmallInt ? std::numeric_limits<qint16>::min()
                                                        : std::numeric_limits<qint32>::min();
        const qint64 hi = d.type == FieldType::SmallInt ? std::numeric_limits<qint16>::max()
                                                        : std::numeric_limits<qint32>::max();
        if (value < lo || value > hi)
            throw MaruError(QStringLiteral("필드 %1에 범위 밖의 값 %2을(를) 넣을 수 없습니다.")
                                .arg(fieldLabel(d))
                                .arg(value));
        writable()->setCurrentValue(m_index, value);
        return;
    }
    // Non-integer fields store the decimal digits as bytes.
    setBytes(QByteArray::number(value));
}

void RecordSet::Field::setBytes(const QByteArray &bytes)
{
    const FieldDef &d = def();
    // For integer fields the bytes are read as Latin-1 text and go through setText's parsing and
    // range check.
    if (d.isInteger()) {
        setText(QString::fromLatin1(bytes));
        return;
    }
    // String fields with a width are cut to that many bytes on a character boundary; other types
    // are stored whole.
    if (d.type == FieldType::String && d.width > 0 && bytes.size() > d.width)
        writable()->setCurrentValue(m_index, truncateBytes(bytes, d.width));
    else
        writable()->setCurrentValue(m_index, bytes);
}

void RecordSet::Field::clear()
{
    // Stores the null alternative. When this is the index field, setCurrentValue also marks the
    // view stale.
    writable()->setCurrentValue(m_index, std::monostate{});
}
