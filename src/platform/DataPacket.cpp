#include "platform/DataPacket.h"

#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/MaruError.h"

#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

// Change logs in packets of other writers
// ---------------------------------------
// A packet saved before its writer folded the pending changes still holds the change log:
// every ROW may carry RowState, a set of flags (1 original version of a changed record,
// 2 deleted, 4 inserted, 8 modified, higher bits for nested data), and PARAMS may carry
// CHANGE_LOG, a list of number triples "row previous flags": row and previous are 1-based
// positions among all ROW elements, previous 0 when the row replaces nothing. A modified
// record is therefore an original row followed somewhere by a modified row that names it as
// previous (and may itself be named by a later change).
//
// The reader yields the current records: each chain of versions, from its first row along
// the "previous" links, becomes one record at the place of its first row. A later version
// carries only what it changed, so its present attributes overlay the earlier values and its
// missing ones keep them (a value changed to null cannot be told from an unchanged one). A
// chain whose last version, or any lone row, is flagged deleted yields nothing. Without a
// CHANGE_LOG a modified row replaces the nearest earlier original row not yet replaced. A
// log that names rows outside the packet, gives a row two successors or runs in a circle is
// refused.

namespace {

using Value = RecordSet::Value;

constexpr int kMaxFields = 1024;
// Memory is paid for by the input. Every record holds a cell (32 bytes) for each field, and
// about two cells more of its own. A value present pays for its cell with its own bytes (at
// least five: ' a=""'); the cells of null values and of the records themselves are paid from
// an allowance of kCellsFree cells plus one for every kBytesPerCell bytes of input. So a packet
// of empty records over a long field list is refused long before its cells outgrow a small
// multiple of the input (null cells at most 8 times the input, plus 2 MB), while the system's
// own sets (answers: one record, or one per scanned page; corrections: a few dozen bytes and
// more per record) stay far inside.
constexpr qint64 kCellsFree = 65536;
constexpr qint64 kBytesPerCell = 4;
constexpr qint64 kCellsPerRecord = 2;
constexpr qsizetype kSharedDecodedSize = 96;
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowModified = 8;

// ---------------------------------------------------------------------------------------
// Writing

// A growing output buffer written through a pointer.
class Sink {
public:
    explicit Sink(qsizetype capacity) : m_buf(capacity, Qt::Uninitialized) {}
    char *grow(qsizetype n)
    {
        if (m_len + n > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_len + n));
        char *p = m_buf.data() + m_len;
        m_len += n;
        return p;
    }
    void put(const char *data, qsizetype n) { std::memcpy(grow(n), data, size_t(n)); }
    template <qsizetype N>
    void put(const char (&literal)[N]) { put(literal, N - 1); }
    void put(const QByteArray &b) { put(b.constData(), b.size()); }
    void put(char c) { *grow(1) = c; }
    QByteArray take()
    {
        m_buf.truncate(m_len);
        return std::move(m_buf);
    }

private:
    QByteArray m_buf;
    qsizetype m_len = 0;
};

struct EscapeTable {
    const char *ref[256];
    constexpr EscapeTable() : ref()
    {
        ref[static_cast<unsigned char>('<')] = "&lt;";
        ref[static_cast<unsigned char>('>')] = "&gt;";
        ref[static_cast<unsigned char>('&')] = "&amp;";
        ref[static_cast<unsigned char>('\'')] = "&apos;";
        ref[static_cast<unsigned char>('"')] = "&quot;";
        ref[static_cast<unsigned char>('\r')] = "&#013;";
        ref[static_cast<unsigned char>('\n')] = "&#010;";
        ref[static_cast<unsigned char>('\t')] = "&#009;";
        ref[static_cast<unsigned char>('\\')] = "&#092;";
    }
};
constexpr EscapeTable kEscapes;

void putEscaped(Sink &out, const char *data, qsizetype size)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char *ref = kEscapes.ref[static_cast<unsigned char>(data[i])];
        if (!ref)
            continue;
        out.put(data + start, i - start);
        out.put(ref, qsizetype(std::strlen(ref)));
        start = i + 1;
    }
    out.put(data + start, size - start);
}

void putEscaped(Sink &out, const QByteArray &bytes) { putEscaped(out, bytes.constData(), bytes.size()); }

// A wide text (UTF-16LE bytes): ASCII as itself, every other character as a decimal
// character reference, so that characters outside code page 949 travel too. A lone
// surrogate, which no XML text can carry, goes as U+FFFD.
void putWideText(Sink &out, const FieldDef &def, const QByteArray &bytes)
{
    const QString text = RecordSet::bytesToText(def, bytes);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            const char c = char(u);
            putEscaped(out, &c, 1);
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            cp = QChar::surrogateToUcs4(u, text[++i].unicode());
        else if (QChar::isSurrogate(u))
            cp = 0xFFFD;
        char ref[16] = "&#";
        const auto res = std::to_chars(ref + 2, ref + sizeof ref - 1, std::uint32_t(cp));
        *res.ptr = ';';
        out.put(ref, res.ptr + 1 - ref);
    }
}

void putBase64(Sink &out, const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    char *o = out.grow((n + 2) / 3 * 4);
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8 | unsigned(p[i + 2]);
        *o++ = Base64::kAlphabet[v >> 18];
        *o++ = Base64::kAlphabet[(v >> 12) & 63];
        *o++ = Base64::kAlphabet[(v >> 6) & 63];
        *o++ = Base64::kAlphabet[v & 63];
    }
    if (i < n) {
        const unsigned v = unsigned(p[i]) << 16 | (i + 1 < n ? unsigned(p[i + 1]) << 8 : 0u);
        *o++ = Base64::kAlphabet[v >> 18];
        *o++ = Base64::kAlphabet[(v >> 12) & 63];
        *o++ = i + 1 < n ? Base64::kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

bool isNameByte(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == '.' || c == ':';
}

QByteArray attributeName(const FieldDef &def)
{
    const QByteArray name = RecordSet::textToBytes(FieldDef{}, def.name);
    bool ok = !name.isEmpty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' && name[0] != '.';
    for (char c : name)
        ok = ok && isNameByte(uchar(c));
    if (!ok || name == "RowState")
        throw MaruError(QStringLiteral("필드 이름 '%1'은(는) 데이터 패킷에 쓸 수 없습니다.").arg(def.name));
    return name;
}

void putFieldType(Sink &out, const FieldDef &def)
{
    const char *type = nullptr;
    const char *subtype = nullptr;
    bool width = false;
    switch (def.type) {
    case FieldType::SmallInt: type = "i2"; break;
    case FieldType::Integer: type = "i4"; break;
    case FieldType::String: type = "string"; width = def.width > 0; break;
    case FieldType::Memo: type = "bin.hex"; subtype = "Text"; break;
    case FieldType::Blob: type = "bin.hex"; subtype = "Binary"; break;
    case FieldType::Graphic: type = "bin.hex"; subtype = "Graphics"; break;
    case FieldType::Other: break;
    }
    out.put(" fieldtype=\"");
    if (type) {
        out.put(type);
    } else {
        putEscaped(out, def.packetType);
    }
    out.put('"');
    if (subtype || (def.type == FieldType::Other && !def.subtype.isEmpty())) {
        out.put(" SUBTYPE=\"");
        if (subtype)
            out.put(subtype);
        else
            putEscaped(out, def.subtype);
        out.put('"');
    }
    if (width || (def.type == FieldType::Other && def.width > 0)) {
        out.put(" WIDTH=\"");
        out.put(QByteArray::number(def.width));
        out.put('"');
    }
}

// ---------------------------------------------------------------------------------------
// Reading

// Byte classes of the scanner.
struct ByteClasses {
    bool endsName[256];   // white space and the markup characters a name cannot hold
    bool needsDecode[256]; // in an attribute value: references and literal breaks
    bool space[256];
    constexpr ByteClasses() : endsName(), needsDecode(), space()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n'})
            space[c] = true;
        for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '=', '<', '"', '\'', '?', '!'})
            endsName[c] = true;
        for (unsigned char c : {'&', '<', '\r', '\n', '\t'})
            needsDecode[c] = true;
    }
};
constexpr ByteClasses kBytes;

struct FieldInfo {
    QByteArray rawName; // the attribute name as it appears in rows
    FieldDef def;
    // How a value of the field is read, decided once from the definition.
    enum class Kind : quint8 { Integer, BinHex, WideText, Text } kind = Kind::Text;
    qint64 lo = 0, hi = 0; // the range of an integer field
    // The last short texts of this field that needed decoding (or converting from UTF-8), by
    // their bytes in the packet: records share one copy of a text that repeats. Made when the
    // field's first such text is read.
    struct Decoded {
        QByteArrayView raw;
        QByteArray text;
    };
    struct RecentTexts {
        std::array<Decoded, 4> entries;
        unsigned next = 0;
    };
    std::unique_ptr<RecentTexts> recent;
    void classify()
    {
        if (def.isBinHex())
            kind = Kind::BinHex;
        else if (def.isWideText())
            kind = Kind::WideText;
        else if (def.isInteger())
            kind = Kind::Integer;
        else
            kind = Kind::Text;
        lo = def.type == FieldType::SmallInt ? -32768 : qint64(INT32_MIN);
        hi = def.type == FieldType::SmallInt ? 32767 : qint64(INT32_MAX);
    }
};

// Bytes looked at eight at a time, in one 64-bit word: the masks below have the top bit of
// every byte that matches set, and no other bit (exact, whatever the other bytes hold). Byte
// i of the input is byte i of the word, counted from the lowest, on either byte order.
constexpr quint64 kLowBits = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

quint64 loadWord(const unsigned char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return qFromLittleEndian(w);
}

quint64 zeroBytes(quint64 w)
{
    return ~(((w & ~kHighBits) + ~kHighBits) | w) & kHighBits;
}
quint64 bytesEqual(quint64 w, unsigned char c)
{
    return zeroBytes(w ^ (kLowBits * c));
}
// The place of the first byte a mask marks.
int firstMarked(quint64 mask)
{
    return std::countr_zero(mask) / 8;
}

// A field's name as the rows' attributes are matched against it: the first eight bytes as one
// word, compared at once with the bytes of a row, the rest byte by byte. Only for a name that
// readName reads whole (no blank or markup byte in it).
struct NameKey {
    quint64 word = 0;
    quint64 mask = 0;
    qsizetype len = 0;
    const char *rest = nullptr; // the bytes after the first eight
    bool whole = false;
    // The attribute's start as writers put it, ' name="', as two words (see loadWord) to be
    // compared under their masks with the sixteen bytes at a blank; formLen 0 when it is longer.
    quint64 form[2] = {0, 0};
    quint64 formMask[2] = {0, 0};
    qsizetype formLen = 0;

    explicit NameKey(const QByteArray &name)
        : len(name.size()), rest(name.size() > 8 ? name.constData() + 8 : nullptr)
    {
        whole = !name.isEmpty();
        for (char c : name)
            whole = whole && !kBytes.endsName[static_cast<unsigned char>(c)];
        const qsizetype head = std::min<qsizetype>(name.size(), 8);
        std::memcpy(&word, name.constData(), size_t(head));
        mask = head == 8 ? ~quint64(0) : (quint64(1) << (8 * head)) - 1;
        if (whole && len + 3 <= 16) {
            unsigned char bytes[16] = {};
            bytes[0] = ' ';
            std::memcpy(bytes + 1, name.constData(), size_t(len));
            bytes[len + 1] = '=';
            bytes[len + 2] = '"';
            formLen = len + 3;
            for (int i = 0; i < 2; ++i) {
                const qsizetype n = std::clamp<qsizetype>(formLen - 8 * i, 0, 8);
                form[i] = loadWord(bytes + 8 * i);
                formMask[i] = n == 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
            }
        }
    }
    // True when the sixteen bytes at p begin with the attribute's usual start.
    bool startsForm(const unsigned char *p) const
    {
        return formLen > 0 && (loadWord(p) & formMask[0]) == form[0]
            && (loadWord(p + 8) & formMask[1]) == form[1];
    }
};

bool sameBytes(const char *a, const char *b, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One character from its code point. Not through QString::fromUcs4, which takes a U+FEFF at
// the start of what it converts for a byte order mark and drops it.
QString fromCodePoint(char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(cp)));
}

QByteArrayView view(const unsigned char *from, const unsigned char *to)
{
    return QByteArrayView(reinterpret_cast<const char *>(from), to - from);
}

// The first c in [p, end), or null. Most attribute values are a few bytes long: those are
// looked through a word at a time, longer ones by memchr.
const unsigned char *findByte(const unsigned char *p, const unsigned char *end, unsigned char c)
{
    for (int i = 0; i < 4 && end - p >= 8; ++i, p += 8) {
        if (const quint64 hit = bytesEqual(loadWord(p), c))
            return p + firstMarked(hit);
    }
    if (end - p >= 8)
        return static_cast<const unsigned char *>(std::memchr(p, c, size_t(end - p)));
    for (; p < end; ++p) {
        if (*p == c)
            return p;
    }
    return nullptr;
}

// findByte with its first word looked at in place.
Q_ALWAYS_INLINE const unsigned char *findQuote(const unsigned char *p, const unsigned char *end,
                                               unsigned char quote)
{
    if (end - p >= 8) {
        if (const quint64 hit = bytesEqual(loadWord(p), quote))
            return p + firstMarked(hit);
    }
    return findByte(p, end, quote);
}

// The number written by the n (1 to 8) bytes at d, or -1 when one of them is not a decimal
// digit; eight bytes must be readable at d. All digits are checked and combined at once.
qint64 eightDigits(const char *d, int n)
{
    quint64 w;
    std::memcpy(&w, d, 8);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        w = qbswap(w);
    // Each byte less '0' (a borrow only runs on into later bytes, past a byte that is then
    // out of range itself); the n digits moved to the top, the first one highest, zeros below.
    w = (w - 0x3030303030303030ULL) << (8 * (8 - n));
    if (((w + 0x7676767676767676ULL) | w) & 0x8080808080808080ULL)
        return -1;
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
         + (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
        >> 32;
    return qint64(w);
}

// The same for 1 to 4 bytes (coordinates, sizes, kinds: most numbers of a packet), four
// bytes readable at d.
qint64 fourDigits(const char *d, int n)
{
    quint32 w;
    std::memcpy(&w, d, 4);
    w = qFromLittleEndian(w);
    w = (w - 0x30303030u) << (8 * (4 - n));
    if (((w + 0x76767676u) | w) & 0x80808080u)
        return -1;
    w = w * 10 + (w >> 8);
    return qint64((w & 0xFF) * 100 + ((w >> 16) & 0xFF));
}

// An attribute value that means exactly its bytes: no references, no literal breaks. The
// bytes up to `readable` may be read, also those after the value's own.
bool isLongPlain(QByteArrayView raw, const unsigned char *readable);
Q_ALWAYS_INLINE bool isPlain(QByteArrayView raw, const unsigned char *readable)
{
    const qsizetype n = raw.size();
    if (n == 0)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    if (n > 8 || readable - p < 8)
        return isLongPlain(raw, readable);
    const quint64 w = loadWord(p);
    const quint64 special = bytesEqual(w, '&') | bytesEqual(w, '<') | bytesEqual(w, '\r')
        | bytesEqual(w, '\n') | bytesEqual(w, '\t');
    return (n == 8 ? special : special & ((quint64(1) << (8 * n)) - 1)) == 0;
}

bool isLongPlain(QByteArrayView raw, const unsigned char *readable)
{
    qsizetype n = raw.size();
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    for (; n > 0 && readable - p >= 8; p += 8, n -= 8) {
        if (!isPlain(QByteArrayView(p, std::min<qsizetype>(n, 8)), readable))
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (kBytes.needsDecode[*p])
            return false;
    }
    return true;
}

bool isTextType(QByteArrayView t)
{
    static constexpr const char *kTypes[] = {
        "string.uni", "i1", "ui1", "ui2", "ui4", "i8", "ui8", "r4", "r8", "boolean", "date",
        "time", "dateTime", "dateTime.tz", "fixed", "fixedFMT", "SQLdateTime", "SQLdateTimeOffset",
    };
    for (const char *k : kTypes) {
        if (t.compare(QByteArrayView(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Gives a null cell of the block its value. A null cell holds nothing that needs ending, so
// the value is made in its place without the variant first destroying what it holds.
template <typename... Args> void fill(Value &cell, Args &&...args)
{
    Q_ASSERT(std::holds_alternative<std::monostate>(cell));
    std::construct_at(&cell, std::forward<Args>(args)...);
}

class Reader {
public:
    // input must be an allocated array (not raw data): texts of the set may refer to its bytes.
    explicit Reader(const QByteArray &input)
        : m_source(input), m_begin(reinterpret_cast<const unsigned char *>(m_source.constData())), m_p(m_begin),
          m_end(m_begin + m_source.size()),
          m_maxCells(kCellsFree + qint64(input.size()) / kBytesPerCell)
    {
    }

    RecordSet run();

private:
    [[noreturn]] void fail(const unsigned char *at, const QString &what) const;
    QString shown(QByteArrayView bytes) const;

    bool atEnd() const { return m_p >= m_end; }
    bool startsWith(const char *s) const
    {
        const size_t n = std::strlen(s);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }
    void skipSpace()
    {
        while (m_p < m_end && kBytes.space[*m_p])
            ++m_p;
    }
    void skipPast(const char *terminator, const QString &what);
    // Skips white space, comments and processing instructions; false at the end of input.
    bool skipMisc(bool prolog);
    Q_ALWAYS_INLINE QByteArrayView readName()
    {
        const unsigned char *start = m_p;
        while (m_p < m_end && !kBytes.endsName[*m_p])
            ++m_p;
        if (m_p == start) {
            if (atEnd())
                fail(m_p, QStringLiteral("파일이 중간에 끝났습니다."));
            fail(m_p, QStringLiteral("이름이 있어야 할 곳에 '%1'이(가) 있습니다.").arg(QChar(*m_p)));
        }
        return view(start, m_p);
    }

    struct Attribute {
        QByteArrayView name;
        QByteArrayView raw; // between the quotes, undecoded
        const unsigned char *at;
    };
    // Reads the attributes of a start tag up to ">" or "/>"; returns true when the element
    // closes itself.
    template <typename F>
    bool readAttributes(F &&onAttribute)
    {
        return readAttributes(onAttribute, [this] { return readName(); });
    }
    // The same, with the attribute names read by readAttributeName (which must read what
    // readName reads).
    template <typename F, typename N>
    bool readAttributes(F &&onAttribute, N &&readAttributeName);
    // One step of that: reads the next attribute into a, or the end of the tag.
    enum class TagEnd : quint8 { None, Open, Closed };
    template <typename N> TagEnd readAttribute(Attribute &a, N &&readAttributeName);
    // At "</": reads the end tag, which must close `expected`.
    void readEndTag(QByteArrayView expected);
    // At "<": skips a comment, CDATA section or processing instruction (true); refuses any
    // other declaration; false for an element tag.
    bool skipMarkup();
    // After the start tag of an element with content: skips everything up to its end tag.
    void skipContent(QByteArrayView name);
    // Walks the children of an element: calls onChild(name, tagStart) at each child start tag
    // (the name read, attributes not), returns at the element's end tag.
    template <typename F>
    void forChildren(QByteArrayView name, F &&onChild);

    // At "&": reads one character reference and moves p past its ";".
    char32_t readReference(const unsigned char *&p, const unsigned char *end) const;
    void decodeValue(const Attribute &a, QByteArray &out) const;
    QString decodeWide(const Attribute &a) const;
    QByteArray decodedText(const Attribute &a) const;
    // The value's bytes while the reader runs: the packet's own bytes when it means them
    // exactly (not copied), or the decoded copy.
    QByteArray valueBytes(const Attribute &a) const;
    QByteArray toCodePage(const QByteArray &bytes) const;
    QString toString(const QByteArray &bytes) const;

    void readDeclaration();
    void readMetadata();
    void readField();
    void readParams();
    void readRowData();
    // Reads one ROW element; returns how many of its fields have a value.
    int readRow();
    // Puts the value of the attribute into the (null) cell of the field: the usual values
    // here, the others through readOtherValue.
    void readValue(int field, const Attribute &a, Value &into);
    [[gnu::noinline]] void readOtherValue(FieldInfo &info, const Attribute &a, Value &into);
    int fieldFor(QByteArrayView name);
    RecordSet build();

    const QByteArray m_source;
    bool m_refersToSource = false; // a value of the set refers to m_source's bytes
    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    bool m_utf8 = false;
    qint64 m_maxCells;
    qint64 m_cells = 0; // cells not paid for by values present

    bool m_haveMetadata = false;
    std::vector<FieldInfo> m_fields;
    std::vector<std::pair<std::string_view, int>> m_byName; // sorted by name
    std::vector<NameKey> m_keys; // by field, for matching names in rows
    std::vector<int> m_follower; // by field + 1: the field that came after it last (0: first)
    int m_hint = 0;
    // The values of the rows read, a row's values side by side (as the set keeps them), and
    // each row's RowState.
    std::vector<Value> m_values;
    std::vector<int> m_states;
    Value *rowCells(size_t row) { return m_values.data() + row * m_fields.size(); }
    bool m_anyState = false;
    QByteArray m_changeLog;
    const unsigned char *m_changeLogAt = nullptr;
    const unsigned char *m_rowDataAt = nullptr;
};

void Reader::fail(const unsigned char *at, const QString &what) const
{
    if (at > m_end)
        at = m_end;
    int line = 1;
    const unsigned char *lineStart = m_begin;
    for (const unsigned char *q = m_begin; q < at; ++q) {
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    }
    throw MaruError(QStringLiteral("데이터 패킷을 읽을 수 없습니다 (%1행 %2열): %3")
                        .arg(line)
                        .arg(at - lineStart + 1)
                        .arg(what));
}

QString Reader::shown(QByteArrayView bytes) const
{
    const QByteArray cut = bytes.first(std::min<qsizetype>(bytes.size(), 40)).toByteArray();
    QString s = m_utf8 ? QString::fromUtf8(cut) : Cp949::decode(cut);
    if (bytes.size() > 40)
        s += QStringLiteral("…");
    return s;
}

void Reader::skipPast(const char *terminator, const QString &what)
{
    const unsigned char *start = m_p;
    const size_t n = std::strlen(terminator);
    while (size_t(m_end - m_p) >= n) {
        const void *hit = std::memchr(m_p, terminator[0], size_t(m_end - m_p));
        if (!hit)
            break;
        m_p = static_cast<const unsigned char *>(hit);
        if (size_t(m_end - m_p) >= n && std::memcmp(m_p, terminator, n) == 0) {
            m_p += n;
            return;
        }
        ++m_p;
    }
    fail(start, QStringLiteral("%1이(가) 끝나지 않았습니다.").arg(what));
}

bool Reader::skipMisc(bool prolog)
{
    for (;;) {
        skipSpace();
        if (atEnd())
            return false;
        if (startsWith("<!--")) {
            skipPast("-->", QStringLiteral("주석"));
        } else if (startsWith("<?")) {
            skipPast("?>", QStringLiteral("처리 명령"));
        } else if (startsWith("<!")) {
            fail(m_p, prolog ? QStringLiteral("문서 형식 선언(DOCTYPE)은 받지 않습니다.")
                             : QStringLiteral("알 수 없는 선언입니다."));
        } else {
            return true;
        }
    }
}


template <typename F, typename N>
bool Reader::readAttributes(F &&onAttribute, N &&readAttributeName)
{
    for (;;) {
        Attribute a;
        switch (readAttribute(a, readAttributeName)) {
        case TagEnd::None:
            onAttribute(a);
            break;
        case TagEnd::Open:
            return false;
        case TagEnd::Closed:
            return true;
        }
    }
}

template <typename N> Reader::TagEnd Reader::readAttribute(Attribute &a, N &&readAttributeName)
{
    const unsigned char *before = m_p;
    // One blank between attributes, the usual case, without the loop.
    if (m_end - m_p > 1 && *m_p == ' ' && !kBytes.space[m_p[1]])
        ++m_p;
    else
        skipSpace();
    if (atEnd())
        fail(m_p, QStringLiteral("파일이 중간에 끝났습니다."));
    if (*m_p == '>') {
        ++m_p;
        return TagEnd::Open;
    }
    if (*m_p == '/') {
        if (m_p + 1 < m_end && m_p[1] == '>') {
            m_p += 2;
            return TagEnd::Closed;
        }
        fail(m_p, QStringLiteral("'/' 뒤에 '>'가 없습니다."));
    }
    if (before == m_p)
        fail(m_p, QStringLiteral("속성 앞에 공백이 없습니다."));
    a.name = readAttributeName();
    // name="value" without blanks, the usual case, at once.
    if (!(m_end - m_p > 1 && m_p[0] == '=' && (m_p[1] == '"' || m_p[1] == '\''))) {
        skipSpace();
        if (atEnd() || *m_p != '=')
            fail(m_p, QStringLiteral("속성 '%1' 뒤에 '='가 없습니다.").arg(shown(a.name)));
        ++m_p;
        skipSpace();
    } else {
        ++m_p;
    }
    if (atEnd() || (*m_p != '"' && *m_p != '\''))
        fail(m_p, QStringLiteral("속성 '%1'의 값이 따옴표로 시작하지 않습니다.").arg(shown(a.name)));
    const unsigned char quote = *m_p++;
    const unsigned char *close = findQuote(m_p, m_end, quote);
    if (!close)
        fail(a.name.data() ? reinterpret_cast<const unsigned char *>(a.name.data()) : m_p,
             QStringLiteral("속성 '%1'의 값이 끝나지 않았습니다.").arg(shown(a.name)));
    a.at = m_p;
    a.raw = view(m_p, close);
    m_p = close + 1;
    return TagEnd::None;
}

void Reader::readEndTag(QByteArrayView expected)
{
    const unsigned char *tag = m_p;
    m_p += 2;
    const QByteArrayView end = readName();
    if (end != expected)
        fail(tag, QStringLiteral("'%1'의 끝 태그가 있어야 할 곳에 '%2'의 끝 태그가 있습니다.")
                      .arg(shown(expected), shown(end)));
    skipSpace();
    if (atEnd() || *m_p != '>')
        fail(m_p, QStringLiteral("끝 태그가 '>'로 끝나지 않습니다."));
    ++m_p;
}

bool Reader::skipMarkup()
{
    if (startsWith("<!--"))
        skipPast("-->", QStringLiteral("주석"));
    else if (startsWith("<![CDATA["))
        skipPast("]]>", QStringLiteral("CDATA 구역"));
    else if (startsWith("<?"))
        skipPast("?>", QStringLiteral("처리 명령"));
    else if (startsWith("<!"))
        fail(m_p, QStringLiteral("알 수 없는 선언입니다."));
    else
        return false;
    return true;
}

void Reader::skipContent(QByteArrayView name)
{
    // Open elements, innermost last: each end tag must close the innermost one.
    std::vector<QByteArrayView> open{name};
    const unsigned char *start = m_p;
    while (!open.empty()) {
        const void *lt = std::memchr(m_p, '<', size_t(m_end - m_p));
        if (!lt)
            fail(start, QStringLiteral("요소 '%1'이(가) 끝나지 않았습니다.").arg(shown(open.back())));
        m_p = static_cast<const unsigned char *>(lt);
        if (startsWith("</")) {
            readEndTag(open.back());
            open.pop_back();
        } else if (!skipMarkup()) {
            ++m_p;
            const QByteArrayView child = readName();
            if (!readAttributes([](const Attribute &) {}))
                open.push_back(child);
        }
    }
}

template <typename F>
void Reader::forChildren(QByteArrayView name, F &&onChild)
{
    const unsigned char *start = m_p;
    for (;;) {
        // The usual case first: the next child's start tag at once.
        if (m_end - m_p > 1 && m_p[0] == '<' && m_p[1] != '/' && m_p[1] != '!' && m_p[1] != '?') {
            const unsigned char *tag = m_p;
            ++m_p;
            onChild(readName(), tag);
            continue;
        }
        const void *lt = std::memchr(m_p, '<', size_t(m_end - m_p));
        if (!lt)
            fail(start, QStringLiteral("요소 '%1'이(가) 끝나지 않았습니다.").arg(shown(name)));
        m_p = static_cast<const unsigned char *>(lt);
        if (startsWith("</")) {
            readEndTag(name);
            return;
        }
        if (!skipMarkup()) {
            const unsigned char *tag = m_p;
            ++m_p;
            onChild(readName(), tag);
        }
    }
}

char32_t Reader::readReference(const unsigned char *&p, const unsigned char *end) const
{
    const unsigned char *semi = p + 1;
    while (semi < end && semi - p <= 12 && *semi != ';')
        ++semi;
    if (semi >= end || *semi != ';')
        fail(p, QStringLiteral("'&'로 시작하는 문자 참조가 ';'로 끝나지 않습니다."));
    const QByteArrayView ref = view(p + 1, semi);
    char32_t cp = 0;
    const auto is = [&](const char *name, qsizetype n) { return ref.size() == n && sameBytes(ref.data(), name, n); };
    if (is("lt", 2)) cp = '<';
    else if (is("gt", 2)) cp = '>';
    else if (is("amp", 3)) cp = '&';
    else if (is("apos", 4)) cp = '\'';
    else if (is("quot", 4)) cp = '"';
    else if (ref.size() >= 2 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            fail(p, QStringLiteral("문자 참조 '&%1;'이(가) 올바르지 않습니다.").arg(shown(ref)));
        for (char d : digits) {
            int v;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
            else fail(p, QStringLiteral("문자 참조 '&%1;'이(가) 올바르지 않습니다.").arg(shown(ref)));
            cp = cp * (hex ? 16 : 10) + char32_t(v);
            if (cp > 0x10FFFF)
                break;
        }
        const bool valid = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
            || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!valid)
            fail(p, QStringLiteral("문자 참조 '&%1;'은(는) XML 문자가 아닙니다.").arg(shown(ref)));
    } else {
        fail(p, QStringLiteral("알 수 없는 문자 참조 '&%1;'입니다.").arg(shown(ref)));
    }
    p = semi + 1;
    return cp;
}

void Reader::decodeValue(const Attribute &a, QByteArray &out) const
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a.raw.data());
    const unsigned char *end = p + a.raw.size();
    if (isPlain(a.raw, m_end)) {
        out = a.raw.toByteArray();
        return;
    }
    // Nothing decodes to more bytes than it takes in the packet (the shortest reference,
    // four bytes, stands for at most four), so the value is written into a buffer of the raw
    // size and cut to what was written.
    out = QByteArray(a.raw.size(), Qt::Uninitialized);
    char *o = out.data();
    while (p < end) {
        const unsigned char c = *p;
        if (!kBytes.needsDecode[c]) {
            *o++ = char(c);
            ++p;
            continue;
        }
        if (c == '<')
            fail(p, QStringLiteral("속성 값 안에 '<'가 있습니다."));
        if (c == '\r' || c == '\n' || c == '\t') {
            // A line break or tab written as itself stands for a space in an attribute value.
            *o++ = ' ';
            p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        const unsigned char *ref = p;
        const char32_t cp = readReference(p, end);
        if (cp < 0x80) {
            *o++ = char(cp);
        } else {
            const QString s = fromCodePoint(cp);
            const QByteArray bytes = m_utf8 ? s.toUtf8() : Cp949::encode(s);
            Q_ASSERT(bytes.size() <= p - ref);
            std::memcpy(o, bytes.constData(), size_t(bytes.size()));
            o += bytes.size();
        }
    }
    out.truncate(o - out.constData());
}

QString Reader::decodeWide(const Attribute &a) const
{
    // The same rules as decodeValue, but into characters: a reference keeps a character
    // that code page 949 has no code for.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a.raw.data());
    const unsigned char *end = p + a.raw.size();
    const unsigned char *run = p; // bytes not yet converted
    QString out;
    out.reserve(a.raw.size());
    auto flush = [&](const unsigned char *to) {
        if (to > run)
            out += toString(QByteArray(reinterpret_cast<const char *>(run), to - run));
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c == '<')
            fail(p, QStringLiteral("속성 값 안에 '<'가 있습니다."));
        if (c == '\r' || c == '\n' || c == '\t') {
            flush(p);
            out += u' ';
            p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            run = p;
        } else if (c == '&') {
            flush(p);
            const char32_t cp = readReference(p, end);
            out += fromCodePoint(cp);
            run = p;
        } else {
            ++p;
        }
    }
    flush(end);
    return out;
}

QByteArray Reader::decodedText(const Attribute &a) const
{
    QByteArray out;
    decodeValue(a, out);
    return out;
}

QByteArray Reader::valueBytes(const Attribute &a) const
{
    if (isPlain(a.raw, m_end))
        return QByteArray::fromRawData(a.raw.data(), a.raw.size());
    return decodedText(a);
}

QByteArray Reader::toCodePage(const QByteArray &bytes) const
{
    if (!m_utf8)
        return bytes;
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return Cp949::encode(QString::fromUtf8(bytes));
    }
    return bytes;
}

QString Reader::toString(const QByteArray &bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : Cp949::decode(bytes);
}

void Reader::readDeclaration()
{
    // At "<?xml": the pseudo-attributes tell the encoding.
    const unsigned char *start = m_p;
    m_p += 5;
    const unsigned char *endDecl = m_p;
    while (endDecl + 1 < m_end && !(endDecl[0] == '?' && endDecl[1] == '>'))
        ++endDecl;
    if (endDecl + 1 >= m_end)
        fail(start, QStringLiteral("XML 선언이 끝나지 않았습니다."));
    const unsigned char *stop = m_end;
    m_end = endDecl; // read the pseudo-attributes as attributes up to "?>"
    for (;;) {
        skipSpace();
        if (atEnd())
            break;
        Attribute a;
        a.name = readName();
        skipSpace();
        if (atEnd() || *m_p != '=')
            fail(m_p, QStringLiteral("XML 선언이 올바르지 않습니다."));
        ++m_p;
        skipSpace();
        if (atEnd() || (*m_p != '"' && *m_p != '\''))
            fail(m_p, QStringLiteral("XML 선언이 올바르지 않습니다."));
        const unsigned char quote = *m_p++;
        const void *close = std::memchr(m_p, quote, size_t(m_end - m_p));
        if (!close)
            fail(m_p, QStringLiteral("XML 선언이 올바르지 않습니다."));
        a.raw = view(m_p, static_cast<const unsigned char *>(close));
        a.at = m_p;
        m_p = static_cast<const unsigned char *>(close) + 1;
        if (a.name == "encoding") {
            static constexpr const char *kKorean[] = {"windows-949", "cp949", "x-windows-949",
                                                       "euc-kr", "ks_c_5601-1987", "uhc"};
            const QByteArrayView e = a.raw;
            if (e.compare("utf-8", Qt::CaseInsensitive) == 0 || e.compare("utf8", Qt::CaseInsensitive) == 0) {
                m_utf8 = true;
            } else {
                bool known = false;
                for (const char *k : kKorean)
                    known = known || e.compare(QByteArrayView(k), Qt::CaseInsensitive) == 0;
                if (!known)
                    fail(a.at, QStringLiteral("인코딩 '%1'은(는) 읽을 수 없습니다.").arg(shown(e)));
                if (m_utf8)
                    fail(a.at, QStringLiteral("UTF-8 표시가 있는 파일의 인코딩이 '%1'입니다.").arg(shown(e)));
            }
        }
    }
    m_end = stop;
    m_p = endDecl + 2;
}

RecordSet Reader::run()
{
    if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF) {
        m_utf8 = true;
        m_p += 3;
    } else if (m_end - m_p >= 2 && ((m_p[0] == 0xFF && m_p[1] == 0xFE) || (m_p[0] == 0xFE && m_p[1] == 0xFF))) {
        fail(m_p, QStringLiteral("UTF-16으로 쓴 파일은 읽을 수 없습니다."));
    }
    if (startsWith("<?xml") && m_end - m_p > 5 && isSpace(m_p[5]))
        readDeclaration();
    if (!skipMisc(true)) {
        fail(m_p, m_begin == m_end ? QStringLiteral("파일이 비어 있습니다.")
                                   : QStringLiteral("XML 요소가 하나도 없습니다."));
    }
    if (*m_p != '<')
        fail(m_p, QStringLiteral("XML 문서가 아닙니다."));
    const unsigned char *rootAt = m_p;
    ++m_p;
    const QByteArrayView root = readName();
    if (root != "DATAPACKET")
        fail(rootAt, QStringLiteral("최상위 요소가 DATAPACKET이 아니라 '%1'입니다.").arg(shown(root)));
    const bool closed = readAttributes([](const Attribute &) {});
    if (!closed) {
        forChildren(root, [&](QByteArrayView name, const unsigned char *tag) {
            if (name == "METADATA") {
                if (m_haveMetadata)
                    fail(tag, QStringLiteral("METADATA가 두 번 있습니다."));
                readMetadata();
                m_haveMetadata = true;
            } else if (name == "ROWDATA") {
                if (!m_haveMetadata)
                    fail(tag, QStringLiteral("ROWDATA가 METADATA보다 앞에 있습니다."));
                if (m_rowDataAt)
                    fail(tag, QStringLiteral("ROWDATA가 두 번 있습니다."));
                m_rowDataAt = tag;
                readRowData();
            } else if (!readAttributes([](const Attribute &) {})) {
                skipContent(name);
            }
        });
    }
    if (!m_haveMetadata)
        fail(m_p, QStringLiteral("METADATA(필드 목록)가 없습니다."));
    if (skipMisc(false))
        fail(m_p, QStringLiteral("DATAPACKET 뒤에 다른 내용이 있습니다."));
    return build();
}

void Reader::readMetadata()
{
    if (readAttributes([](const Attribute &) {}))
        return;
    forChildren("METADATA", [&](QByteArrayView name, const unsigned char *) {
        if (name == "FIELDS") {
            if (readAttributes([](const Attribute &) {}))
                return;
            forChildren("FIELDS", [&](QByteArrayView child, const unsigned char *) {
                if (child == "FIELD")
                    readField();
                else if (!readAttributes([](const Attribute &) {}))
                    skipContent(child);
            });
        } else if (name == "PARAMS") {
            readParams();
        } else if (!readAttributes([](const Attribute &) {})) {
            skipContent(name);
        }
    });
}

void Reader::readField()
{
    const unsigned char *at = m_p;
    std::optional<Attribute> attrname, fieldtype, width, subtype;
    // Compared without regard to case; the wanted names are ASCII letters, which no other
    // byte folds to.
    const auto is = [](QByteArrayView name, QByteArrayView wanted) {
        if (name.size() != wanted.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            if ((name[i] | 0x20) != (wanted[i] | 0x20))
                return false;
        }
        return true;
    };
    const bool closed = readAttributes([&](const Attribute &a) {
        if (is(a.name, "attrname"))
            attrname = a;
        else if (is(a.name, "fieldtype"))
            fieldtype = a;
        else if (is(a.name, "WIDTH"))
            width = a;
        else if (is(a.name, "SUBTYPE"))
            subtype = a;
    });
    if (!attrname)
        fail(at, QStringLiteral("FIELD에 attrname(필드 이름)이 없습니다."));
    if (!fieldtype)
        fail(at, QStringLiteral("필드 '%1'에 fieldtype(형식)이 없습니다.").arg(shown(attrname->raw)));
    if (int(m_fields.size()) >= kMaxFields)
        fail(at, QStringLiteral("필드가 %1개를 넘습니다.").arg(kMaxFields));

    if (m_fields.empty())
        m_fields.reserve(32);
    FieldInfo info;
    info.rawName = valueBytes(*attrname);
    info.def.name = toString(info.rawName);
    const QByteArray type = valueBytes(*fieldtype);
    const QByteArray sub = subtype ? valueBytes(*subtype) : QByteArray();
    if (width) {
        const auto w = RecordSet::parseInteger(valueBytes(*width));
        if (!w || *w < 0 || *w > 0x7fffffff)
            fail(width->at, QStringLiteral("필드 '%1'의 WIDTH '%2'이(가) 올바르지 않습니다.")
                                .arg(info.def.name, shown(width->raw)));
        info.def.width = int(*w);
    }
    if (type == "i2") {
        info.def.type = FieldType::SmallInt;
    } else if (type == "i4") {
        info.def.type = FieldType::Integer;
    } else if (type == "string") {
        info.def.type = FieldType::String;
    } else if (type == "bin.hex" && sub == "Text") {
        info.def.type = FieldType::Memo;
    } else if (type == "bin.hex" && sub == "Binary") {
        info.def.type = FieldType::Blob;
    } else if (type == "bin.hex" && sub == "Graphics") {
        info.def.type = FieldType::Graphic;
    } else if (type == "bin.hex" || isTextType(type)) {
        info.def.type = FieldType::Other;
        info.def.packetType = QByteArray(type.constData(), type.size()); // kept by the set: its own bytes
        info.def.subtype = QByteArray(sub.constData(), sub.size());
    } else {
        fail(fieldtype->at, QStringLiteral("필드 '%1'의 형식 '%2'은(는) 읽을 수 없습니다.")
                                .arg(info.def.name, shown(fieldtype->raw)));
    }
    if (info.def.type != FieldType::String && info.def.type != FieldType::Other)
        info.def.width = 0;
    for (const FieldInfo &f : m_fields) {
        if (sameFieldName(f.def.name, info.def.name))
            fail(at, QStringLiteral("필드 '%1'이(가) 두 번 정의되어 있습니다.").arg(info.def.name));
    }
    info.classify();
    m_fields.push_back(std::move(info));
    if (!closed)
        skipContent("FIELD");
}

void Reader::readParams()
{
    const bool closed = readAttributes([&](const Attribute &a) {
        if (a.name == "CHANGE_LOG") {
            m_changeLog = decodedText(a);
            m_changeLogAt = a.at;
        }
    });
    if (!closed)
        skipContent("PARAMS");
}

void Reader::readRowData()
{
    if (m_haveMetadata && m_keys.empty()) {
        m_keys.reserve(m_fields.size());
        for (const FieldInfo &f : m_fields)
            m_keys.emplace_back(f.rawName);
        m_follower.assign(m_fields.size() + 1, -1);
    }
    if (readAttributes([](const Attribute &) {}))
        return;
    // Room for the rows is reserved from the first rows found: the bytes they take tell how
    // many rows the rest of the input holds, with a margin for rows somewhat shorter than
    // those (longer ones only leave room unused, and rows far shorter ones make the block
    // grow as it does before the guess). Never further than the input pays for null values
    // (m_maxCells), so that a long field list cannot make the guess a large multiple of it.
    constexpr size_t kRowsMeasured = 8;
    const unsigned char *rowsBegin = m_p;
    forChildren("ROWDATA", [&](QByteArrayView name, const unsigned char *tag) {
        if (name.size() == 3 && std::memcmp(name.data(), "ROW", 3) == 0) {
            if (m_states.size() == kRowsMeasured) {
                const size_t perRow = std::max<size_t>(size_t(tag - rowsBegin) / kRowsMeasured, 8);
                const size_t rows = kRowsMeasured + size_t(m_end - tag) / perRow * 5 / 4 + 1;
                m_states.reserve(rows);
                m_values.reserve(std::min(rows * m_fields.size(), size_t(m_maxCells)));
            }
            const int present = readRow();
            m_cells += qint64(m_fields.size()) - present + kCellsPerRecord;
            if (m_cells > m_maxCells)
                fail(tag, QStringLiteral("패킷의 크기에 비해 레코드가 지나치게 많습니다 (필드 %1개, 레코드 %2개째).")
                              .arg(m_fields.size())
                              .arg(m_states.size()));
        } else if (!readAttributes([](const Attribute &) {})) {
            skipContent(name);
        }
    });
}

int Reader::fieldFor(QByteArrayView name)
{
    // Made when first needed: rows in field order find their fields without it.
    if (m_byName.empty() && !m_fields.empty()) {
        m_byName.reserve(m_fields.size());
        for (int i = 0; i < int(m_fields.size()); ++i) {
            const QByteArray &raw = m_fields[size_t(i)].rawName;
            m_byName.emplace_back(std::string_view(raw.constData(), size_t(raw.size())), i);
        }
        std::sort(m_byName.begin(), m_byName.end());
    }
    const std::string_view key(name.data(), size_t(name.size()));
    const auto it = std::lower_bound(m_byName.begin(), m_byName.end(), key,
                                     [](const std::pair<std::string_view, int> &e, std::string_view k) {
                                         return e.first < k;
                                     });
    if (it == m_byName.end() || it->first != key)
        return -1;
    m_hint = it->second + 1;
    return it->second;
}

int Reader::readRow()
{
    // The row's values are made null in place, at the end of the block.
    const size_t first = m_values.size();
    m_values.resize(first + m_fields.size());
    Value *values = m_values.data() + first;
    int &state = m_states.emplace_back();
    int present = 0;
    m_hint = 0;
    int matched = -1;
    // Writers put a row's attributes in field order: the fields from the last one found on
    // are tried in place, a word at a time, before the name is read and looked up.
    int last = -1; // the field of the row's previous attribute
    const auto readFieldName = [&]() -> QByteArrayView {
        const int n = int(m_fields.size());
        if (m_end - m_p > 8) {
            quint64 w;
            std::memcpy(&w, m_p, 8);
            const auto fits = [&](int j) {
                const NameKey &k = m_keys[size_t(j)];
                return (w & k.mask) == k.word && k.whole && m_end - m_p > k.len && kBytes.endsName[m_p[k.len]]
                    && (k.len <= 8 || sameBytes(k.rest, reinterpret_cast<const char *>(m_p) + 8, k.len - 8));
            };
            // Rows of one packet mostly leave out the same fields: the field that followed
            // this one last time is tried first.
            int &follower = m_follower[size_t(last + 1)];
            int j = follower;
            if (j < 0 || !fits(j)) {
                for (j = m_hint; j < n && !fits(j); ++j) {
                }
                if (j < n)
                    follower = j;
            }
            if (j < n) {
                matched = j;
                last = j;
                m_hint = j + 1;
                const unsigned char *start = m_p;
                m_p += m_keys[size_t(j)].len;
                return view(start, m_p);
            }
        }
        const QByteArrayView name = readName();
        matched = fieldFor(name);
        if (matched >= 0)
            last = matched;
        return name;
    };
    const auto onAttribute = [&](const Attribute &a, int f) {
        if (f < 0) {
            if (a.name == "RowState") {
                const auto s = RecordSet::parseInteger(decodedText(a));
                if (!s || *s < 0 || *s > 0xffff)
                    fail(a.at, QStringLiteral("RowState '%1'이(가) 숫자가 아닙니다.").arg(shown(a.raw)));
                state = int(*s);
                m_anyState = m_anyState || state != 0;
            }
            return; // attributes of no field are not data
        }
        if (!std::holds_alternative<std::monostate>(values[f]))
            fail(reinterpret_cast<const unsigned char *>(a.name.data()),
                 QStringLiteral("필드 '%1'의 값이 한 레코드에 두 번 있습니다.").arg(m_fields[size_t(f)].def.name));
        readValue(f, a, values[f]);
        ++present;
    };
    // The usual shapes are read with the place, the next field to try and the tables in
    // locals, kept in registers (members would be stored and loaded again between
    // attributes); the members follow them where the general steps run.
    const unsigned char *p = m_p;
    const unsigned char *const end = m_end;
    const int *const followers = m_follower.data();
    const NameKey *const keys = m_keys.data();
    int hint = 0;
    for (;;) {
        Attribute a;
        int f = -1;
        // The usual attribute, ' name="value"' of the field that followed the previous one last
        // time, taken at once: what readAttribute reads from the same bytes.
        const int guess = followers[last + 1];
        const unsigned char *close = nullptr;
        if (guess >= 0 && end - p >= 16) {
            const NameKey &k = keys[guess];
            if (k.startsForm(p)) {
                const unsigned char *value = p + k.formLen;
                close = findQuote(value, end, '"');
                if (close) {
                    a.name = view(p + 1, p + 1 + k.len);
                    a.raw = view(value, close);
                    a.at = value;
                    p = close + 1;
                    f = last = guess;
                    hint = guess + 1;
                }
            }
        }
        if (!close) {
            if (end - p >= 2 && p[0] == '/' && p[1] == '>') {
                p += 2;
                break;
            }
            m_p = p;
            m_hint = hint;
            const TagEnd tagEnd = readAttribute(a, readFieldName);
            p = m_p;
            hint = m_hint;
            if (tagEnd == TagEnd::Open) {
                skipContent("ROW");
                p = m_p;
                break;
            }
            if (tagEnd == TagEnd::Closed)
                break;
            f = matched;
        }
        onAttribute(a, f);
    }
    m_p = p;
    return present;
}

void Reader::readValue(int field, const Attribute &a, Value &into)
{
    FieldInfo &info = m_fields[size_t(field)];
    if (info.kind == FieldInfo::Kind::Integer) {
        const char *d = a.raw.data();
        // Up to four digits, most numbers of a packet, fit every integer field as they are.
        if (a.raw.size() >= 1 && a.raw.size() <= 4 && reinterpret_cast<const char *>(m_end) - d >= 4) {
            const qint64 v = fourDigits(d, int(a.raw.size()));
            if (v >= 0) {
                fill(into, std::in_place_index<1>, v);
                return;
            }
        }
        // Up to ten plain digits with an optional minus, the usual case, read in place.
        const bool minus = !a.raw.isEmpty() && d[0] == '-';
        const char *digits = d + minus;
        const qsizetype n = a.raw.size() - minus;
        if (n >= 1 && n <= 10 && reinterpret_cast<const char *>(m_end) - digits >= 8) {
            // Nine or ten digits (tick counts) as the first ones and the last eight.
            qint64 v = eightDigits(digits, int(n <= 8 ? n : n - 8));
            if (n > 8 && v >= 0) {
                const qint64 low = eightDigits(digits + n - 8, 8);
                v = low < 0 ? -1 : v * 100000000 + low;
            }
            if (v >= 0) {
                const qint64 signedValue = minus ? -v : v;
                if (signedValue >= info.lo && signedValue <= info.hi) {
                    fill(into, std::in_place_index<1>, signedValue);
                    return;
                }
            }
        }
    } else if (info.kind == FieldInfo::Kind::Text && !m_utf8 && isPlain(a.raw, m_end)) {
        // A text that means exactly its bytes is not copied: the value refers to the packet's
        // bytes, which the set keeps.
        fill(into, std::in_place_index<2>, QByteArray::fromRawData(a.raw.data(), a.raw.size()));
        m_refersToSource = true;
        return;
    }
    readOtherValue(info, a, into);
}

void Reader::readOtherValue(FieldInfo &info, const Attribute &a, Value &into)
{
    const FieldDef &def = info.def;
    switch (info.kind) {
    case FieldInfo::Kind::BinHex: {
        if (auto fast = Base64::decodeCanonical(a.raw)) {
            fill(into, std::in_place_index<2>, std::move(*fast));
            return;
        }
        QByteArray text;
        decodeValue(a, text);
        auto decoded = Base64::decode(text);
        if (!decoded)
            fail(a.at, QStringLiteral("필드 '%1'의 Base64 값이 올바르지 않습니다.").arg(def.name));
        fill(into, std::in_place_index<2>, std::move(*decoded));
        return;
    }
    case FieldInfo::Kind::WideText:
        fill(into, std::in_place_index<2>, RecordSet::textToBytes(def, decodeWide(a)));
        return;
    case FieldInfo::Kind::Integer:
    case FieldInfo::Kind::Text:
        break;
    }
    if (def.isInteger()) {
        const bool plain = isPlain(a.raw, m_end);
        QByteArray bytes;
        if (!plain)
            decodeValue(a, bytes);
        const QByteArrayView text = plain ? a.raw : QByteArrayView(bytes);
        const auto n = RecordSet::parseInteger(text);
        if (!n)
            fail(a.at, QStringLiteral("필드 '%1'의 값 '%2'이(가) 정수가 아닙니다.").arg(def.name, shown(text)));
        if (*n < info.lo || *n > info.hi)
            fail(a.at, QStringLiteral("필드 '%1'의 값 %2이(가) 범위를 벗어났습니다.").arg(def.name).arg(*n));
        fill(into, std::in_place_index<1>, *n);
        return;
    }
    // A short text with references or breaks: records share one copy of one that repeats,
    // found by its bytes as they stand in the packet.
    const bool shared = a.raw.size() <= kSharedDecodedSize;
    if (shared && !info.recent)
        info.recent = std::make_unique<FieldInfo::RecentTexts>();
    if (shared) {
        for (const FieldInfo::Decoded &r : info.recent->entries) {
            if (r.raw.size() == a.raw.size() && r.raw.data() && sameBytes(r.raw.data(), a.raw.data(), r.raw.size())) {
                fill(into, std::in_place_index<2>, r.text);
                return;
            }
        }
    }
    QByteArray bytes;
    decodeValue(a, bytes);
    QByteArray text = toCodePage(bytes);
    if (shared)
        info.recent->entries[info.recent->next++ % info.recent->entries.size()] = {a.raw, text};
    fill(into, std::in_place_index<2>, std::move(text));
}

RecordSet Reader::build()
{
    QList<FieldDef> defs;
    defs.reserve(qsizetype(m_fields.size()));
    for (FieldInfo &f : m_fields)
        defs.append(std::move(f.def));
    RecordSet set(std::move(defs));
    if (m_refersToSource)
        set.keepBytes(m_source);
    const int n = int(m_states.size());
    set.reserveStored(n);

    if (!m_anyState && m_changeLog.trimmed().isEmpty()) {
        set.appendStoredBlock(std::move(m_values), n);
        set.first();
        return set;
    }

    std::vector<int> successor(size_t(n), -1);
    std::vector<char> hasPredecessor(size_t(n), 0);
    const QList<QByteArray> numbers = m_changeLog.simplified().split(' ');
    if (!m_changeLog.trimmed().isEmpty()) {
        if (numbers.size() % 3 != 0)
            fail(m_changeLogAt, QStringLiteral("CHANGE_LOG의 숫자가 세 개씩 짝지어지지 않습니다."));
        for (qsizetype i = 0; i < numbers.size(); i += 3) {
            const auto rec = RecordSet::parseInteger(numbers[i]);
            const auto prev = RecordSet::parseInteger(numbers[i + 1]);
            const auto flags = RecordSet::parseInteger(numbers[i + 2]);
            if (!rec || !prev || !flags || *rec < 1 || *rec > n || *prev < 0 || *prev > n || *prev == *rec)
                fail(m_changeLogAt, QStringLiteral("CHANGE_LOG의 %1번째 항목이 이 패킷의 레코드를 가리키지 않습니다.")
                                        .arg(i / 3 + 1));
            int &state = m_states[size_t(*rec - 1)];
            if (state == 0)
                state = int(*flags);
            if (*prev > 0) {
                const size_t p = size_t(*prev - 1);
                if (successor[p] != -1 && successor[p] != int(*rec - 1))
                    fail(m_changeLogAt, QStringLiteral("CHANGE_LOG에서 레코드 %1이(가) 두 번 바뀝니다.").arg(*prev));
                successor[p] = int(*rec - 1);
                hasPredecessor[size_t(*rec - 1)] = 1;
            }
        }
    } else {
        // No log: a modified row replaces the nearest earlier original not yet replaced.
        std::vector<int> openOriginals;
        for (int i = 0; i < n; ++i) {
            const int s = m_states[size_t(i)];
            if ((s & kRowModified) && !openOriginals.empty()) {
                const int p = openOriginals.back();
                openOriginals.pop_back();
                successor[size_t(p)] = i;
                hasPredecessor[size_t(i)] = 1;
            } else if (s & kRowOriginal) {
                openOriginals.push_back(i);
            }
        }
    }

    std::vector<char> visited(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        if (hasPredecessor[size_t(i)])
            continue;
        const size_t width = m_fields.size();
        std::vector<Value> values(std::make_move_iterator(rowCells(size_t(i))),
                                  std::make_move_iterator(rowCells(size_t(i)) + width));
        visited[size_t(i)] = 1;
        int lastState = m_states[size_t(i)];
        for (int j = successor[size_t(i)]; j != -1; j = successor[size_t(j)]) {
            if (visited[size_t(j)])
                fail(m_changeLogAt, QStringLiteral("CHANGE_LOG가 돌고 돕니다."));
            visited[size_t(j)] = 1;
            Value *later = rowCells(size_t(j));
            for (size_t f = 0; f < width; ++f) {
                if (!std::holds_alternative<std::monostate>(later[f]))
                    values[f] = std::move(later[f]);
            }
            lastState = m_states[size_t(j)];
        }
        if (!(lastState & kRowDeleted))
            set.appendStored(std::move(values));
    }
    for (int i = 0; i < n; ++i) {
        if (!visited[size_t(i)])
            fail(m_changeLogAt ? m_changeLogAt : m_rowDataAt, QStringLiteral("CHANGE_LOG가 돌고 돕니다."));
    }
    set.first();
    return set;
}

} // namespace

namespace DataPacket {

QByteArray write(const RecordSet &set)
{
    const QList<FieldDef> &fields = set.fields();
    std::vector<QByteArray> names; // " name=\"" ready to put
    std::vector<char> binHex;
    std::vector<char> wideText;
    names.reserve(size_t(fields.size()));
    for (const FieldDef &f : fields) {
        names.push_back(' ' + attributeName(f) + "=\"");
        binHex.push_back(f.isBinHex());
        wideText.push_back(!f.isBinHex() && f.isWideText());
    }

    qsizetype estimate = 256 + fields.size() * 64;
    for (int r = 0; r < set.storedCount(); ++r) {
        estimate += 8;
        const auto &values = set.storedRecord(r).values;
        for (size_t f = 0; f < values.size(); ++f) {
            if (const auto *b = std::get_if<QByteArray>(&values[f]))
                estimate += names[f].size() + 1 + (binHex[f] ? (b->size() + 2) / 3 * 4 : b->size() + b->size() / 4);
            else if (std::holds_alternative<qint64>(values[f]))
                estimate += names[f].size() + 12;
        }
    }
    Sink out(estimate);
    out.put("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        out.put("<FIELD attrname=\"");
        const QByteArray &n = names[size_t(i)];
        putEscaped(out, n.constData() + 1, n.size() - 3);
        out.put('"');
        putFieldType(out, fields[i]);
        out.put("/>");
    }
    out.put("</FIELDS></METADATA><ROWDATA>");
    for (int r = 0; r < set.storedCount(); ++r) {
        out.put("<ROW");
        const auto &values = set.storedRecord(r).values;
        for (size_t f = 0; f < values.size(); ++f) {
            const Value &v = values[f];
            if (std::holds_alternative<std::monostate>(v))
                continue;
            out.put(names[f]);
            if (const auto *i = std::get_if<qint64>(&v)) {
                char number[24];
                const auto res = std::to_chars(number, number + sizeof number, *i);
                out.put(number, res.ptr - number);
            } else {
                const QByteArray &b = std::get<QByteArray>(v);
                if (binHex[f])
                    putBase64(out, b);
                else if (wideText[f])
                    putWideText(out, fields[qsizetype(f)], b);
                else
                    putEscaped(out, b);
            }
            out.put('"');
        }
        out.put("/>");
    }
    out.put("</ROWDATA></DATAPACKET>");
    return out.take();
}

void read(const QByteArray &packet, RecordSet &into)
{
    into = read(packet);
}

RecordSet read(const QByteArray &packet)
{
    // Shared, not copied, unless the array only refers to bytes it does not own (raw data has
    // no capacity of its own).
    Reader reader(packet.capacity() > 0 || packet.isEmpty() ? packet : QByteArray(packet.constData(), packet.size()));
    return reader.run();
}

void read(QByteArrayView packet, RecordSet &into)
{
    into = read(packet);
}

RecordSet read(QByteArrayView packet)
{
    return read(packet.toByteArray());
}

} // namespace DataPacket
