#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

// One entry of a constant field list.
struct FieldEntry {
    const char *name;
    FieldType type;
    int width;
};

namespace FieldLists {

// The answer sheet record, in stored order.
inline constexpr std::array<FieldEntry, 26> kAnswerSheet{{
    {"USER_ID", FieldType::String, 20},
    {"NType", FieldType::SmallInt, 0},
    {"L1", FieldType::Memo, 0},  {"L2", FieldType::Memo, 0},  {"L3", FieldType::Memo, 0},
    {"L4", FieldType::Memo, 0},  {"L5", FieldType::Memo, 0},  {"L6", FieldType::Memo, 0},
    {"L7", FieldType::Memo, 0},  {"L8", FieldType::Memo, 0},  {"L9", FieldType::Memo, 0},
    {"L10", FieldType::Memo, 0}, {"L11", FieldType::Memo, 0}, {"L12", FieldType::Memo, 0},
    {"L13", FieldType::Memo, 0}, {"L14", FieldType::Memo, 0}, {"L15", FieldType::Memo, 0},
    {"L16", FieldType::Memo, 0}, {"L17", FieldType::Memo, 0}, {"L18", FieldType::Memo, 0},
    {"L19", FieldType::Memo, 0}, {"L20", FieldType::Memo, 0}, {"L21", FieldType::Memo, 0},
    {"LText", FieldType::Memo, 0},
    {"LImage", FieldType::Blob, 0},
    {"LImageType", FieldType::String, 20},
}};

// The print records of the answer report: one row of a page per record.
inline constexpr std::array<FieldEntry, 23> kAnswerPrint{{
    {"L1", FieldType::String, 20},  {"L2", FieldType::String, 20},  {"L3", FieldType::String, 20},
    {"L4", FieldType::String, 20},  {"L5", FieldType::String, 20},  {"L6", FieldType::String, 20},
    {"L7", FieldType::String, 20},  {"L8", FieldType::String, 20},  {"L9", FieldType::String, 20},
    {"L10", FieldType::String, 20}, {"L11", FieldType::String, 20}, {"L12", FieldType::String, 20},
    {"L13", FieldType::String, 20}, {"L14", FieldType::String, 20}, {"L15", FieldType::String, 20},
    {"L16", FieldType::String, 20}, {"L17", FieldType::String, 20}, {"L18", FieldType::String, 20},
    {"L19", FieldType::String, 20}, {"L20", FieldType::String, 20},
    {"L21", FieldType::Memo, 0},
    {"LText", FieldType::Memo, 0},
    {"LImage", FieldType::Graphic, 0},
}};

// The correction record, in stored order.
inline constexpr std::array<FieldEntry, 26> kCorrection{{
    {"Top", FieldType::Integer, 0},
    {"Left", FieldType::Integer, 0},
    {"Right", FieldType::Integer, 0},
    {"Bottom", FieldType::Integer, 0},
    {"FontSize", FieldType::Integer, 0},
    {"FontName", FieldType::String, 20},
    {"FontColor", FieldType::Integer, 0},
    {"Strings", FieldType::String, 255},
    {"DrawTool", FieldType::Integer, 0},
    {"Image", FieldType::Blob, 0},
    {"ImageType", FieldType::String, 20},
    {"M1", FieldType::Memo, 0},
    {"M2", FieldType::Memo, 0},
    {"NType", FieldType::Integer, 0},
    {"Key", FieldType::Integer, 0},
    {"PAGE", FieldType::String, 20},
    {"p1", FieldType::String, 20}, {"p2", FieldType::String, 20}, {"p3", FieldType::String, 20},
    {"p4", FieldType::String, 20}, {"p5", FieldType::String, 20}, {"p6", FieldType::String, 20},
    {"p7", FieldType::String, 20}, {"p8", FieldType::String, 20}, {"p9", FieldType::String, 20},
    {"reportPoint", FieldType::String, 20},
}};

template <std::size_t N>
QList<FieldDef> fromEntries(const std::array<FieldEntry, N> &entries)
{
    QList<FieldDef> defs;
    defs.reserve(qsizetype(N));
    for (const FieldEntry &s : entries)
        defs.append(FieldDef{QString::fromLatin1(s.name), s.type, s.width, {}, {}});
    return defs;
}

inline QList<FieldDef> answerSheet() { return fromEntries(kAnswerSheet); }
inline QList<FieldDef> answerPrint() { return fromEntries(kAnswerPrint); }
inline QList<FieldDef> correction() { return fromEntries(kCorrection); }

} // namespace FieldLists

// Positions in the system's own field lists. A downloaded set carries its own definition,
// so code working on downloaded data looks fields up by name.
namespace AnswerField {
enum : int { USER_ID, NType, L1, L21 = L1 + 20, LText, LImage, LImageType };
static_assert(LImageType + 1 == int(FieldLists::kAnswerSheet.size()));
} // namespace AnswerField

namespace CorrectionField {
enum : int {
    Top, Left, Right, Bottom, FontSize, FontName, FontColor, Strings, DrawTool, Image,
    ImageType, M1, M2, NType, Key, PAGE, p1, p2, p3, p4, p5, p6, p7, p8, p9, reportPoint
};
static_assert(reportPoint + 1 == int(FieldLists::kCorrection.size()));
} // namespace CorrectionField
