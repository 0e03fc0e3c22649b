#include "MaruVerb.h"

#include "board/MarksSheet.h"

#include <QImage>

namespace {
int runMarks(const QStringList &args)
{
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else
            return maruFail(QStringLiteral("unknown argument: %1").arg(args[i]));
    }
    if (out.isEmpty())
        return maruFail(QStringLiteral("marks needs --out FILE.png"));
    writePng(out, renderMarksSheet());
    return 0;
}

MaruVerb verb("marks", "marks --out marks.png   (every mark kind on one sheet)", runMarks);
} // namespace
