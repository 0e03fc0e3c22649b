#include "EditorFixture.h"

#include "Cp949.h"
#include "FullWidth.h"

TEST(FullWidthTable, StoredCharactersMatchTheirCodePage949Codes)
{
    for (const FullWidth::Entry &e : FullWidth::kTable) {
        const QByteArray bytes = Cp949::encode(QString(QChar(e.stored)));
        QByteArray expected;
        expected.append(char(e.cp949 >> 8)).append(char(e.cp949 & 0xFF));
        EXPECT_EQ(bytes, expected) << "typed " << e.typed;
        EXPECT_EQ(ToFullWidth(e.typed), QString(QChar(e.stored))) << "typed " << e.typed;
    }
}

TEST(FullWidthTable, OtherCharactersAreStoredAsTyped)
{
    for (char c : QByteArray("azAZ09.,'")) {
        if (c >= 'A' && c <= 'Z')
            continue;
        EXPECT_EQ(ToFullWidth(c), QString(QChar(c))) << c;
    }
    EXPECT_EQ(ToFullWidth('A'), QStringLiteral("Ａ"));
    EXPECT_EQ(ToFullWidth('Z'), QStringLiteral("Ｚ"));
}

TEST(ManuscriptGrid, InsertPushesTheLastWritingCellOfEachRowToTheNextRow)
{
    ManuscriptGrid g(3);
    fillRow(g, 0, QStringLiteral("가나다라마바사아자차카타파하가나다라마바"));
    fillRow(g, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    fillRow(g, 2, QStringLiteral("abcdefghijklmnopqrst"));
    const QString before = g.streamText();
    g.insertCell(5, 0);
    EXPECT_EQ(g.cell(5, 0), QString());
    EXPECT_EQ(g.cell(6, 0), QStringLiteral("마"));
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("바"));
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("T"));
    EXPECT_EQ(g.rowCount(), 4) << "the last cell needs a new row";
    EXPECT_EQ(g.cell(1, 3), QStringLiteral("t"));
    EXPECT_EQ(g.streamText(), before);
}

TEST(ManuscriptGrid, OnlyMarksStayInTheHangingColumnWhenShifting)
{
    // Row 0 ends in "다" at column 20 with "." hanging; an insertion before it moves "다" to
    // the next row while "." follows it.
    ManuscriptGrid g(3);
    g.setCell(20, 0, QStringLiteral("다"));
    g.setCell(21, 0, QStringLiteral("."));
    g.setCell(1, 1, QStringLiteral("라"));
    g.insertCell(20, 0);
    EXPECT_EQ(rowText(g, 0), QString());
    EXPECT_EQ(rowText(g, 1), QStringLiteral("다|.|라"));

    // Deleting it again pulls the mark back into the hanging column.
    g.deleteCells(20, 0);
    EXPECT_EQ(g.cell(20, 0), QStringLiteral("다"));
    EXPECT_EQ(g.cell(21, 0), QStringLiteral("."));
    EXPECT_EQ(rowText(g, 1), QStringLiteral("라"));
}

TEST(ManuscriptGrid, TextLoadedIntoTheHangingColumnIsNeverDropped)
{
    ManuscriptGrid g(2);
    g.setCell(21, 0, QStringLiteral("가")); // not a mark: a damaged answer
    g.setCell(1, 1, QStringLiteral("나"));
    g.insertCell(1, 0);
    EXPECT_EQ(g.streamText(), QStringLiteral("가나"));
    EXPECT_EQ(g.cell(21, 0), QString());
}

TEST(ManuscriptGrid, TrailingEmptyCellsAddNoRows)
{
    ManuscriptGrid g(2);
    fillRow(g, 0, QStringLiteral("가"));
    for (int i = 0; i < 50; ++i)
        g.insertCell(1, 0);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.cell(11, 2), QStringLiteral("가"));
}

TEST(ManuscriptGrid, SplitRowKeepsTheTextBeforeTheColumn)
{
    ManuscriptGrid g(2);
    fillRow(g, 0, QStringLiteral("가나다"));
    fillRow(g, 1, QStringLiteral("라"));
    g.splitRow(3, 0);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(rowText(g, 0), QStringLiteral("가|나"));
    EXPECT_EQ(rowText(g, 1), QStringLiteral("가|나|다"));
    EXPECT_EQ(rowText(g, 2), QStringLiteral("라"));
}
