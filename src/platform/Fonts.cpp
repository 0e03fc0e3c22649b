#include "platform/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

void registerKoreanFonts()
{
    struct Substitution {
        const char *family;
        const char *replacements[3];
    };
    // Fixed-pitch faces first get a fixed-pitch substitute, proportional faces a proportional one.
    static constexpr Substitution kTable[] = {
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
    for (const auto &s : kTable) {
        QStringList list;
        for (const char *r : s.replacements)
            list << QString::fromUtf8(r);
        QFont::insertSubstitutions(QString::fromUtf8(s.family), list);
    }
}

QFont makeFont(const QString &family, int pixelSize, bool bold)
{
    QFont f(family);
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
