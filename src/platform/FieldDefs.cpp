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

bool sameFieldName(QStringView a, QStringView b)
{
    // Case folding maps every character to one of the same length in UTF-16, so names of
    // different lengths differ: most pairs are told apart without folding.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}
