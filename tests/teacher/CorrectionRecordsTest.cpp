/*
 * Tests the CorrectionRecords functions: memoText, storePage and restorePage, takeOver,
 * buildUploadSet, markOf and itemOf, and beginsWithImagePage. Each fixture set is built from lists
 * of field names and text values by add() and setOf(). The sets are then flattened by describe()
 * into one "PAGE/NType/DrawTool/Strings/M2/M1" string per record, so whole sets can be compared as
 * string lists. Most tests are tables of cases, and each case runs on a freshly built set. The
 * mark fixtures in storeCases() are function statics, built once and shared by every case.
 */
#include "teacher/CorrectionRecords.h"

#include "board/TBoardItem.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "records/FieldLists.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <climits>
#include <vector>

namespace CR = CorrectionRecords;

// gtest looks up this PrintTo overload, so a failing comparison of marks or of mark lists prints
// every field by name instead of raw bytes.
void PrintTo(const MarkRecord &m, std::ostream *os)
{
    *os << "{T" << m.Top << " L" << m.Left << " R" << m.Right << " B" << m.Bottom << " size " << m.FontSize
        << " '" << m.FontName.toStdString() << "' colour " << m.FontColor << " '" << m.Strings.toStdString()
        << "' tool " << m.DrawTool << " key " << m.Key << " point '" << m.reportPoint.toStdString() << "'}";
}

namespace {

// The source literals are UTF-8, so Hangul fixture texts must go through fromUtf8 to arrive as the
// intended characters.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Field values of one record, set as text (integer fields parse it).
using Values = std::vector<std::pair<const char *, QString>>;

// The record is appended first, then each field is set from text (integer fields parse the text),
// then the record is posted. Setting fields without the append would write into whatever record is
// current.
void add(RecordSet &rs, const Values &values)
{
    rs.append();
    for (const auto &[name, value] : values)
        rs.field(u8(name)).setText(value);
    rs.post();
}

// Merging the change log after the fixture records are posted makes them part of the stored data.
// This is why a case can later expect changeCount() to be 0 after storePage or a failed action.
RecordSet setOf(const std::vector<Values> &records, QList<FieldDef> fields = FieldLists::correction())
{
    RecordSet rs(std::move(fields));
    for (const Values &r : records)
        add(rs, r);
    rs.mergeChangeLog();
    return rs;
}

// Gives the correction field list minus one named field. The failure cases use it to make an
// operation meet a set that lacks a field it needs.
QList<FieldDef> correctionWithout(const char *name)
{
    QList<FieldDef> fields = FieldLists::correction();
    fields.removeIf([&](const FieldDef &f) { return f.name == u8(name); });
    return fields;
}

// Every stored record in stored order as "PAGE/NType/DrawTool/Strings/M2/M1" ("?" for a
// field the set does not have).
QStringList describe(const RecordSet &set)
{
    // The argument is const, and setIndexField can't be called on it, so the index is cleared on a
    // separate RecordSet object.
    RecordSet rs = set;
    // With no index field, first()/next() walk the records in stored order rather than sorted by
    // PAGE. The expected row orders in the tests depend on that.
    rs.setIndexField(QString());
    QStringList out;
    for (rs.first(); !rs.eof(); rs.next()) {
        QStringList parts;
        for (const char *name : {"PAGE", "NType", "DrawTool", "Strings", "M2", "M1"})
            parts << (rs.fieldIndex(u8(name)) < 0 ? QStringLiteral("?") : rs.field(u8(name)).asText());
        out << parts.join(u'/');
    }
    return out;
}

// Records of the fixtures.
Values item(const char *page, int tool, const char *text)
{
    // Every item record has NType 1 and the fixed rectangle 1, 2, 3, 4 with key 5, which
    // fixtureMark() mirrors. For example, item("PAGE1", kDt16, "x") describes as "PAGE1/1/7/x//".
    return {{"PAGE", u8(page)}, {"NType", "1"}, {"DrawTool", QString::number(tool)}, {"Strings", u8(text)},
            {"Top", "1"}, {"Left", "2"}, {"Right", "3"}, {"Bottom", "4"}, {"Key", "5"}};
}
// A page record sets only PAGE and M2, so pageRecord("PAGE1", "p1\r\n") describes as
// "PAGE1////p1\r\n/".
Values pageRecord(const char *page, const char *comment) { return {{"PAGE", u8(page)}, {"M2", u8(comment)}}; }

// reportPoint is left at its default here. Marks built this way therefore compare equal after a
// restore only if an empty reportPoint round-trips.
MarkRecord mark(int tool, const char *text, qint32 key)
{
    MarkRecord m;
    m.Top = 10;
    m.Left = 20;
    m.Right = 60;
    m.Bottom = 40;
    m.FontSize = 10;
    m.FontName = u8("굴림체");
    m.FontColor = 255;
    m.Strings = u8(text);
    m.DrawTool = tool;
    m.Key = key;
    return m;
}

// A mark as a record rebuilt by the fixtures' item(): the fixed numbers 1, 2, 3, 4 and key 5.
MarkRecord fixtureMark(int tool, const char *text)
{
    MarkRecord m;
    m.Top = 1;
    m.Left = 2;
    m.Right = 3;
    m.Bottom = 4;
    m.Strings = u8(text);
    m.DrawTool = tool;
    m.Key = 5;
    return m;
}

// A number mark with every field set, its rectangle turned inside out as a resize leaves it.
MarkRecord fullMark()
{
    // Right (-40) is below Left (300), and Key is INT_MAX. The Strings text holds a CRLF and
    // Hangul, so a round trip of this mark checks that the store keeps rectangles unnormalised,
    // handles the largest key and keeps multi-line text.
    MarkRecord m;
    m.Top = 120;
    m.Left = 300;
    m.Right = -40;
    m.Bottom = 90;
    m.FontSize = 12;
    m.FontName = u8("굴림체");
    m.FontColor = 0x00FF8000;
    m.Strings = u8("(1)\r\n둘째 줄");
    m.DrawTool = toOrdinal(TDrawTool::dtNumber);
    m.Key = INT_MAX;
    m.reportPoint = QStringLiteral("-3");
    return m;
}

// The expected rows in the cases show these two ordinals as 29 for kNumber and 7 for kDt16.
const int kDt16 = toOrdinal(TDrawTool::dt16);
const int kNumber = toOrdinal(TDrawTool::dtNumber);

TEST(CorrectionRecords, MemoTextIsTheLinesEachEndedByCrLf)
{
    // The expected memo ends every line with CRLF. Empty text stays empty, and a text already
    // ending in CRLF gets no second one. A lone CR or a lone LF each count as a line break. An
    // empty line in the middle is kept, so "a\n\nb" becomes three lines.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"\r\n", "\r\n"},
        {"첫 줄\r\n둘째 줄", "첫 줄\r\n둘째 줄\r\n"},
    };
    for (const auto &[text, memo] : cases)
        EXPECT_EQ(CR::memoText(u8(text)), u8(memo)) << '"' << text << '"';
}

// One store-and-restore scenario. The records in before are loaded, storePage runs times times,
// the whole set is compared with after, and then restorePage is checked against the restored
// fields.
struct StoreCase {
    const char *name;
    std::vector<Values> before;
    // shownPage is 0-based: 0 stores under "PAGE1" and 11 under "PAGE12".
    int shownPage; // -1: no page shown
    int times;     // how often the page is stored
    QList<MarkRecord> marks;
    const char *comment;
    QStringList after; // describe() of the set after storing
    // restoredPage is the 1-based page number handed to restorePage, unlike the 0-based shownPage.
    int restoredPage;
    QList<MarkRecord> restoredMarks;
    const char *restoredComment;
};

const std::vector<StoreCase> &storeCases()
{
    // Mark a is a number mark with text "(1)" and key 7. Mark b is a dt16 mark with empty text and
    // key 8. Rows stored from them show tools 29 and 7.
    static const MarkRecord a = mark(kNumber, "(1)", 7);
    static const MarkRecord b = mark(kDt16, "", 8);
    // At 300 characters this text is longer than the 255-wide Strings field, which the packet test
    // shows as WIDTH=255.
    static const std::string ascii300(300, 'x');
    static const QString hangul150 = QString(150, QChar(0xAC00)); // 가 × 150: 300 bytes
    static const MarkRecord longAscii = mark(kDt16, ascii300.c_str(), 1);
    // Besides its 300-byte text, this mark overflows FontName (22 bytes) and reportPoint (24
    // characters), both 20 wide.
    static const MarkRecord longHangul = [] {
        MarkRecord m = mark(kDt16, "", 2);
        m.Strings = hangul150;
        m.FontName = QString(11, QChar(0xAC00)); // 22 bytes
        m.reportPoint = QStringLiteral("123456789012345678901234");
        return m;
    }();
    // The ASCII text is expected to come back cut to exactly 255 characters.
    static const MarkRecord longAsciiCut = [] {
        MarkRecord m = longAscii;
        m.Strings = QString(255, u'x');
        return m;
    }();
    // 127 two-byte characters fill 254 bytes. A 128th would need bytes 255 and 256, so the cut
    // stops one byte short rather than split a character. FontName cuts to 10 characters (20
    // bytes) and reportPoint to its first 20 characters.
    static const MarkRecord longHangulCut = [] {
        MarkRecord m = longHangul;
        m.Strings = QString(127, QChar(0xAC00)); // 254 bytes: the 128th character would split
        m.FontName = QString(10, QChar(0xAC00));
        m.reportPoint = QStringLiteral("12345678901234567890");
        return m;
    }();

    // Expected rows list the surviving records in their old order, then the stored page's marks,
    // then its one page record. For example, storing PAGE1 removes the old PAGE1 item and page
    // record but keeps PAGE2's records and the record with no PAGE. A shownPage of -1 stores
    // nothing. The comment is restored from the last non-empty M2. Records with an unknown
    // DrawTool (40, -1) or another NType stay in the set and never become marks. Keys are matched
    // whole, so PAGE1 leaves PAGE10 alone.
    static const std::vector<StoreCase> cases = {
        {"no marks and an empty comment: one page record with an empty M2", {}, 0, 1, {}, "", {"PAGE1/////"}, 1, {}, ""},
        {"storing twice leaves one set", {}, 1, 2, {a, b}, "c",
         {"PAGE2/1/29/(1)//", "PAGE2/1/7///", "PAGE2////c\r\n/"}, 2, {a, b}, "c\r\n"},
        {"no page shown: nothing stored, no PAGE0", {item("PAGE1", kDt16, "x")}, -1, 1, {a}, "c",
         {"PAGE1/1/7/x//"}, 1, {fixtureMark(kDt16, "x")}, ""},
        {"a store replaces only its page's records",
         {item("PAGE1", kDt16, "old"), pageRecord("PAGE1", "p1\r\n"), item("PAGE2", kDt16, "two"),
          pageRecord("PAGE2", "p2\r\n"), {{"M1", "all\r\n"}, {"p2", "40"}}},
         0, 1, {b}, "",
         {"PAGE2/1/7/two//", "PAGE2////p2\r\n/", "/////all\r\n", "PAGE1/1/7///", "PAGE1/////"}, 2,
         {fixtureMark(kDt16, "two")}, "p2\r\n"},
        {"page twelve has the key PAGE12", {}, 11, 1, {a}, "", {"PAGE12/1/29/(1)//", "PAGE12/////"}, 12, {a}, ""},
        {"the comment is stored as memo lines", {}, 0, 1, {}, "a\nb", {"PAGE1////a\r\nb\r\n/"}, 1, {}, "a\r\nb\r\n"},
        {"texts are cut to their widths in code-page-949 bytes", {}, 0, 1, {longAscii, longHangul}, "",
         {"PAGE1/1/7/" + QString(255, u'x') + "//", "PAGE1/1/7/" + QString(127, QChar(0xAC00)) + "//", "PAGE1/////"},
         1, {longAsciiCut, longHangulCut}, ""},
        {"a page record never becomes a mark",
         {{{"PAGE", "PAGE1"}, {"DrawTool", "29"}, {"Strings", "(1)"}, {"M2", "x\r\n"}}}, -1, 0, {}, "",
         {"PAGE1//29/(1)/x\r\n/"}, 1, {}, "x\r\n"},
        {"the comment is the last non-empty M2",
         {pageRecord("PAGE1", "first\r\n"), item("PAGE1", kDt16, "m"), pageRecord("PAGE1", ""),
          pageRecord("PAGE1", "second\r\n"), pageRecord("PAGE1", "")},
         -1, 0, {}, "",
         {"PAGE1////first\r\n/", "PAGE1/1/7/m//", "PAGE1/////", "PAGE1////second\r\n/", "PAGE1/////"}, 1,
         {fixtureMark(kDt16, "m")}, "second\r\n"},
        {"records that cannot be rebuilt stay and never become marks",
         {item("PAGE1", 40, "future"), item("PAGE1", -1, "bad"), {{"PAGE", "PAGE1"}, {"NType", "2"}},
          {{"PAGE", "PAGE1"}, {"NType", "3"}, {"DrawTool", "7"}}, item("PAGE1", kDt16, "old"),
          pageRecord("PAGE1", "old\r\n")},
         0, 2, {b}, "new",
         {"PAGE1/1/40/future//", "PAGE1/1/-1/bad//", "PAGE1/2////", "PAGE1/3/7///", "PAGE1/1/7///",
          "PAGE1////new\r\n/"},
         1, {b}, "new\r\n"},
        {"a page never stored gives nothing", {item("PAGE1", kDt16, "x")}, -1, 0, {}, "", {"PAGE1/1/7/x//"}, 3, {}, ""},
        {"keys are compared exactly: PAGE1 is not PAGE10",
         {item("PAGE10", kDt16, "ten"), pageRecord("PAGE10", "ten\r\n")}, 0, 1, {}, "",
         {"PAGE10/1/7/ten//", "PAGE10////ten\r\n/", "PAGE1/////"}, 10, {fixtureMark(kDt16, "ten")}, "ten\r\n"},
    };
    return cases;
}

TEST(CorrectionRecords, StoreAndRestorePages)
{
    for (const StoreCase &c : storeCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own freshly built set, so no case sees another's records.
        RecordSet working = setOf(c.before);
        // Storing more than once checks that a second store replaces the page's records instead of
        // adding a copy.
        for (int i = 0; i < c.times; ++i)
            CR::storePage(working, c.shownPage, c.marks, u8(c.comment));
        EXPECT_EQ(describe(working), c.after);
        // Only when something was actually stored does the test expect the set to be left indexed
        // on PAGE, with no range and no pending changes.
        if (c.shownPage >= 0 && c.times > 0) {
            EXPECT_EQ(working.indexField(), QStringLiteral("PAGE"));
            EXPECT_FALSE(working.hasRange());
            EXPECT_EQ(working.changeCount(), 0);
        }

        // Whatever the case did before, restoring must leave the set indexed on PAGE with no
        // range. recordCount() must equal storedCount(), so no record stays hidden.
        const PageRecords page = CR::restorePage(working, c.restoredPage);
        EXPECT_EQ(page.marks, c.restoredMarks);
        EXPECT_EQ(page.comment, u8(c.restoredComment));
        EXPECT_EQ(working.indexField(), QStringLiteral("PAGE"));
        EXPECT_FALSE(working.hasRange());
        EXPECT_EQ(working.recordCount(), working.storedCount());
        // A hidden page (-1) must never turn into a "PAGE0" key.
        for (const QString &row : describe(working))
            EXPECT_FALSE(row.startsWith(QStringLiteral("PAGE0")));
    }
}

// The workspace's page change: store the page left, restore the page chosen.
TEST(CorrectionRecords, PagesOneTwoOneGiveBackEverything)
{
    // This follows the workspace's page changes: each change stores the page being left and
    // restores the page chosen.
    RecordSet working = CR::newSet();
    const QList<MarkRecord> page1{fullMark(), mark(kDt16, "", -5), mark(toOrdinal(TDrawTool::dtText), "글\r\n", 0)};
    const QList<MarkRecord> page2{mark(toOrdinal(TDrawTool::dt45), "◎", 99)};

    // The first change has no page shown yet, so the store is called with -1 and is expected to
    // leave the new set empty.
    CR::storePage(working, -1, {}, QString()); // the first page change: nothing shown yet
    EXPECT_EQ(working.storedCount(), 0);
    PageRecords shown = CR::restorePage(working, 1);
    EXPECT_TRUE(shown.marks.isEmpty());

    CR::storePage(working, 0, page1, u8("(1) 띄어 쓰세요"));
    // Page 2 has never been stored, so the restore gives no marks and a null comment.
    shown = CR::restorePage(working, 2);
    EXPECT_TRUE(shown.marks.isEmpty());
    EXPECT_EQ(shown.comment, QString());

    CR::storePage(working, 1, page2, QString());
    // Page 1 comes back equal to what was stored, including fullMark's inside-out rectangle and
    // the negative key. Its comment gains the trailing CRLF that memoText adds.
    shown = CR::restorePage(working, 1);
    EXPECT_EQ(shown.marks, page1);
    EXPECT_EQ(shown.comment, u8("(1) 띄어 쓰세요\r\n"));

    // Page 1 shown again and left unchanged: stored once more, page 2 untouched.
    CR::storePage(working, 0, shown.marks, shown.comment);
    // Page 2 must be untouched by the second store of page 1.
    shown = CR::restorePage(working, 2);
    EXPECT_EQ(shown.marks, page2);
    // 3 marks plus 1 page record for page 1, and 1 mark plus 1 page record for page 2, make 6
    // rows. Storing page 1 again replaced its rows instead of adding to them.
    EXPECT_EQ(describe(working).size(), page1.size() + 1 + page2.size() + 1);
}

TEST(CorrectionRecords, FailuresLeaveTheSetAsItWas)
{
    // One item, one page record and one summary record with M1 and p2, so a failure that discarded
    // records would show in describe().
    const std::vector<Values> records{item("PAGE1", kDt16, "keep"), pageRecord("PAGE1", "keep\r\n"),
                                      {{"M1", "all\r\n"}, {"p2", "40"}}};
    QList<FieldDef> smallTop = FieldLists::correction();
    // Top is declared SmallInt here. The tall mark's Top of 40000 is expected to be rejected by
    // this field.
    smallTop[CorrectionField::Top].type = FieldType::SmallInt; // another writer's definition
    // tall comes after a mark that can be written, so the failure happens partway through the
    // store. The set is still expected to end up exactly as before.
    MarkRecord tall = mark(kDt16, "", 1);
    tall.Top = 40000;
    QList<FieldDef> narrowPage = FieldLists::correction();
    // A width of 4 can't hold the key "PAGE1", so the store must fail instead of writing a
    // shortened key.
    narrowPage[CorrectionField::PAGE].width = 4; // "PAGE1" would be cut to "PAGE"

    struct Case {
        const char *name;
        QList<FieldDef> workingFields;
        std::function<void(RecordSet &)> action;
    };
    // Every action must throw MaruError and leave the working set's rows and change count as they
    // were.
    const Case cases[] = {
        {"store without reportPoint", correctionWithout("reportPoint"),
         [](RecordSet &w) { CR::storePage(w, 0, {mark(kDt16, "", 1)}, QString()); }},
        {"store of a value the field cannot hold", smallTop,
         [&](RecordSet &w) { CR::storePage(w, 0, {mark(kDt16, "", 2), tall}, QString()); }},
        {"store under a page key the PAGE field is too narrow for", narrowPage,
         [](RecordSet &w) { CR::storePage(w, 0, {mark(kDt16, "", 1)}, QStringLiteral("comment")); }},
        {"restore without M2", correctionWithout("M2"), [](RecordSet &w) { CR::restorePage(w, 1); }},
        {"take-over of a set without p5", FieldLists::correction(),
         [&](RecordSet &w) { CR::takeOver(setOf(records, correctionWithout("p5")), w); }},
        {"upload set without M1", correctionWithout("M1"),
         [](RecordSet &w) {
             RecordSet upload = CR::newSet();
             CR::buildUploadSet(w, upload, QString(), {});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The full records set fields such as M2, M1 and p2, which a reduced field list may lack.
        // Only the full-length lists get all three records; the shorter ones get a single item.
        RecordSet working = setOf(c.workingFields.size() == qsizetype(FieldLists::kCorrection.size())
                                      ? records
                                      : std::vector<Values>{item("PAGE1", kDt16, "keep")},
                                  c.workingFields);
        const QStringList before = describe(working);
        EXPECT_THROW(c.action(working), MaruError);
        EXPECT_EQ(describe(working), before);
        EXPECT_EQ(working.changeCount(), 0);
    }
}

TEST(CorrectionRecords, MarkAndBoardItem)
{
    TBoardItem item;
    const MarkRecord full = fullMark();
    item.SetTop(full.Top);
    item.SetLeft(full.Left);
    item.SetRight(full.Right);
    item.SetBottom(full.Bottom);
    item.SetFontSize(full.FontSize);
    item.SetFontName(full.FontName);
    item.SetFontColor(full.FontColor);
    item.SetText(full.Strings);
    item.SetDrawTool(TDrawTool::dtNumber);
    item.SetReportPoint(full.reportPoint);
    item.Key = full.Key;
    // Number is set, but fullMark() has no number, so markOf must leave the running number out for
    // the comparison to pass.
    item.Number = 5;
    EXPECT_EQ(CR::markOf(item), full);

    // itemOf returns an empty pointer when the mark's DrawTool can't be rebuilt, so the result is
    // checked before use.
    const std::unique_ptr<TBoardItem> rebuilt = CR::itemOf(full);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(CR::markOf(*rebuilt), full);
    // The rebuilt item keeps Left 300 and Right -40 as stored, without swapping them.
    EXPECT_EQ(rebuilt->Left(), 300); // not normalised
    EXPECT_EQ(rebuilt->Right(), -40);
    EXPECT_EQ(rebuilt->Number, 0);   // the running number is not stored
    EXPECT_EQ(rebuilt->Board(), nullptr);

    struct KindCase {
        int ordinal;
        bool rebuilt;
    };
    // Per this table, ordinals 0 through 31 rebuild an item, and -1, 32 and INT_MIN give none.
    for (const KindCase &k : {KindCase{0, true}, {31, true}, {4, true}, {-1, false}, {32, false}, {INT_MIN, false}}) {
        MarkRecord m = full;
        m.DrawTool = k.ordinal;
        const auto made = CR::itemOf(m);
        EXPECT_EQ(bool(made), k.rebuilt) << k.ordinal;
        if (made)
            EXPECT_EQ(toOrdinal(made->GetDrawTool()), k.ordinal);
    }
}

// --- take-over and upload -------------------------------------------------------------

Values summary(const char *m1, std::array<const char *, 8> p)
{
    Values v{{"M1", u8(m1)}};
    static const char *const names[] = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    for (int i = 0; i < 8; ++i) {
        if (p[size_t(i)])
            v.push_back({names[i], u8(p[size_t(i)])});
    }
    return v;
}

// Seven score texts plus a deduction flag. In the expectations, a record's p8 of exactly "TRUE"
// corresponds to deduction being true.
ScoreValues scores(std::array<const char *, 7> p, bool deduction)
{
    ScoreValues s;
    for (int i = 0; i < 7; ++i)
        s.p[size_t(i)] = u8(p[size_t(i)]);
    s.deduction = deduction;
    return s;
}

// Part 5 of a describe() row is M1, so this counts the records that carry an overall comment.
int nonEmptyM1(const RecordSet &set)
{
    int n = 0;
    for (const QString &row : describe(set))
        n += row.section(u'/', 5).isEmpty() ? 0 : 1;
    return n;
}

TEST(CorrectionRecords, TakeOverFindsTheSummary)
{
    struct Case {
        const char *name;
        std::vector<Values> records;
        bool found;
        std::optional<QString> comment;
        ScoreValues scores;
    };
    const auto full = std::array<const char *, 8>{"70", "50", "20", "30", "10", "10", "10", "TRUE"};
    // The summary is the first record with a non-empty M1. If there is none, the last record is
    // used and the comment is nullopt. That is why an item after an empty-comment summary gives
    // empty scores. Deduction is true only for a p8 of exactly "TRUE": no other case, no blanks.
    const Case cases[] = {
        {"an empty set gives nothing", {}, false, {}, {}},
        {"the first record with a comment",
         {item("PAGE1", kDt16, ""), summary("first\r\n", full),
          summary("second\r\n", {"1", "1", "", "", "", "", "", "FALSE"})},
         true, u8("first\r\n"), scores({"70", "50", "20", "30", "10", "10", "10"}, true)},
        {"no comment anywhere: the last record, comment unchanged",
         {item("PAGE1", kDt16, ""), pageRecord("PAGE1", "p\r\n"), summary("", {"5", "5", "", "0", "", "", "", "TRUE"})},
         true, std::nullopt, scores({"5", "5", "", "0", "", "", ""}, true)},
        {"an empty-comment summary followed by a record does not count",
         {summary("", full), item("PAGE1", kDt16, "")}, true, std::nullopt, scores({"", "", "", "", "", "", ""}, false)},
        {"p8 must be exactly TRUE: lower case", {summary("c", {"", "", "", "", "", "", "", "true"})}, true, u8("c"),
         scores({"", "", "", "", "", "", ""}, false)},
        {"p8 must be exactly TRUE: blank before", {summary("c", {"", "", "", "", "", "", "", " TRUE"})}, true, u8("c"),
         scores({"", "", "", "", "", "", ""}, false)},
        {"p8 missing", {summary("c", {"1", "", "", "", "", "", "", nullptr})}, true, u8("c"),
         scores({"1", "", "", "", "", "", ""}, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordSet downloaded = setOf(c.records);
        // The working set starts with an unrelated PAGE9 record. The check that follows shows that
        // takeOver replaces it with the downloaded records and field list.
        RecordSet working = setOf({item("PAGE9", kDt16, "earlier")});
        const std::optional<CR::Summary> s = CR::takeOver(downloaded, working);
        EXPECT_EQ(describe(working), describe(downloaded));
        EXPECT_EQ(working.fields(), downloaded.fields());
        // An ASSERT inside the loop ends the whole test, so later cases are not run after a
        // mismatch here.
        ASSERT_EQ(s.has_value(), c.found);
        if (!s)
            continue;
        EXPECT_EQ(s->overallComment, c.comment);
        EXPECT_EQ(s->scores, c.scores);
    }
}

TEST(CorrectionRecords, TakeOverKeepsTheDownloadedDefinition)
{
    // Another writer's spelling and an extra field: names are found without regard to case.
    QList<FieldDef> fields = FieldLists::correction();
    // The field is renamed to lower-case "m1" and an extra field is added. takeOver is expected to
    // still find the comment and to copy this field list exactly.
    fields[CorrectionField::M1].name = QStringLiteral("m1");
    fields.append(FieldDef{QStringLiteral("Extra"), FieldType::String, 10, {}, {}});
    const RecordSet downloaded = setOf({item("PAGE1", kDt16, "x"), summary("c", {"1", "", "", "", "", "", "", "TRUE"})}, fields);
    RecordSet working = CR::newSet();
    const auto s = CR::takeOver(downloaded, working);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->overallComment, QStringLiteral("c"));
    EXPECT_EQ(working.fields(), fields);
    EXPECT_EQ(CR::restorePage(working, 1).marks, QList<MarkRecord>{fixtureMark(kDt16, "x")});
}

TEST(CorrectionRecords, UploadSetEndsWithOneFreshSummary)
{
    // The working set holds an old summary, an item, a page record, an empty-comment summary and
    // an image record, in that order.
    const RecordSet working = setOf({summary("old\r\n", {"1", "1", "", "", "", "", "", "TRUE"}),
                                     item("PAGE1", kDt16, "m"), pageRecord("PAGE1", "p\r\n"),
                                     summary("", {"2", "2", "", "", "", "", "", "FALSE"}),
                                     {{"NType", "2"}, {"Image", "jpeg"}, {"ImageType", ".jpg"}}});
    const QStringList workingBefore = describe(working);
    RecordSet upload = CR::newSet();
    const ScoreValues sheet = scores({"70", "50", "20", "30", "10", "10", "10"}, true);
    CR::buildUploadSet(working, upload, u8("총평\n둘째"), sheet);

    EXPECT_EQ(describe(working), workingBefore);
    // The record whose M1 held "old" is gone. The empty-comment summary ("/////") and the image
    // record ("/2////") stay in place. One new record is appended with the comment as memo lines.
    EXPECT_EQ(describe(upload), (QStringList{"PAGE1/1/7/m//", "PAGE1////p\r\n/", "/////", "/2////",
                                             u8("/////총평\r\n둘째\r\n")}));
    EXPECT_EQ(upload.changeCount(), 0);
    // Clearing the index makes last() the last record in stored order, which is the fresh summary.
    upload.setIndexField(QString());
    upload.last();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(upload.field(QStringLiteral("p%1").arg(i + 1)).asText(), sheet.p[size_t(i)]);
    EXPECT_EQ(upload.field(u"p8").asText(), QStringLiteral("TRUE"));
    // The new summary sets only M1 and p1 to p8. These fields must stay null on it.
    for (const char *unset : {"p9", "PAGE", "NType", "M2", "Strings"})
        EXPECT_TRUE(upload.field(u8(unset)).isNull()) << unset;

    // The same upload set is built again. Its last record must now carry p8 "FALSE" from the unset
    // deduction flag.
    CR::buildUploadSet(working, upload, QString(), scores({"", "", "", "", "", "", ""}, false));
    upload.setIndexField(QString());
    upload.last();
    EXPECT_EQ(upload.field(u"p8").asText(), QStringLiteral("FALSE"));
}

// Save, reopen, save: the summary is always last and there is never a second comment.
TEST(CorrectionRecords, SavingAgainAfterReopening)
{
    struct Save {
        const char *comment;
        ScoreValues scores;
        std::optional<QString> reopenedComment;
    };
    // An emptied comment reopens as nullopt: takeOver finds no non-empty M1 and falls back to the
    // last record. The scores still match because the fresh summary is that last record.
    const Save saves[] = {
        {"first", scores({"60", "40", "20", "", "", "", ""}, false), u8("first\r\n")},
        {"second", scores({"70", "50", "20", "30", "10", "10", "10"}, true), u8("second\r\n")},
        {"", scores({"5", "5", "", "0", "", "", ""}, true), std::nullopt}, // comment emptied
        {"", scores({"6", "6", "", "0", "", "", ""}, false), std::nullopt},
        {"third", scores({"", "", "", "", "", "", ""}, false), u8("third\r\n")},
    };
    RecordSet working = setOf({item("PAGE1", kDt16, "m"), pageRecord("PAGE1", "")});
    for (const Save &save : saves) {
        SCOPED_TRACE(save.comment);
        RecordSet upload = CR::newSet();
        CR::buildUploadSet(working, upload, u8(save.comment), save.scores);
        // Each save must drop the previous comment record, or repeated saves would pile up M1
        // values.
        EXPECT_LE(nonEmptyM1(upload), 1);
        EXPECT_EQ(describe(upload).constLast(), QStringLiteral("/////") + CR::memoText(u8(save.comment)));

        RecordSet reopened = CR::newSet();
        // The upload goes through DataPacket write and read, as a saved file would, before
        // takeOver reopens it.
        const auto s = CR::takeOver(DataPacket::read(DataPacket::write(upload)), reopened);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->overallComment, save.reopenedComment);
        EXPECT_EQ(s->scores, save.scores);
        EXPECT_EQ(CR::restorePage(reopened, 1).marks, QList<MarkRecord>{fixtureMark(kDt16, "m")});
        // The reopened set becomes the working set for the next save, so each round starts from
        // what the previous one wrote.
        working = reopened;
    }
}

TEST(CorrectionRecords, UploadPacketReadsBackFieldForField)
{
    RecordSet working = CR::newSet();
    // Page 1 gets two marks, one of them fullMark. Page 2 is stored empty, which still writes its
    // page record.
    CR::storePage(working, 0, {fullMark(), mark(kDt16, "", 3)}, u8("쪽 평\r\n"));
    CR::storePage(working, 1, {}, QString());
    working.append();
    working.field(u"NType").setInteger(CR::ImagePageRecord);
    // The bytes include 0x00 and 0xFF, so the image must travel as binary and not as text.
    working.field(u"Image").setBytes(QByteArray("\xFF\xD8\x00\x01\xFF\xD9", 6));
    working.field(u"ImageType").setText(QStringLiteral(".jpg"));
    working.post();
    RecordSet upload = CR::newSet();
    // The comment holds XML special characters, both quote kinds, a backslash, a tab and Hangul.
    // All of them must survive the packet round trip.
    CR::buildUploadSet(working, upload, u8("총평 <&>\"'\\\t"), scores({"70", "50", "20", "30", "10", "10", "10"}, true));
    const QByteArray packet = DataPacket::write(upload);

    // The written field list: 26 fields in order, with their packet types.
    struct Expected {
        const char *name;
        const char *type;
        const char *extra; // SUBTYPE or WIDTH
    };
    const Expected expected[] = {
        {"Top", "i4", ""}, {"Left", "i4", ""}, {"Right", "i4", ""}, {"Bottom", "i4", ""}, {"FontSize", "i4", ""},
        {"FontName", "string", "WIDTH=20"}, {"FontColor", "i4", ""}, {"Strings", "string", "WIDTH=255"},
        {"DrawTool", "i4", ""}, {"Image", "bin.hex", "SUBTYPE=Binary"}, {"ImageType", "string", "WIDTH=20"},
        {"M1", "bin.hex", "SUBTYPE=Text"}, {"M2", "bin.hex", "SUBTYPE=Text"}, {"NType", "i4", ""}, {"Key", "i4", ""},
        {"PAGE", "string", "WIDTH=20"}, {"p1", "string", "WIDTH=20"}, {"p2", "string", "WIDTH=20"},
        {"p3", "string", "WIDTH=20"}, {"p4", "string", "WIDTH=20"}, {"p5", "string", "WIDTH=20"},
        {"p6", "string", "WIDTH=20"}, {"p7", "string", "WIDTH=20"}, {"p8", "string", "WIDTH=20"},
        {"p9", "string", "WIDTH=20"}, {"reportPoint", "string", "WIDTH=20"},
    };
    // Only the metadata before the ROWDATA element is searched for FIELD elements. Attribute names
    // and types are ASCII, so reading it as Latin-1 is enough.
    const QString metadata = QString::fromLatin1(packet.left(packet.indexOf("<ROWDATA")));
    static const QRegularExpression fieldRe(QStringLiteral("<FIELD ([^>]*)/>"));
    static const QRegularExpression attrRe(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    QStringList written;
    // Each FIELD element becomes "name type extra", where extra is its SUBTYPE or WIDTH attribute.
    // This gives the 26 fields in written order with their packet types.
    for (const auto &m : fieldRe.globalMatch(metadata)) {
        QMap<QString, QString> attrs;
        for (const auto &a : attrRe.globalMatch(m.captured(1)))
            attrs[a.captured(1)] = a.captured(2);
        QString extra;
        if (attrs.contains(QStringLiteral("SUBTYPE")))
            extra = QStringLiteral("SUBTYPE=") + attrs.value(QStringLiteral("SUBTYPE"));
        if (attrs.contains(QStringLiteral("WIDTH")))
            extra += QStringLiteral("WIDTH=") + attrs.value(QStringLiteral("WIDTH"));
        written << attrs.value(QStringLiteral("attrname")) + u' ' + attrs.value(QStringLiteral("fieldtype")) + u' ' + extra;
    }
    QStringList wanted;
    for (const Expected &e : expected)
        wanted << QString::fromLatin1(e.name) + u' ' + QString::fromLatin1(e.type) + u' ' + QString::fromLatin1(e.extra);
    EXPECT_EQ(written, wanted);

    // Reading the packet back must give the same field list and the same values in every record. A
    // failing value is labelled with its record number and field name.
    const RecordSet back = DataPacket::read(packet);
    EXPECT_EQ(back.fields(), upload.fields());
    ASSERT_EQ(back.storedCount(), upload.storedCount());
    for (int r = 0; r < upload.storedCount(); ++r) {
        for (int f = 0; f < upload.fieldCount(); ++f)
            EXPECT_EQ(back.storedRecord(r).values[size_t(f)], upload.storedRecord(r).values[size_t(f)])
                << "record " << r << ", field " << upload.fields()[f].name.toStdString();
    }
}

TEST(CorrectionRecords, BeginsWithImagePage)
{
    struct Case {
        const char *name;
        std::vector<Values> records;
        bool image;
    };
    // Only a first record with NType 2 counts, so an empty set is false and an image record
    // further down does not count.
    const Case cases[] = {
        {"empty", {}, false},
        {"image page first", {{{"NType", "2"}}, item("PAGE1", kDt16, "")}, true},
        {"item first", {item("PAGE1", kDt16, ""), {{"NType", "2"}}}, false},
        {"page record first", {pageRecord("PAGE1", ""), {{"NType", "2"}}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CR::beginsWithImagePage(setOf(c.records)), c.image) << c.name;
}

} // namespace
