// maru marks --out MARKS.png   every mark kind on one sheet

#include "MaruFiles.h"
#include "MaruVerb.h"

#include "board/MarksSheet.h"

#include <QImage>

namespace {
// Accepts only "--out FILE". Any other argument, or "--out" with no file after it, is a usage
// error, and so is a missing output path.
int runMarks(const QStringList &args)
{
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else
            throw MaruUsage(QStringLiteral("알 수 없는 인자입니다: %1").arg(args[i]));
    }
    if (out.isEmpty())
        throw MaruUsage(QStringLiteral("--out 파일이 없습니다."));
    // outputFormat limits the picture to PNG or JPEG.
    MaruFiles::writePicture(out, renderMarksSheet(), outputFormat(out, {"png", "jpeg"}));
    return 0;
}

// Registered as a static object, so the verb exists once the program is loaded.
MaruVerb verb("marks",
    {{"marks --out MARKS.png", "모든 교정부호를 한 장에 그려 PNG 또는 JPEG로 저장합니다."}}, runMarks);
} // namespace
