#include "platform/FieldDefs.h"

bool FieldDef::isBinHex() const
{
    switch (type) {
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Graphic:
        return true;
    case FieldType::Other:
        return packetType == "bin.hex";
    default:
        return false;
    }
}

bool FieldDef::isWideText() const
{
    return type == FieldType::Other
        && (packetType.compare("string.uni", Qt::CaseInsensitive) == 0
            || subtype.compare("WideText", Qt::CaseInsensitive) == 0);
}

bool sameFieldNameOfOneLength(QStringView a, QStringView b)
{
    // ASCII names, the usual ones, are compared here; a character beyond ASCII may fold to an
    // ASCII one (the Kelvin sign to 'k'), so such a pair is folded whole.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}
