#include "teacher/Palette.h"

#include <algorithm>

namespace {
constexpr int kPageLines = 30;
}

int pageListCount(int sheetKind, int materialRecords)
{
    const int records = std::max(materialRecords, 0);
    switch (sheetKind) {
    case 0:
    case 1:
    case 2:
        return records / kPageLines + 1;
    case 3:
        return records;
    default:
        return 0;
    }
}
