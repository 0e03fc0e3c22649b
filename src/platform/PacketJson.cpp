/*
 * Writes a RecordSet as indented JSON by hand. dump walks the field list, then every stored
 * record, and appendString escapes each name and text value. typeName and subtypeName choose the
 * fieldtype and subtype labels, and fall back to the field's own packet strings when they return
 * null. shownAsText decides whether a byte value is written as text or as Base64.
 */
#include "platform/PacketJson.h"

#include "platform/Base64.h"

namespace PacketJson {

namespace {

void appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\r': out.append("\\r"); break;
        case '\n': out.append("\\n"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (uchar(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", uchar(c));
                out.append(buf);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// A null result means a field of type Other, whose packet type string is written instead.
const char *typeName(const FieldDef &def)
{
    switch (def.type) {
    case FieldType::SmallInt: return "i2";
    case FieldType::Integer: return "i4";
    case FieldType::String: return "string";
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Graphic: return "bin.hex";
    case FieldType::Other: break;
    }
    return nullptr;
}

const char *subtypeName(const FieldDef &def)
{
    switch (def.type) {
    case FieldType::Memo: return "Text";
    case FieldType::Blob: return "Binary";
    case FieldType::Graphic: return "Graphics";
    default: return nullptr;
    }
}

// Values shown as text: everything but bytes of binary fields.
bool shownAsText(const FieldDef &def)
{
    if (def.type == FieldType::Memo)
        return true;
    // An Other field marked bin.hex counts as text only when isWideText holds. For every other
    // type, any field not bin.hex is text.
    if (def.type == FieldType::Other && def.packetType == "bin.hex")
        return def.isWideText();
    return !def.isBinHex();
}

} // namespace

// Commas go before every item but the first, and an empty list closes on its own line, so no
// trailing comma appears. Value f of a record is named by field f, so a record must not have more
// values than the field list.
QByteArray dump(const RecordSet &set)
{
    QByteArray out;
    const QList<FieldDef> &fields = set.fields();
    out.append("{\n  \"fields\": [");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        out.append(i ? ",\n    {" : "\n    {");
        out.append("\"name\": ");
        appendString(out, f.name);
        out.append(", \"fieldtype\": ");
        const char *type = typeName(f);
        appendString(out, type ? QString::fromLatin1(type) : QString::fromLatin1(f.packetType));
        const char *sub = subtypeName(f);
        if (sub || !f.subtype.isEmpty()) {
            out.append(", \"subtype\": ");
            appendString(out, sub ? QString::fromLatin1(sub) : QString::fromLatin1(f.subtype));
        }
        if (f.width > 0)
            out.append(", \"width\": " + QByteArray::number(f.width));
        out.append('}');
    }
    out.append(fields.isEmpty() ? "],\n  \"records\": [" : "\n  ],\n  \"records\": [");
    for (int r = 0; r < set.storedCount(); ++r) {
        out.append(r ? ",\n    {" : "\n    {");
        const auto &values = set.storedRecord(r).values;
        for (size_t f = 0; f < values.size(); ++f) {
            const FieldDef &def = fields[qsizetype(f)];
            if (f)
                out.append(", ");
            appendString(out, def.name);
            out.append(": ");
            const RecordSet::Value &v = values[f];
            // Integers are written as bare JSON numbers. Any other alternative, the null state, is
            // written as null.
            if (const auto *i = std::get_if<qint64>(&v)) {
                out.append(QByteArray::number(*i));
            } else if (const auto *b = std::get_if<QByteArray>(&v)) {
                if (shownAsText(def))
                    appendString(out, RecordSet::bytesToText(def, *b));
                else
                    out.append('"' + Base64::encode(*b) + '"');
            } else {
                out.append("null");
            }
        }
        out.append('}');
    }
    out.append(set.storedCount() ? "\n  ]\n}\n" : "]\n}\n");
    return out;
}

} // namespace PacketJson
