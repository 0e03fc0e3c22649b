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
