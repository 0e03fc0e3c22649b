/*
 * Builds a palette button's hint from its key and the mark kind's hint, and counts the page list's
 * entries for a sheet kind.
 */
#include "teacher/Palette.h"

#include <algorithm>

namespace {
constexpr int kPageLines = 30;
}

QString paletteHint(TDrawTool tool)
{
    const QString key = QString(QLatin1Char(paletteKey(tool)));
    if (tool == TDrawTool::dtSelect)
        return QStringLiteral("(%1, Esc)").arg(key);
    const char *hint = drawToolInfo(tool).hint;
    return QString::fromUtf8(hint ? hint : "") + QStringLiteral(" (") + key + QStringLiteral(")");
}

int pageListCount(int sheetKind, int materialRecords)
{
    const int records = std::max(materialRecords, 0);
    switch (sheetKind) {
    case 0:
    case 1:
    case 2:
        // For kinds 0 to 2, 29 records give 29/30+1 = 1 entry, 30 give 2, and none give 1.
        return records / kPageLines + 1;
    case 3:
        return records;
    default:
        return 0;
    }
}
