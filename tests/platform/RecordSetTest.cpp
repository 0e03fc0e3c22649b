/*
 * Exercises RecordSet, a table of typed fields with a cursor, an optional index with an exact-key
 * range, and a change log, together with AnswerSheet, which turns answer-sheet records into grids
 * and row forms and back. Records are added with append, the field setters and post; the cursor
 * moves with first, next, last, prior and moveTo, and eof or bof ends a walk. The walk helper
 * reads one field over whatever records the current index and range expose, and correctionWith
 * fills a correction set the way page storage does. Each test builds its own sets from FieldLists,
 * so no state carries from one test to the next.
 */
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "platform/Cp949.h"
#include "platform/MaruError.h"
#include "platform/RecordSet.h"
#include "platform/DataPacket.h"
#include "TestSupport.h"

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The walked values of one text field.
QStringList walk(RecordSet &rs, const char *field)
{
    QStringList out;
    // Starts at first and stops at eof, so the cursor is left at eof, and the order and contents
    // follow any index or range in force.
    for (rs.first(); !rs.eof(); rs.next())
        out << rs.field(QString::fromLatin1(field)).asText();
    return out;
}

// A correction set with item records for some pages, as a page store leaves them.
RecordSet correctionWith(const QList<std::pair<const char *, int>> &pageKeys)
{
    RecordSet rs(FieldLists::correction());
    for (const auto &[page, key] : pageKeys) {
        // Each record is appended, filled through its fields, then posted.
        rs.append();
        rs.field(u"PAGE").setText(QString::fromLatin1(page));
        rs.field(u"Key").setInteger(key);
        rs.post();
    }
    return rs;
}

} // namespace

TEST(RecordSet, FieldNamesIgnoreCaseButKeepTheirSpelling)
{
    RecordSet rs(FieldLists::correction());
    // Lookups ignore case and return positions that match the CorrectionField constants, while the
    // stored name keeps the spelling of the definition.
    EXPECT_EQ(rs.fieldIndex(u"page"), CorrectionField::PAGE);
    EXPECT_EQ(rs.fieldIndex(u"REPORTPOINT"), CorrectionField::reportPoint);
    EXPECT_EQ(rs.fields()[CorrectionField::reportPoint].name, QStringLiteral("reportPoint"));
    // An unknown name gives -1 from fieldIndex, while fieldNo throws a MaruError whose message
    // names the field.
    EXPECT_EQ(rs.fieldIndex(u"Nope"), -1);
    try {
        rs.fieldNo(u"Nope");
        FAIL() << "an unknown field was accepted";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nope"))) << e.what();
    }
    // The answer sheet already defines LText, so adding ltext makes a duplicate under case
    // folding, and the constructor refuses the list.
    QList<FieldDef> twice = FieldLists::answerSheet();
    twice.append(FieldDef{QStringLiteral("ltext"), FieldType::Memo, 0, {}, {}});
    EXPECT_THROW(RecordSet{twice}, MaruError);

    // Only case makes names the same: letters of either case, also beyond ASCII (the Kelvin
    // sign and the long s fold to ASCII letters), never other characters one bit apart.
    struct Pair {
        const char *a;
        const char *b;
        bool same;
    };
    // Each false pair differs by one bit, 0x20, the same bit that separates the two cases of a
    // letter: '@' 0x40 and '`' 0x60, '[' and '{', '^' and '~', 0x7F and '_' 0x5F, '1' 0x31 and
    // 0x11. A fold that only flips that bit would wrongly equate them.
    const Pair pairs[] = {
        {"PAGE", "page", true},    {"p1", "P1", true},          {"p1", "p2", false},
        {"Key", "Keys", false},    {"A@", "A`", false},         {"a[", "A{", false},
        {"n^", "N~", false},       {"x\x7f", "X_", false},      {"1", "\x11", false},
        {"\u212Aey", "KEY", true}, {"\u017Fort", "SORT", true}, {"\uFF21", "\uFF41", true},
        {"똠방", "똠방", true},    {"똠방", "똠빵", false},
    };
    for (const Pair &p : pairs) {
        const QString a = u8(p.a), b = u8(p.b);
        SCOPED_TRACE(p.a);
        // Sameness must hold both ways round.
        EXPECT_EQ(sameFieldName(a, b), p.same) << p.b;
        EXPECT_EQ(sameFieldName(b, a), p.same) << p.b;
        const QList<FieldDef> both{FieldDef{a, FieldType::String, 0, {}, {}},
                                   FieldDef{b, FieldType::String, 0, {}, {}}};
        if (p.same) {
            EXPECT_THROW(RecordSet{both}, MaruError) << p.b;
        } else {
            // Names that differ both construct, and the second is found at its own position, 1.
            EXPECT_EQ(RecordSet(both).fieldIndex(b), 1) << p.b;
        }
    }
}

TEST(RecordSet, NullEmptyAndTheThreeWaysOfReading)
{
    RecordSet rs(FieldLists::correction());
    // An empty set reads as null and refuses values.
    EXPECT_TRUE(rs.field(u"M2").isNull());
    // With no current record, a null field reads as 0 and any write throws.
    EXPECT_EQ(rs.field(u"NType").asInteger(), 0);
    EXPECT_THROW(rs.field(u"M2").setText(QStringLiteral("x")), MaruError);
    rs.append();
    auto m2 = rs.field(u"M2");
    EXPECT_TRUE(m2.isNull());
    EXPECT_EQ(m2.asText(), QString());
    // Setting an empty text makes the field non-null; only clear makes it null again.
    m2.setText(QString());
    EXPECT_FALSE(m2.isNull()) << "an empty text must stay apart from null";
    m2.clear();
    EXPECT_TRUE(m2.isNull());

    // Top is an integer field: its text is trimmed and parsed on write, so asText gives back -12
    // without the spaces, and 12px is refused when written.
    rs.field(u"Top").setText(QStringLiteral(" -12 "));
    EXPECT_EQ(rs.field(u"Top").asInteger(), -12);
    EXPECT_EQ(rs.field(u"Top").asText(), QStringLiteral("-12"));
    rs.field(u"p1").setText(QStringLiteral("35"));
    EXPECT_EQ(rs.field(u"p1").asInteger(), 35);
    // p2 accepts the text 열, so it holds text; what throws is reading it as an integer.
    rs.field(u"p2").setText(QStringLiteral("열"));
    EXPECT_THROW(rs.field(u"p2").asInteger(), MaruError);
    EXPECT_THROW(rs.field(u"Top").setText(QStringLiteral("12px")), MaruError);
    // Top holds 32 signed bits: 2^31 = 2147483648 is one past the top and is refused, while -2^31
    // is the lowest value and fits.
    EXPECT_THROW(rs.field(u"Top").setInteger(qint64(1) << 31), MaruError);
    EXPECT_NO_THROW(rs.field(u"Top").setInteger(-(qint64(1) << 31)));

    const QByteArray jpeg("\xff\xd8\x00\x01\xff\xd9", 6);
    rs.field(u"Image").setBytes(jpeg);
    EXPECT_EQ(rs.field(u"Image").asBytes(), jpeg);
    // Text fields are stored as CP949 bytes, so asBytes returns the encoded name.
    rs.field(u"FontName").setText(u8("굴림체"));
    EXPECT_EQ(rs.field(u"FontName").asBytes(), Cp949::encode(u8("굴림체")));

    RecordSet sheet(FieldLists::answerSheet());
    sheet.append();
    // 40000 exceeds 32767, so this refusal shows that NType is a signed 16-bit field.
    EXPECT_THROW(sheet.field(u"NType").setInteger(40000), MaruError) << "NType is 16 bits";

    const RecordSet &readOnly = rs;
    // A field taken through a const set stays read-only even after it is copied into a plain
    // Field; reading still works and shows the -2^31 written above.
    RecordSet::Field copied = readOnly.field(u"Top");
    EXPECT_THROW(copied.setInteger(1), MaruError) << "a const set was changed through a field";
    EXPECT_EQ(copied.asInteger(), -(qint64(1) << 31));
}

TEST(RecordSet, TextsAreCutAtTheFieldWidthWithoutSplittingACharacter)
{
    struct Case {
        const char *field;
        QString text;
        QString expected;
    };
    const QString long300 = QString(300, u'가'); // 600 bytes
    // Widths count CP949 bytes, two per syllable. PAGE keeps 19 ASCII bytes but not 19 + 2, and
    // keeps 18 + 2 but not 18 + 4, so its width is 20. Strings keeps 127 syllables (254 bytes) and
    // 253 + 2 bytes, so its width is 255.
    const Case cases[] = {
        // 19 ASCII bytes, then a syllable that would need bytes 20 and 21: it goes whole.
        {"PAGE", QString(19, u'x') + u8("똠"), QString(19, u'x')},
        {"PAGE", QString(18, u'x') + u8("똠햏"), QString(18, u'x') + u8("똠")},
        {"FontName", u8("가나다라마바사아자차카"), u8("가나다라마바사아자차")},
        {"Strings", long300, QString(127, u'가')},
        {"Strings", QString(253, u'a') + u8("\r\n끝"), QString(253, u'a') + u8("\r\n")},
        {"M2", long300, long300}, // memo: unbounded
    };
    RecordSet rs(FieldLists::correction());
    rs.append();
    for (const Case &c : cases) {
        auto f = rs.field(QString::fromLatin1(c.field));
        f.setText(c.text);
        EXPECT_EQ(f.asText(), c.expected) << c.field << " " << c.text.size();
        // A width of 0 marks an unbounded memo field, which is not checked.
        if (f.def().width > 0)
            EXPECT_LE(f.asBytes().size(), f.def().width);
    }
}

TEST(RecordSet, WalkingAndDeletingWhileWalking)
{
    RecordSet rs = correctionWith({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    EXPECT_EQ(walk(rs, "PAGE"), (QStringList{"A", "B", "C", "D"}));
    rs.last();
    // last sets eof while the last record stays current and readable.
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.field(u"PAGE").asText(), QStringLiteral("D"));
    QStringList backwards;
    // bof turns true only when prior is called on the first record, so the loop reads all four
    // records.
    for (rs.last(); !rs.bof(); rs.prior())
        backwards << rs.field(u"PAGE").asText();
    EXPECT_EQ(backwards, (QStringList{"D", "C", "B", "A"}));

    // Delete every other record in one pass: deletion leaves the next record current.
    for (rs.first(); !rs.eof();) {
        // deleteRecord makes the next record current, so next is called only when nothing was
        // deleted; Keys 2 and 4 are even and are removed.
        if (rs.field(u"Key").asInteger() % 2 == 0)
            rs.deleteRecord();
        else
            rs.next();
    }
    EXPECT_EQ(walk(rs, "PAGE"), (QStringList{"A", "C"}));
    rs.last();
    // After C, the last record, is deleted, A becomes current with eof set, so the second delete
    // removes A.
    rs.deleteRecord();
    EXPECT_TRUE(rs.eof()) << "deleting the last record walked ends the walk";
    rs.deleteRecord();
    EXPECT_TRUE(rs.isEmpty());
    EXPECT_FALSE(rs.hasCurrent());
    // On an empty set there is no current record to delete or to move to.
    EXPECT_THROW(rs.deleteRecord(), MaruError);
    EXPECT_THROW(rs.moveTo(0), MaruError);
}

// A record's values are kept in one block for the whole set; a deleted record's place is
// taken by the next one appended. Every way of adding records, after deletions, must leave
// each record with its own values and the fields it never set null.
TEST(RecordSet, RecordsKeepTheirOwnValuesThroughDeletesAndAppends)
{
    auto full = [](RecordSet &rs, int key) {
        rs.append();
        rs.field(u"Key").setInteger(key);
        rs.field(u"PAGE").setText(QStringLiteral("PAGE%1").arg(key));
        rs.field(u"Strings").setText(u8("표시 %1").arg(key));
        rs.field(u"M2").setText(u8("쪽 의견"));
        rs.post();
    };
    // Each record as "Key|PAGE|Strings|M2", null fields as "-".
    auto records = [](RecordSet &rs) {
        QStringList out;
        for (rs.first(); !rs.eof(); rs.next()) {
            QStringList v;
            for (const char *f : {"Key", "PAGE", "Strings", "M2"}) {
                const auto field = rs.field(QString::fromLatin1(f));
                v << (field.isNull() ? QStringLiteral("-") : field.asText());
            }
            out << v.join(u'|');
        }
        return out;
    };
    RecordSet rs(FieldLists::correction());
    for (int key = 1; key <= 4; ++key)
        full(rs, key);
    // moveTo counts from 0 in walk order. Position 1 is Key 2; once it is gone the order is 1, 3,
    // 4, so position 2 is Key 4.
    rs.moveTo(1);
    rs.deleteRecord(); // 2
    rs.moveTo(2);
    rs.deleteRecord(); // 4
    rs.append();       // takes a freed place: only its Key is set
    rs.field(u"Key").setInteger(5);
    rs.post();
    // appendStored takes one value per field, in field order; default values read as null, shown
    // as - below.
    std::vector<RecordSet::Value> stored(size_t(rs.fieldCount()));
    stored[size_t(rs.fieldNo(u"Key"))] = qint64(6);
    stored[size_t(rs.fieldNo(u"Strings"))] = QByteArray("six");
    rs.appendStored(stored); // takes the other freed place
    // The block holds two records back to back, so the second record's PAGE sits at fieldCount
    // plus that field's number.
    std::vector<RecordSet::Value> block(size_t(rs.fieldCount()) * 2);
    block[size_t(rs.fieldNo(u"Key"))] = qint64(7);
    block[size_t(rs.fieldCount() + rs.fieldNo(u"PAGE"))] = QByteArray("PAGE8");
    rs.appendStoredBlock(block, 2);
    full(rs, 9);

    // Records walk in the order they were added, even though 5 and 6 fill the places freed by 2
    // and 4.
    const QStringList expected{
        u8("1|PAGE1|표시 1|쪽 의견"), u8("3|PAGE3|표시 3|쪽 의견"), "5|-|-|-", "6|-|six|-",
        "7|-|-|-", "-|PAGE8|-|-", u8("9|PAGE9|표시 9|쪽 의견"),
    };
    EXPECT_EQ(records(rs), expected);
    // Every stored record, reused places included, holds exactly one value per field.
    for (int r = 0; r < rs.storedCount(); ++r)
        EXPECT_EQ(rs.storedRecord(r).values.size(), size_t(rs.fieldCount()));

    RecordSet copy(FieldLists::answerSheet());
    // copyFrom takes the definitions and records of rs, replacing the answer-sheet definition the
    // copy was built with.
    copy.copyFrom(rs);
    rs.emptyDataSet();
    EXPECT_EQ(records(copy), expected) << "a copy keeps the records, whatever becomes of the set";
    // After emptyDataSet the set accepts new records, and none of the old values show through.
    full(rs, 10);
    EXPECT_EQ(records(rs), QStringList{u8("10|PAGE10|표시 10|쪽 의견")});
}

TEST(RecordSet, IndexOrdersKeysAsTextAndRangeTakesOneExactKey)
{
    RecordSet rs = correctionWith({{"PAGE2", 1}, {"PAGE10", 2}, {"PAGE1", 3}, {"PAGE2", 4}, {"PAGE1", 5}});
    rs.append(); // a record without a page key (a summary record)
    rs.field(u"M1").setText(QStringLiteral("x"));
    rs.post();
    EXPECT_THROW(rs.setRange(QStringLiteral("PAGE1")), MaruError) << "a range needs an index";

    // The index field name is matched without case. Keys sort as text, so PAGE10 comes before
    // PAGE2 and the record without a page sorts first. Equal keys keep their order of addition:
    // Key 3 before 5, and 1 before 4.
    rs.setIndexField(QStringLiteral("page"));
    EXPECT_EQ(walk(rs, "PAGE"), (QStringList{"", "PAGE1", "PAGE1", "PAGE10", "PAGE2", "PAGE2"}));
    EXPECT_EQ(walk(rs, "Key"), (QStringList{"", "3", "5", "2", "1", "4"}));

    rs.setRange(QStringLiteral("PAGE2"));
    EXPECT_EQ(walk(rs, "Key"), (QStringList{"1", "4"}));
    rs.setRange(QStringLiteral("PAGE"));
    EXPECT_TRUE(rs.isEmpty()) << "a range is one exact key, not a prefix";
    rs.cancelRange();
    // cancelRange brings back all six records.
    EXPECT_EQ(rs.recordCount(), 6);
}

TEST(RecordSet, StoringAPageTwiceLeavesOneSetOfItsRecords)
{
    // The page store: range on the key, delete it all, append the marks and the page
    // record, lift the range. Doing it twice must not double anything.
    RecordSet rs = correctionWith({{"PAGE1", 1}, {"PAGE2", 2}, {"PAGE1", 3}});
    // Each run resets the index and the range, so it starts from the same state whether or not an
    // earlier run left a range in place.
    auto store = [&rs](const QList<int> &keys) {
        rs.setIndexField(QStringLiteral("PAGE"));
        rs.cancelRange();
        rs.setRange(QStringLiteral("PAGE1"));
        // Deleting the first record of the range until the range is empty clears every PAGE1
        // record and leaves PAGE2 alone.
        while (!rs.isEmpty()) {
            rs.first();
            rs.deleteRecord();
        }
        for (int key : keys) {
            rs.append();
            rs.field(u"NType").setInteger(1);
            rs.field(u"PAGE").setText(QStringLiteral("PAGE1"));
            rs.field(u"Key").setInteger(key);
            rs.post();
        }
        // The page record carries PAGE1 and an empty M2 but no Key, which is why it walks as an
        // empty Key.
        rs.append();
        rs.field(u"PAGE").setText(QStringLiteral("PAGE1"));
        rs.field(u"M2").setText(QString());
        rs.post();
        rs.mergeChangeLog();
        rs.cancelRange();
    };
    store({7, 8});
    store({9, 7, 8});
    rs.setRange(QStringLiteral("PAGE1"));
    // Only the second run's records remain for PAGE1, in the order they were appended; these 4
    // plus the PAGE2 record make 5.
    EXPECT_EQ(walk(rs, "Key"), (QStringList{"9", "7", "8", ""}));
    rs.setRange(QStringLiteral("PAGE2"));
    EXPECT_EQ(walk(rs, "Key"), (QStringList{"2"}));
    rs.cancelRange();
    EXPECT_EQ(rs.recordCount(), 5);
}

TEST(RecordSet, CopyCarriesDefinitionsAndChangesFoldIn)
{
    RecordSet downloaded(FieldLists::answerSheet());
    downloaded.append();
    downloaded.field(u"LText").setText(u8("첫 줄"));
    downloaded.post();
    // An appended and posted record counts as one change until the log is merged.
    EXPECT_EQ(downloaded.changeCount(), 1);

    RecordSet copy(FieldLists::correction());
    copy.setIndexField(QStringLiteral("PAGE"));
    copy.copyFrom(downloaded);
    // copyFrom replaces the copy's definitions, so the index on PAGE, a field the answer sheet
    // lacks, is dropped.
    EXPECT_EQ(copy.fields(), downloaded.fields());
    EXPECT_EQ(copy.indexField(), QString()) << "the new definition has no PAGE";
    ASSERT_EQ(copy.recordCount(), 1);
    EXPECT_EQ(copy.field(u"LText").asText(), u8("첫 줄"));

    copy.field(u"LText").setText(QStringLiteral("changed"));
    EXPECT_EQ(downloaded.field(u"LText").asText(), u8("첫 줄")) << "a copy shares nothing";

    copy.mergeChangeLog();
    EXPECT_EQ(copy.changeCount(), 0);
    copy.field(u"LText").setText(QStringLiteral("again"));
    copy.append();
    copy.post();
    copy.first();
    copy.deleteRecord();
    // The edit to the original record and its deletion count together as one change.
    EXPECT_EQ(copy.changeCount(), 2) << "one deleted original, one inserted record";
    copy.emptyDataSet();
    // emptyDataSet deletes both records; deleting the inserted one removes its insertion from the
    // log, which leaves only the original's deletion.
    EXPECT_EQ(copy.changeCount(), 1) << "the inserted record leaves no trace when deleted";
    copy.mergeChangeLog();
    EXPECT_EQ(copy.changeCount(), 0);
}

// ---------------------------------------------------------------------------------------

TEST(AnswerSheet, SplitLinesAtEveryKindOfBreak)
{
    struct Case {
        const char *text;
        QStringList lines;
    };
    // A CRLF, a lone CR and a lone LF each end a line. A final break adds no empty line, and LF
    // followed by CR is two breaks, not a pair.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnswerSheet::splitLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(AnswerSheet, GridFromASheet)
{
    RecordSet sheet(FieldLists::answerSheet());
    sheet.append();
    sheet.field(u"NType").setInteger(1);
    // L1 decides the row count, which never falls below 21; L1 to L21 are columns 1 to 21, and
    // each line is one row.
    sheet.field(u"L1").setText(u8("가\r\n\r\n \r\n나\r\n다\r\n")); // 5 rows
    sheet.field(u"L2").setText(u8("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n"));
    sheet.field(u"L21").setText(QStringLiteral("\r\n.\r\n"));
    for (int c = 3; c <= 20; ++c)
        sheet.field(QStringLiteral("L%1").arg(c)).setText(QStringLiteral("\r\n\r\n\r\n\r\n\r\n"));
    sheet.post();

    const AnswerSheet::GridCells grid = AnswerSheet::gridFromSheet(sheet);
    EXPECT_EQ(grid.rowCount(), 21) << "5 stored rows still open as 21";
    EXPECT_EQ(grid.cell(0, 1), u8("가"));
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral(" ")) << "an empty line is placed as a space";
    // A line holding one space stays a space.
    EXPECT_EQ(grid.cell(2, 1), QStringLiteral(" "));
    EXPECT_EQ(grid.cell(4, 1), u8("다"));
    // Rows past L1's lines are empty in column 1.
    EXPECT_EQ(grid.cell(5, 1), QString());
    EXPECT_EQ(grid.cell(5, 2), QStringLiteral("f")) << "21 rows hold the sixth line of L2";
    EXPECT_EQ(grid.cell(1, 21), QStringLiteral("."));
    // A space and an absent line both count as an empty cell; a dot does not.
    EXPECT_TRUE(AnswerSheet::isEmptyCell(grid.cell(1, 1)));
    EXPECT_TRUE(AnswerSheet::isEmptyCell(grid.cell(20, 20)));
    EXPECT_FALSE(AnswerSheet::isEmptyCell(grid.cell(1, 21)));

    // A longer L1 makes more rows; a column longer than L1 loses its extra lines.
    sheet.field(u"L1").setText(QString(u8("x\r\n")).repeated(25));
    sheet.field(u"L2").setText(QString(u8("y\r\n")).repeated(30));
    const AnswerSheet::GridCells tall = AnswerSheet::gridFromSheet(sheet);
    EXPECT_EQ(tall.rowCount(), 25);
    // L2's 30 lines fill only the 25 rows that L1 gives; row 24 is the last one kept.
    EXPECT_EQ(tall.cell(24, 2), QStringLiteral("y"));

    RecordSet missing(FieldLists::correction());
    missing.append();
    // A correction set lacks the L columns, so building a grid from it throws.
    EXPECT_THROW(AnswerSheet::gridFromSheet(missing), MaruError);
}

TEST(AnswerSheet, GridRowsAreBounded)
{
    // A stored grid opens with at most kMaxRows rows: empty rows past them are nothing to keep,
    // text past them is refused rather than dropped.
    const int max = AnswerSheet::kMaxRows;
    const QString emptyLine = QStringLiteral("\r\n");
    struct Case {
        const char *what;
        int l1Lines;
        int textRow;   // row of a "가" in L5, -1 for none
        int rows;      // rows of the grid, -1 for a refusal
    };
    const Case cases[] = {
        {"exactly the limit", max, max - 1, max},
        {"empty rows past the limit are dropped", max + 500, max - 1, max},
        {"a space past the limit is empty", max + 1, -2, max},
        {"text past the limit is refused", max + 1, max, -1},
        {"text far past the limit is refused", 4 * max, 3 * max, -1},
        {"text past the limit in a column longer than L1 is dropped as ever", max + 1, max + 1, max},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordSet sheet(FieldLists::answerSheet());
        sheet.append();
        sheet.field(u"NType").setInteger(1);
        sheet.field(u"L1").setText(emptyLine.repeated(c.l1Lines));
        // L5 gets at least as many lines as L1, and enough to reach textRow; each line is two
        // characters, so row r starts at index 2 * r.
        QString l5 = emptyLine.repeated(std::max(c.l1Lines, c.textRow + 1));
        if (c.textRow >= 0)
            l5.replace(2 * c.textRow, 2, u8("가\r\n"));
        else if (c.textRow == -2)
            l5 = emptyLine.repeated(max) + QStringLiteral(" \r\n");
        // In the space case, L5 ends with a single space on row max, just past the limit, and that
        // space counts as empty.
        sheet.field(u"L5").setText(l5);
        sheet.post();
        if (c.rows < 0) {
            try {
                AnswerSheet::gridFromSheet(sheet);
                ADD_FAILURE() << "opened";
            } catch (const MaruError &e) {
                // A refusal must name the row limit in its message.
                EXPECT_TRUE(e.message().contains(QString::number(max))) << e.message().toStdString();
            }
            continue;
        }
        const AnswerSheet::GridCells grid = AnswerSheet::gridFromSheet(sheet);
        EXPECT_EQ(grid.rowCount(), c.rows);
        if (c.textRow >= 0 && c.textRow < max)
            EXPECT_EQ(grid.cell(c.textRow, 5), u8("가"));
    }
}

TEST(AnswerSheet, AnswersAboveTheSizeLimitAreRefused)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, QStringLiteral("1001"), u8("첫 줄"));
    const QByteArray packet = DataPacket::write(sheet);
    // Padding that the reader would skip: only the size refuses it.
    const QByteArray padded = packet.left(packet.size() - 13) + "<!--"
        + QByteArray(AnswerSheet::kMaxAnswerBytes - packet.size() - 7, 'x') + "-->" + packet.right(13);
    // (size - 13) + 4 + (kMaxAnswerBytes - size - 7) + 3 + 13 adds up to exactly kMaxAnswerBytes,
    // with the padding placed between <!-- and --> just before the packet's last 13 bytes.
    ASSERT_EQ(padded.size(), AnswerSheet::kMaxAnswerBytes);

    RecordSet into(FieldLists::correction());
    // readAnswer replaces the target's definitions with the answer's, which is why LText can be
    // read from a set built as a correction set.
    AnswerSheet::readAnswer(padded, into);
    EXPECT_EQ(into.field(u"LText").asText(), u8("첫 줄")) << "an answer of exactly the limit opens";

    // One more byte inside the padding puts the answer one byte over the limit.
    const QByteArray tooLarge = padded.left(packet.size() - 13) + "x" + padded.mid(packet.size() - 13);
    RecordSet kept(FieldLists::correction());
    try {
        AnswerSheet::readAnswer(tooLarge, kept);
        ADD_FAILURE() << "opened";
    } catch (const MaruError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("8.0MB까지"))) << e.message().toStdString();
    }
    EXPECT_EQ(kept.fields(), FieldLists::correction()) << "a refused answer changes nothing";
}

TEST(AnswerSheet, GridSurvivesASaveAndALoad)
{
    // A grid of 22 rows; cells are addressed as row then column, with columns 1 to 21.
    AnswerSheet::GridCells grid(22);
    grid.setCell(0, 1, u8("똠"));
    grid.setCell(0, 2, QStringLiteral("ab"));
    grid.setCell(3, 20, QStringLiteral(" "));
    grid.setCell(21, 21, u8("？"));
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendGridSheet(sheet, QStringLiteral("2024001"), grid);
    // A grid sheet is kind 1 with no LText. Every column is written as one CRLF-ended line per
    // row, so even the untouched L7 has 22 lines.
    EXPECT_EQ(sheet.field(u"NType").asInteger(), 1);
    EXPECT_TRUE(sheet.field(u"LText").isNull());
    EXPECT_EQ(AnswerSheet::splitLines(sheet.field(u"L7").asText()).size(), 22);
    EXPECT_TRUE(sheet.field(u"L7").asText().endsWith(QStringLiteral("\r\n")));

    AnswerSheet::GridCells back = AnswerSheet::gridFromSheet(sheet);
    // Empty cells come back as single spaces; compare what they mean.
    ASSERT_EQ(back.rowCount(), 22);
    for (int r = 0; r < 22; ++r) {
        for (int c = 1; c <= 21; ++c) {
            const QString a = grid.cell(r, c), b = back.cell(r, c);
            if (AnswerSheet::isEmptyCell(a))
                EXPECT_TRUE(AnswerSheet::isEmptyCell(b)) << r << "," << c;
            else
                EXPECT_EQ(a, b) << r << "," << c;
        }
    }
    // Rows here run from 0 to 21, so row 22 is refused.
    EXPECT_THROW(grid.cell(22, 1), MaruError);
    EXPECT_THROW(grid.cell(0, 0), MaruError) << "the margin column is not stored";
}

TEST(AnswerSheet, RowFormOfEachKind)
{
    // Kind 1: one record per grid row, one cell per field.
    RecordSet grid(FieldLists::answerSheet());
    // One record per grid row: 23 rows give 23 records, and the last holds row 22's cell in L5.
    AnswerSheet::GridCells cells(23);
    cells.setCell(22, 5, u8("끝"));
    AnswerSheet::appendGridSheet(grid, QStringLiteral("1"), cells);
    RecordSet rows = AnswerSheet::rowForm(grid);
    ASSERT_EQ(rows.recordCount(), 23);
    rows.last();
    EXPECT_EQ(rows.field(u"L5").asText(), u8("끝"));
    EXPECT_EQ(rows.field(u"NType").asInteger(), 1);

    // Kind 2: one record per line; an empty text is still one sheet record but no rows.
    RecordSet text(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(text, QStringLiteral("1"), u8("하나\r\n\r\n셋"));
    RecordSet lines = AnswerSheet::rowForm(text);
    EXPECT_EQ(walk(lines, "LText"), (QStringList{u8("하나"), "", u8("셋")}));
    RecordSet emptyText(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(emptyText, QStringLiteral("1"), QString());
    EXPECT_EQ(emptyText.recordCount(), 1);
    EXPECT_EQ(AnswerSheet::sheetKind(emptyText), 2);
    EXPECT_EQ(AnswerSheet::rowForm(emptyText).recordCount(), 0);

    // Kind 3: one record per page, pictures copied in order.
    RecordSet scan(FieldLists::answerSheet());
    for (int page = 1; page <= 4; ++page) {
        scan.append();
        scan.field(u"NType").setInteger(3);
        // Page n's picture is n bytes of value n, so the third record, at position 2, must hold
        // three bytes of value 3.
        scan.field(u"LImage").setBytes(QByteArray(page, char(page)));
        scan.post();
    }
    RecordSet pages = AnswerSheet::rowForm(scan);
    ASSERT_EQ(pages.recordCount(), 4);
    pages.moveTo(2);
    EXPECT_EQ(pages.field(u"LImage").asBytes(), QByteArray(3, char(3)));
    EXPECT_EQ(pages.field(u"NType").asInteger(), 3);

    // Unknown kinds show nothing.
    RecordSet odd(FieldLists::answerSheet());
    odd.append();
    odd.field(u"NType").setInteger(9);
    EXPECT_EQ(AnswerSheet::rowForm(odd).recordCount(), 0);
}
