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
