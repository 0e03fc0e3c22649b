#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// Field definitions of record sets and the field lists of the system's own records.

enum class FieldType : quint8 {
    SmallInt, // 16-bit signed integer, "i2"
    Integer,  // 32-bit signed integer, "i4"
    String,   // text of at most `width` bytes of code page 949, "string"
    Memo,     // unbounded text, "bin.hex" / "Text"
    Blob,     // unbounded bytes, "bin.hex" / "Binary"
    Graphic,  // a picture, "bin.hex" / "Graphics"
    Other,    // a type the system does not use itself; kept as read, readable as text
};

struct FieldDef {
    QString name;       // compared without regard to case, kept as spelled
    FieldType type = FieldType::String;
    int width = 0;      // String: the most bytes a value keeps; 0 elsewhere unless read
    // Only for FieldType::Other: the packet's own type and subtype ("r8", "dateTime",
    // "string.uni", "bin.hex" with "WideText", …), written back unchanged.
    QByteArray packetType;
    QByteArray subtype;

    // Wide texts of other writers ("string.uni", and "bin.hex" with "WideText"): their
    // values are held as UTF-16LE bytes, so every character survives, also those that code
    // page 949 cannot hold.
    bool isWideText() const;

    // Values held as bytes that Base64 carries in a packet (memo, blob, graphic and other
    // "bin.hex" fields); all other non-integer values are text bytes.
    bool isBinHex() const;
    bool isInteger() const { return type == FieldType::SmallInt || type == FieldType::Integer; }

    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

// True when a and b name the same field: compared without regard to case. Case folding maps
// every character to one of the same length in UTF-16, so names of different lengths differ.
bool sameFieldNameOfOneLength(QStringView a, QStringView b);
inline bool sameFieldName(QStringView a, QStringView b)
{
    return a.size() == b.size() && sameFieldNameOfOneLength(a, b);
}

// One entry of a constant field list.
struct FieldEntry {
    const char *name;
    FieldType type;
    int width;
};

// A constant field list turned into the definitions a record set takes.
template <std::size_t N>
QList<FieldDef> fromEntries(const std::array<FieldEntry, N> &entries)
{
    QList<FieldDef> defs;
    defs.reserve(qsizetype(N));
    for (const FieldEntry &s : entries)
        defs.append(FieldDef{QString::fromLatin1(s.name), s.type, s.width, {}, {}});
    return defs;
}
