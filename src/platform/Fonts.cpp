#include "platform/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMutex>
#include <QStringList>

namespace {

struct Substitution {
    const char *family;
    const char *replacements[3];
};
// Fixed-pitch faces first get a fixed-pitch substitute, proportional faces a proportional one.
constexpr Substitution kTable[] = {
    {"굴림체", {"NanumGothicCoding", "D2Coding", "Noto Sans Mono CJK KR"}},
    {"GulimChe", {"NanumGothicCoding", "D2Coding", "Noto Sans Mono CJK KR"}},
    {"돋움체", {"NanumGothicCoding", "D2Coding", "Noto Sans Mono CJK KR"}},
    {"굴림", {"NanumGothic", "Noto Sans CJK KR", "NanumBarunGothic"}},
    {"Gulim", {"NanumGothic", "Noto Sans CJK KR", "NanumBarunGothic"}},
    {"돋움", {"NanumGothic", "Noto Sans CJK KR", "NanumBarunGothic"}},
    {"바탕", {"NanumMyeongjo", "Noto Serif CJK KR", "NanumGothic"}},
    // The thumbnail's watermark: a face with Arial's metrics.
    {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
};

} // namespace

void registerKoreanFonts()
{
    for (const auto &s : kTable) {
        QStringList list;
        for (const char *r : s.replacements)
            list << QString::fromUtf8(r);
        QFont::insertSubstitutions(QString::fromUtf8(s.family), list);
    }
}

QString installedFamily(const QString &family)
{
    // Asked for by name, a face that is not installed is looked for among every installed
    // face (for each script and style anew) before its substitutes are tried; the face the
    // substitutes lead to is found once here instead.
    static QMutex mutex;
    static QHash<QString, QString> found;
    const QMutexLocker lock(&mutex);
    if (const auto known = found.constFind(family); known != found.cend())
        return *known;
    QString installed = family;
    for (const Substitution &s : kTable) {
        if (family != QString::fromUtf8(s.family) || QFontDatabase::hasFamily(family))
            continue;
        for (const char *r : s.replacements) {
            if (QFontDatabase::hasFamily(QString::fromUtf8(r))) {
                installed = QString::fromUtf8(r);
                break;
            }
        }
        break; // one entry a name
    }
    found.insert(family, installed);
    return installed;
}

QFont makeFont(const QString &family, int pixelSize, bool bold)
{
    QFont f(installedFamily(family));
    f.setPixelSize(qMax(1, pixelSize));
    f.setBold(bold);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    f.setKerning(false);
    return f;
}

QFont gulimCheFont(int pixelSize, bool bold)
{
    QFont f = makeFont(QStringLiteral("굴림체"), pixelSize, bold);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

QFont fittedFont(const QFont &font, const QString &text, int width)
{
    QFont f = font;
    const int largest = qMax(1, font.pixelSize());
    // Text widths grow with the size, not always in proportion (hinting): the largest size that
    // fits is searched for.
    int low = 1, high = largest;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        f.setPixelSize(middle);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    f.setPixelSize(low);
    return f;
}
