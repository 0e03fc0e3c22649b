// The Korean system fonts asked for by name: the face a font made by name draws with is the
// face the name's substitutes give, looked up once.
#include "platform/Fonts.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(Fonts, AFontMadeByNameDrawsWithTheFaceItsSubstitutesGive)
{
    for (const char *name : {"굴림체", "GulimChe", "돋움체", "굴림", "Gulim", "돋움", "바탕", "Arial"}) {
        const QString family = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        for (const bool bold : {false, true}) {
            // What Qt's own search by the name finds, through the substitutions.
            QFont byName(family);
            byName.setPixelSize(13);
            byName.setBold(bold);
            const QFont made = makeFont(family, 13, bold);
            EXPECT_EQ(QFontInfo(made).family(), QFontInfo(byName).family());
            EXPECT_EQ(QFontInfo(made).bold(), QFontInfo(byName).bold());
        }
    }
    // A face that is installed, or one no table names, is asked for as it is.
    EXPECT_EQ(installedFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(installedFamily(QStringLiteral("없는 글꼴")), QStringLiteral("없는 글꼴"));
}

} // namespace
