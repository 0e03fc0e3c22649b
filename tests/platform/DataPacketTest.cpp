/*
 * Tests the XML data packets that DataPacket writes from and reads into a RecordSet: a DATAPACKET
 * root holds METADATA with one FIELD per column, and ROWDATA with one ROW per record whose values
 * are attributes. Writing is checked byte for byte against packets built from the helpers below.
 * Reading is checked by round trips through write, by packets from other writers, by change logs,
 * and by malformed or cut input that must raise one MaruError giving line and column. Further
 * tests cover limits on the memory an input may claim, PacketJson::dump, and the maru tool's
 * packet verbs and full-disk behaviour.
 */
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "platform/PacketJson.h"
#include "platform/RecordSet.h"
#include "TestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Source literals are UTF-8; this turns them into QString so the Korean texts compare as
// characters.
QString u8(const char *s) { return QString::fromUtf8(s); }

// The exact prologue that write() emits, blanks included. It names no encoding, and packets under
// it carry code-page 949 bytes, as the correction and string.uni tests show.
const QByteArray kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">";

// Builds the METADATA that write() emits for FieldLists::answerSheet(): USER_ID, NType, L1 to L21,
// LText, LImage and LImageType, 26 fields in that order. Memo fields are bin.hex with subtype
// Text; the image field has subtype Binary.
QByteArray answerFields()
{
    QByteArray f = "<METADATA><FIELDS><FIELD attrname=\"USER_ID\" fieldtype=\"string\" WIDTH=\"20\"/>"
                   "<FIELD attrname=\"NType\" fieldtype=\"i2\"/>";
    for (int c = 1; c <= 21; ++c)
        f += "<FIELD attrname=\"L" + QByteArray::number(c) + "\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>";
    f += "<FIELD attrname=\"LText\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
         "<FIELD attrname=\"LImage\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
         "<FIELD attrname=\"LImageType\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS></METADATA>";
    return f;
}

// The METADATA of FieldLists::correction() in the order write() gives it. Row attributes follow
// this order whatever order the fields were set in.
const QByteArray kCorrectionFields =
    "<METADATA><FIELDS>"
    "<FIELD attrname=\"Top\" fieldtype=\"i4\"/><FIELD attrname=\"Left\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Right\" fieldtype=\"i4\"/><FIELD attrname=\"Bottom\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"FontSize\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"FontName\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"FontColor\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Strings\" fieldtype=\"string\" WIDTH=\"255\"/>"
    "<FIELD attrname=\"DrawTool\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Image\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
    "<FIELD attrname=\"ImageType\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"M1\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"M2\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"NType\" fieldtype=\"i4\"/><FIELD attrname=\"Key\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"PAGE\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"p1\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"p2\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"p3\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"p4\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"p5\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"p6\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"p7\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"p8\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"p9\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"reportPoint\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "</FIELDS></METADATA>";

// A small correction set: one mark, its page record, a summary record.
RecordSet smallCorrection()
{
    // Three records: a mark with a negative Left and a Strings text of characters that need
    // references, a page record with an empty M2, and a summary with M1 and p1 to p8. Fields left
    // unset stay null.
    RecordSet rs(FieldLists::correction());
    rs.append();
    rs.field(u"NType").setInteger(1);
    rs.field(u"Top").setInteger(10);
    rs.field(u"Left").setInteger(-5);
    rs.field(u"Bottom").setInteger(40);
    rs.field(u"Right").setInteger(300);
    rs.field(u"FontSize").setInteger(12);
    rs.field(u"FontName").setText(u8("굴림체"));
    rs.field(u"FontColor").setInteger(255);
    rs.field(u"Strings").setText(u8("똠햏∼\r\n\t\\\"&<>'"));
    rs.field(u"DrawTool").setInteger(7);
    rs.field(u"PAGE").setText(QStringLiteral("PAGE1"));
    rs.field(u"Key").setInteger(123456789);
    // An empty text is not null: it is written as reportPoint="", while null fields are left out
    // of the row.
    rs.field(u"reportPoint").setText(QString());
    rs.post();
    rs.append();
    rs.field(u"PAGE").setText(QStringLiteral("PAGE1"));
    rs.field(u"M2").setText(QString());
    rs.post();
    rs.append();
    rs.field(u"M1").setText(u8("잘 썼어요\r\n"));
    for (int i = 1; i <= 7; ++i)
        rs.field(QStringLiteral("p%1").arg(i)).setText(QString::number(i * 5));
    rs.field(u"p8").setText(QStringLiteral("FALSE"));
    rs.post();
    return rs;
}

// Every stored value of two sets is the same, null versus empty included.
void expectSameData(const RecordSet &a, const RecordSet &b)
{
    // Compares field definitions, stored record counts and each stored record's values directly,
    // so a null that reads back as empty fails.
    ASSERT_EQ(a.fields(), b.fields());
    ASSERT_EQ(a.storedCount(), b.storedCount());
    for (int r = 0; r < a.storedCount(); ++r)
        EXPECT_TRUE(std::ranges::equal(a.storedRecord(r).values, b.storedRecord(r).values)) << "record " << r;
}

// Gives the MaruError message, or "(accepted)" when the packet reads. A test can then look for
// words in the message, and an accepted packet fails every such check.
QString readError(QByteArrayView packet)
{
    try {
        DataPacket::read(packet);
    } catch (const MaruError &e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

} // namespace

TEST(DataPacketWrite, ExactBytesOfAnswerSheetsOfEachKind)
{
    // Kind 1: the grid's columns.
    RecordSet grid(FieldLists::answerSheet());
    grid.append();
    grid.field(u"USER_ID").setText(QStringLiteral("s01"));
    grid.field(u"NType").setInteger(1);
    // L1's memo is written as Base64, so its CR LF needs no reference. The 20 other grid cells
    // each hold a blank followed by CR LF.
    grid.field(u"L1").setText(u8("가\r\n"));
    for (int c = 2; c <= 21; ++c)
        grid.field(QStringLiteral("L%1").arg(c)).setText(QStringLiteral(" \r\n"));
    grid.post();
    // Attributes follow field order, and the null fields LText, LImage and LImageType are left
    // out.
    QByteArray row = "<ROW USER_ID=\"s01\" NType=\"1\" L1=\"sKENCg==\"";
    for (int c = 2; c <= 21; ++c)
        row += " L" + QByteArray::number(c) + "=\"IA0K\"";
    row += "/>";
    EXPECT_EQ(DataPacket::write(grid),
              kDeclaration + answerFields() + "<ROWDATA>" + row + "</ROWDATA></DATAPACKET>");

    // Kind 2: the page's text; an id with characters that need references.
    RecordSet text(FieldLists::answerSheet());
    // The id holds each of the five characters that have a predefined XML reference, so all five
    // references must appear in the written id.
    AnswerSheet::appendTextSheet(text, QStringLiteral("a&b<\"'>"), u8("첫째 줄\r\n둘째 줄\r\n"));
    EXPECT_EQ(DataPacket::write(text),
              kDeclaration + answerFields()
                  + "<ROWDATA><ROW USER_ID=\"a&amp;b&lt;&quot;&apos;&gt;\" NType=\"2\" "
                    "LText=\"w7nCsCDB2Q0KtdHCsCDB2Q0K\"/></ROWDATA></DATAPACKET>");

    // Kind 3: two scanned pages; no record of the set at all still writes the frame.
    RecordSet scan(FieldLists::answerSheet());
    for (int i = 0; i < 2; ++i) {
        scan.append();
        scan.field(u"NType").setInteger(3);
        scan.field(u"LImage").setBytes(QByteArray("\xff\xd8\xff\xd9", 4));
        scan.field(u"LImageType").setText(QStringLiteral("JPG"));
        scan.post();
    }
    // A scanned image is written as Base64 in its attribute, with its type as plain text.
    const QByteArray page = "<ROW NType=\"3\" LImage=\"/9j/2Q==\" LImageType=\"JPG\"/>";
    EXPECT_EQ(DataPacket::write(scan),
              kDeclaration + answerFields() + "<ROWDATA>" + page + page + "</ROWDATA></DATAPACKET>");
    // emptyDataSet drops the records but keeps the fields, so the frame is still written, with an
    // empty ROWDATA.
    scan.emptyDataSet();
    EXPECT_EQ(DataPacket::write(scan), kDeclaration + answerFields() + "<ROWDATA></ROWDATA></DATAPACKET>");
}

TEST(DataPacketWrite, ExactBytesOfACorrectionSet)
{
    // In Strings, CR, LF, tab and backslash are written as three-digit decimal references, and
    // quote, ampersand, less-than, greater-than and apostrophe as named ones. Korean characters go
    // out as raw code-page bytes. Right comes before Bottom as in the field list, although the set
    // was given Bottom first.
    const QByteArray rows =
        "<ROWDATA>"
        "<ROW Top=\"10\" Left=\"-5\" Right=\"300\" Bottom=\"40\" FontSize=\"12\" FontName=\"\xb1\xbc\xb8\xb2\xc3\xbc\" "
        "FontColor=\"255\" Strings=\"\x8c\x63\xc1\x64\xa1\xad&#013;&#010;&#009;&#092;&quot;&amp;&lt;&gt;&apos;\" "
        "DrawTool=\"7\" NType=\"1\" Key=\"123456789\" PAGE=\"PAGE1\" reportPoint=\"\"/>"
        "<ROW M2=\"\" PAGE=\"PAGE1\"/>"
        "<ROW M1=\"wN8gvei+7r/kDQo=\" p1=\"5\" p2=\"10\" p3=\"15\" p4=\"20\" p5=\"25\" p6=\"30\" p7=\"35\" p8=\"FALSE\"/>"
        "</ROWDATA></DATAPACKET>";
    EXPECT_EQ(DataPacket::write(smallCorrection()), kDeclaration + kCorrectionFields + rows);
}

TEST(DataPacketWrite, RangeAndIndexDoNotChangeWhatIsWritten)
{
    // An index field and a range change which records are visited, not what is stored, so the
    // written packet must equal the plain one.
    RecordSet rs = smallCorrection();
    const QByteArray plain = DataPacket::write(rs);
    rs.setIndexField(QStringLiteral("PAGE"));
    rs.setRange(QStringLiteral("PAGE1"));
    EXPECT_EQ(DataPacket::write(rs), plain);
}

TEST(DataPacketRead, RoundTripsKeepEveryValue)
{
    // Texts that test escaping and blanks, one record each. Then come an all-null record, one with
    // an empty Image and the i4 extremes, and one whose Image holds all 256 byte values.
    RecordSet tricky(FieldLists::correction());
    const QString texts[] = {
        u8("똠햏∼"), QStringLiteral("\r\n"), QStringLiteral("a\tb\\c"), QStringLiteral("\"quoted\" & 'single'"),
        QStringLiteral("<tag>&amp;</tag>"), QString(), QStringLiteral("  leading and trailing  "),
        QStringLiteral("\r"), QStringLiteral("\n\n"), u8("￦1,000"),
    };
    for (const QString &t : texts) {
        tricky.append();
        tricky.field(u"Strings").setText(t);
        tricky.field(u"M2").setText(t);
        // left(10) keeps each text within PAGE's width of 20.
        tricky.field(u"PAGE").setText(t.left(10));
        tricky.post();
    }
    tricky.append(); // all null
    tricky.post();
    tricky.append();
    tricky.field(u"Image").setBytes(QByteArray());
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so the text
    // -2147483648 would not be an int expression.
    tricky.field(u"Top").setInteger(-2147483647 - 1);
    tricky.field(u"Key").setInteger(2147483647);
    tricky.post();
    tricky.append();
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    tricky.field(u"Image").setBytes(allBytes);
    tricky.post();

    // The list includes an answer sheet with no records, so reading must rebuild a field list from
    // a packet with nothing in ROWDATA.
    const RecordSet sets[] = {smallCorrection(), tricky, RecordSet(FieldLists::answerSheet())};
    for (const RecordSet &original : sets) {
        const QByteArray packet = DataPacket::write(original);
        const RecordSet back = DataPacket::read(packet);
        expectSameData(original, back);
        // Writing the set read back must reproduce the packet exactly, so reading keeps everything
        // that writing depends on.
        EXPECT_EQ(DataPacket::write(back), packet);
    }

    RecordSet back = DataPacket::read(DataPacket::write(tricky));
    back.moveTo(0);
    EXPECT_EQ(back.field(u"Strings").asText(), u8("똠햏∼"));
    // Record 5 got QString(), a null text, yet its M2 reads back empty rather than null. Record 10
    // is the all-null record that follows the ten texts.
    back.moveTo(5);
    EXPECT_FALSE(back.field(u"M2").isNull()) << "an empty memo stays empty, not null";
    back.moveTo(10);
    EXPECT_TRUE(back.field(u"M2").isNull());
}

TEST(DataPacketRead, ReplacesDefinitionOnlyWhenThePacketIsGood)
{
    RecordSet target(FieldLists::correction());
    // Reading into an existing set replaces its records and leaves the cursor on record 0.
    DataPacket::read(DataPacket::write(smallCorrection()), target);
    EXPECT_EQ(target.recordCount(), 3);
    EXPECT_EQ(target.recNo(), 0);

    const QByteArray answer = DataPacket::write(RecordSet(FieldLists::answerSheet()));
    // A packet cut short throws. The target's fields and records are then checked to be untouched,
    // so reading must not change the set until the whole packet has parsed.
    EXPECT_THROW(DataPacket::read(answer.left(answer.size() - 3), target), MaruError);
    EXPECT_EQ(target.fields(), FieldLists::correction()) << "a bad packet changed the set";
    EXPECT_EQ(target.recordCount(), 3);

    // A good packet with a different field list replaces the definition too. It has no records, so
    // the set ends up empty.
    DataPacket::read(answer, target);
    EXPECT_EQ(target.fields(), FieldLists::answerSheet());
    EXPECT_TRUE(target.isEmpty());
}

TEST(DataPacketRead, PacketsOfOtherWriters)
{
    // UTF-8, line breaks and comments between elements, PARAMS, types and attributes the
    // system does not use, single quotes, character references of every form.
    const QByteArray packet =
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<!-- saved elsewhere -->\r\n"
        "<DATAPACKET Version=\"2.0\">\r\n"
        "  <METADATA>\r\n"
        "    <FIELDS>\r\n"
        "      <FIELD attrname=\"USER_ID\" fieldtype=\"string\" WIDTH=\"20\" required=\"true\"/>\r\n"
        "      <FIELD attrname=\"NType\" fieldtype=\"i2\" readonly=\"true\"/>\r\n"
        "      <FIELD attrname=\"Name\" fieldtype=\"string.uni\" WIDTH=\"40\"/>\r\n"
        "      <FIELD attrname=\"Score\" fieldtype=\"r8\"/>\r\n"
        "      <FIELD attrname=\"Done\" fieldtype=\"boolean\"/>\r\n"
        "      <FIELD attrname=\"Day\" fieldtype=\"date\"/>\r\n"
        "      <FIELD attrname=\"At\" fieldtype=\"dateTime\"/>\r\n"
        "      <FIELD attrname=\"Money\" fieldtype=\"fixed\" DECIMALS=\"4\" WIDTH=\"19\"/>\r\n"
        "      <FIELD attrname=\"Big\" fieldtype=\"i8\"/>\r\n"
        "      <FIELD attrname=\"LText\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\r\n"
        "    </FIELDS>\r\n"
        "    <PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1042\"/>\r\n"
        "  </METADATA>\r\n"
        "  <ROWDATA>\r\n"
        "    <ROW USER_ID='&#xC11C;&#50872;&lt;1&gt;' NType=\"2\" Name=\"\xeb\x98\xa0 \xf0\x9f\x98\x80\" "
        "Score=\"3.25\" Done=\"TRUE\" Day=\"20240301\" At=\"20240301T10:20:30000\" Money=\"12.5\" "
        "Big=\"9007199254740993\" LText=\"jGPBZA==\"/>\r\n"
        "  </ROWDATA>\r\n"
        "</DATAPACKET>\r\n";
    // The byte order mark, the comment, PARAMS and extra FIELD attributes such as required and
    // readonly are passed over. All ten fields are read, each keeping its type.
    RecordSet rs = DataPacket::read(packet);
    ASSERT_EQ(rs.fieldCount(), 10);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(u"USER_ID").asText(), u8("서울<1>"));
    EXPECT_EQ(rs.field(u"NType").asInteger(), 2);
    EXPECT_EQ(rs.field(u"Name").asText(), u8("똠 😀")) << "a wide text keeps characters outside the code page";
    EXPECT_EQ(rs.field(u"Score").asText(), QStringLiteral("3.25"));
    EXPECT_EQ(rs.field(u"Done").asText(), QStringLiteral("TRUE"));
    EXPECT_EQ(rs.field(u"At").asText(), QStringLiteral("20240301T10:20:30000"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this shows that i8
    // values are read as integers with no floating-point step.
    EXPECT_EQ(rs.field(u"Big").asInteger(), 9007199254740993LL);
    EXPECT_EQ(rs.field(u"LText").asText(), u8("똠햏")) << "memo bytes are not re-coded";
    // fields()[2] is Name and fields()[7] is Money. A type name this system does not write itself
    // is kept as given, along with its WIDTH.
    EXPECT_EQ(rs.fields()[2].packetType, QByteArray("string.uni"));
    EXPECT_EQ(rs.fields()[7].width, 19);

    // Written again in this system's form, the foreign types survive.
    const RecordSet again = DataPacket::read(DataPacket::write(rs));
    expectSameData(rs, again);
}

TEST(DataPacketRead, AttributesAreFoundWhateverTheirOrderAndLength)
{
    // Names that are prefixes of others, of eight bytes and longer, sharing their first eight
    // bytes; rows that give them in field order, out of order, or some left out.
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"string\"/>"
          "<FIELD attrname=\"ab\" fieldtype=\"i4\"/><FIELD attrname=\"FontSize\" fieldtype=\"i4\"/>"
          "<FIELD attrname=\"FontColorA\" fieldtype=\"string\"/><FIELD attrname=\"FontColorB\" fieldtype=\"string\"/>"
          "<FIELD attrname=\"reportPoint\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA>";
    struct Case {
        const char *what;
        QByteArray row;
        QStringList expected; // a, ab, FontSize, FontColorA, FontColorB, reportPoint
    };
    const Case cases[] = {
        {"in field order", R"(<ROW a="x" ab="1" FontSize="12" FontColorA="p" FontColorB="q" reportPoint="-2"/>)",
         {"x", "1", "12", "p", "q", "-2"}},
        {"backwards", R"(<ROW reportPoint="r" FontColorB="q" FontColorA="p" FontSize="9" ab="2" a="y"/>)",
         {"y", "2", "9", "p", "q", "r"}},
        {"the longer name first", R"(<ROW ab="3" a="z"/>)", {"z", "3", "", "", "", ""}},
        {"only the last ones", R"(<ROW FontColorB="b" reportPoint="0"/>)", {"", "", "", "", "b", "0"}},
        {"blanks around the equals sign", "<ROW FontColorA = \"s\"\tab\n=\"4\"/>", {"", "4", "", "s", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fields missing from a row are null, and asText gives them as an empty text.
        RecordSet rs = DataPacket::read(head + c.row + "</ROWDATA></DATAPACKET>");
        ASSERT_EQ(rs.recordCount(), 1);
        for (int f = 0; f < rs.fieldCount(); ++f)
            EXPECT_EQ(rs.field(f).asText(), c.expected[f]) << rs.fields()[f].name.toStdString();
    }
    // All the shapes in one packet, each row after rows of other shapes, twice over: what one
    // row's shape suggests about the next never decides what a row holds.
    QByteArray rows;
    // Ten rows, the five shapes twice over, in one packet; the checks below walk them in the same
    // order.
    for (int round = 0; round < 2; ++round)
        for (const Case &c : cases)
            rows += c.row;
    RecordSet all = DataPacket::read(head + rows + "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(all.recordCount(), 2 * int(std::size(cases)));
    all.first();
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            for (int f = 0; f < all.fieldCount(); ++f)
                EXPECT_EQ(all.field(f).asText(), c.expected[f]) << all.fields()[f].name.toStdString();
            all.next();
        }
    }

    // A field whose name holds a blank cannot be written as an attribute: such a row is
    // malformed, as for any reader of XML.
    const QByteArray blank = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"x y\" fieldtype=\"string\"/></FIELDS></METADATA>"
          "<ROWDATA><ROW x y=\"1\"/></ROWDATA></DATAPACKET>";
    // An XML attribute name cannot hold a blank, so "x y" cannot be matched, and the row is
    // refused as malformed.
    EXPECT_THROW(DataPacket::read(blank), MaruError);
}

TEST(DataPacketRead, RepeatedShortTextsReadBackPerRecord)
{
    // More distinct repeating texts than records share at once, in turns and runs; most page
    // keys with a reference in them, which records share as they read back.
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"PAGE\" fieldtype=\"string\" WIDTH=\"20\"/>"
          "<FIELD attrname=\"p\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA>";
    QByteArray packet = head;
    QStringList expected;
    // i % 9 gives nine page keys in turn. Those with k % 3 nonzero read "P&G" plus k and are
    // written with &amp;. Every eleventh row has an empty score, and the rest have i / 9. For i =
    // 10: k = 1, page "P&G1", score "1".
    for (int i = 0; i < 60; ++i) {
        const int k = i % 9;
        const QString page = (k % 3 ? QStringLiteral("P&G%1") : QStringLiteral("PAGE%1")).arg(k);
        const QString score = i % 11 == 0 ? QString() : QString::number(i / 9);
        packet += "<ROW PAGE=\"" + page.toLatin1().replace("&", "&amp;") + "\" p=\"" + score.toLatin1() + "\"/>";
        expected << page + u'|' + score;
    }
    RecordSet rs = DataPacket::read(packet + "</ROWDATA></DATAPACKET>");
    QStringList got;
    for (rs.first(); !rs.eof(); rs.next()) {
        // An empty p attribute gives an empty text, never null.
        EXPECT_FALSE(rs.field(u"p").isNull());
        got << rs.field(u"PAGE").asText() + u'|' + rs.field(u"p").asText();
    }
    EXPECT_EQ(got, expected);
}

TEST(DataPacketRead, WideTextsKeepEveryCharacter)
{
    // Wide texts of other writers: "string.uni" attributes (characters as code-page bytes,
    // UTF-8 or references) and "WideText" memos (Base64 of UTF-16LE). Reading, the dump and
    // writing keep every character, the ones code page 949 has no code for included.
    // U+FEFF too: in the middle of a text it is a character like any other, not a byte order mark.
    const QString text = u8("Ünïcödé 똠 😀 — ẞ \xef\xbb\xbf<&>\"");
    auto escaped = [](QByteArray v) {
        return v.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
    };
    QByteArray references; // every character beyond ASCII as a reference
    // toUcs4 gives whole code points, so the emoji becomes one reference to its code point rather
    // than two to its surrogates.
    for (char32_t c : text.toUcs4())
        references += c < 0x80 ? escaped(QByteArray(1, char(c))) : "&#" + QByteArray::number(uint(c)) + ";";
    // Mixes decimal and hex references with the raw code-page bytes of one Korean character, all
    // in one string.uni value.
    const QByteArray mixed = "&#220;n&#xEF;c&#246;d&#233; " + Cp949::encode(u8("똠")) + " &#x1F600; &#8212; &#7838; &#xFEFF;"
        + escaped("<&>\"");
    QByteArray utf16;
    // UTF-16LE by code units: low byte first, with the emoji as its two surrogates.
    for (QChar c : text)
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    // Declares UTF-8, so the raw bytes of a value are read as UTF-8 rather than as code-page
    // bytes.
    const QByteArray utf8Declaration =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">";

    const struct {
        const char *what;
        QByteArray declaration;
        QByteArray fieldType;
        QByteArray value;
    } cases[] = {
        {"string.uni, references", kDeclaration, "fieldtype=\"string.uni\" WIDTH=\"40\"", references},
        {"string.uni, code-page bytes and references", kDeclaration, "fieldtype=\"string.uni\" WIDTH=\"40\"", mixed},
        {"string.uni, UTF-8", utf8Declaration, "fieldtype=\"string.uni\" WIDTH=\"40\"", escaped(text.toUtf8())},
        {"WideText memo", kDeclaration, "fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"", Base64::encode(utf16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray packet = c.declaration + "<METADATA><FIELDS><FIELD attrname=\"Name\" " + c.fieldType
            + "/></FIELDS></METADATA><ROWDATA><ROW Name=\"" + c.value + "\"/></ROWDATA></DATAPACKET>";
        RecordSet rs;
        ASSERT_NO_THROW(rs = DataPacket::read(packet));
        EXPECT_EQ(rs.field(u"Name").asText(), text);

        QByteArray json = PacketJson::dump(rs);
        // The dump escapes quotes as \"; they are unescaped so that the text, which ends in a
        // quote, can be searched for as it is. Name is the only field, so its value is followed by
        // }.
        json.replace("\\\"", "\"");
        EXPECT_TRUE(json.contains("\"Name\": \"" + text.toUtf8() + "\"}")) << json.toStdString();

        const QByteArray written = DataPacket::write(rs);
        const RecordSet back = DataPacket::read(written);
        EXPECT_EQ(back.field(u"Name").asText(), text) << written.toStdString();
        // The field's type survives writing, so characters that code page 949 lacks are still kept
        // when the set is written again.
        EXPECT_EQ(back.fields(), rs.fields());
        EXPECT_EQ(DataPacket::write(back), written);
    }
}

TEST(DataPacketRead, LiteralBreaksInAttributesAreSpaces)
{
    const QByteArray packet = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"PAGE\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS></METADATA>"
          "<ROWDATA><ROW PAGE=\"a\r\nb\tc\nd\"/></ROWDATA></DATAPACKET>";
    RecordSet rs = DataPacket::read(packet);
    // Each literal CR LF, tab or LF in an attribute value becomes one blank, as XML
    // attribute-value normalization gives, with CR LF first becoming one line end.
    EXPECT_EQ(rs.field(u"PAGE").asText(), QStringLiteral("a b c d"));
}

TEST(DataPacketRead, TextsOfEveryLengthWithAReferenceOrBreakAnywhere)
{
    // Thousands of rows of one field list, so that most are read the usual way: texts of
    // every length up to 40 (ends on both sides of each eight-byte word), each with a
    // reference or a literal break at every place (or none), in double or single quotes,
    // between a number and a plain text.
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"T\" fieldtype=\"string\"/><FIELD attrname=\"N\" "
          "fieldtype=\"i4\"/>"
          "<FIELD attrname=\"U\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA>";
    struct Mark {
        const char *raw; // nullptr: a plain letter
        char meaning;
    };
    const Mark marks[] = {{nullptr, 'y'},   {"&amp;", '&'},  {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'},
                          {"&#039;", '\''}, {"&#x41;", 'A'}, {"\t", ' '},   {"\n", ' '},   {"\r\n", ' '}};
    QByteArray rows;
    QList<QByteArray> expected;
    // 10 marks at every place of every length: 10 rows for length 0, plus 10 × (1 + 2 + … + 40) =
    // 8,200 more, which makes 8,210 rows.
    for (int length = 0; length <= 40; ++length) {
        for (int place = 0; place < std::max(length, 1); ++place) {
            for (const Mark &m : marks) {
                QByteArray raw, text;
                if (length > 0) {
                    // The value is place copies of x, then the mark as written, then z up to the
                    // full length. text is the same with the mark's meaning, one byte, so its size
                    // always equals length.
                    raw = QByteArray(place, 'x') + (m.raw ? QByteArray(m.raw) : QByteArray(1, m.meaning))
                        + QByteArray(length - 1 - place, 'z');
                    text = QByteArray(place, 'x') + m.meaning + QByteArray(length - 1 - place, 'z');
                }
                // Every third row quotes T with apostrophes, so both kinds of quote meet many
                // lengths and places.
                const char quote = expected.size() % 3 == 2 ? '\'' : '"';
                // N carries the row's number and U its length, so a value that spills into a
                // neighbour, or a lost row, shows at once.
                rows += "<ROW T=" + QByteArray(1, quote) + raw + quote + " N=\""
                    + QByteArray::number(expected.size()) + "\" U=\"u" + QByteArray::number(length) + "\"/>";
                expected.append(text);
            }
        }
    }
    RecordSet rs = DataPacket::read(head + rows + "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(rs.recordCount(), expected.size());
    int i = 0;
    for (rs.first(); !rs.eof(); rs.next(), ++i) {
        // asBytes compares the raw bytes; every value here is ASCII.
        ASSERT_EQ(rs.field(u"T").asBytes(), expected[i]) << "row " << i;
        ASSERT_EQ(rs.field(u"N").asInteger(), i);
        ASSERT_EQ(rs.field(u"U").asText(), QStringLiteral("u%1").arg(expected[i].size()));
    }
}

TEST(DataPacketRead, MarkupRightAfterARowIsSkipped)
{
    // Comments, processing instructions and CDATA sections with nothing between them and the
    // rows around them, and an element of no meaning among the rows.
    const QByteArray packet = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA>"
          "<ROW N=\"1\"/><!-- a <ROW N=\"9\"/> --><ROW N=\"2\"/><?pi <ROW N=\"9\"/>?><ROW N=\"3\"/>"
          "<![CDATA[<ROW N=\"9\"/>]]><ROW N=\"4\"/><EXTRA N=\"9\"><ROW N=\"9\"/></EXTRA><ROW N=\"5\"/>"
          "</ROWDATA></DATAPACKET>";
    // The comment, the processing instruction, the CDATA section and the EXTRA element all hold
    // text shaped like rows. Only the five real rows, N 1 to 5, must come out.
    RecordSet rs = DataPacket::read(packet);
    QList<qint64> read;
    for (rs.first(); !rs.eof(); rs.next())
        read << rs.field(u"N").asInteger();
    EXPECT_EQ(read, QList<qint64>({1, 2, 3, 4, 5}));
}

TEST(DataPacketRead, ChangeLogYieldsTheCurrentRecords)
{
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"PAGE\" fieldtype=\"string\" WIDTH=\"20\"/>"
          "<FIELD attrname=\"Key\" fieldtype=\"i4\"/></FIELDS>";
    struct Case {
        const char *name;
        QByteArray params;
        QByteArray rows;
        QStringList expected; // PAGE:Key of the records, in order
    };
    // In these logs each logged row takes three numbers: its position, the position of the row it
    // changes (0 for none), and its state. With "3 1 8", row 3 holds Key 9 and changes row 1,
    // which keeps PAGE A, so the result is A:9.
    const Case cases[] = {
        {"inserted rows are plain records", "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/>",
         "<ROW RowState=\"4\" PAGE=\"A\" Key=\"1\"/><ROW RowState=\"4\" PAGE=\"B\" Key=\"2\"/>", {"A:1", "B:2"}},
        {"a modified record keeps its place and its unchanged values", "<PARAMS CHANGE_LOG=\"3 1 8\"/>",
         "<ROW RowState=\"1\" PAGE=\"A\" Key=\"1\"/><ROW PAGE=\"B\" Key=\"2\"/><ROW RowState=\"8\" Key=\"9\"/>",
         {"A:9", "B:2"}},
        {"a record modified twice", "<PARAMS CHANGE_LOG=\"2 1 8 3 2 8\"/>",
         "<ROW RowState=\"1\" PAGE=\"A\" Key=\"1\"/><ROW RowState=\"8\" PAGE=\"X\"/><ROW RowState=\"8\" Key=\"5\"/>",
         {"X:5"}},
        {"deleted rows and deleted originals go", "<PARAMS CHANGE_LOG=\"2 0 2 4 3 2\"/>",
         "<ROW PAGE=\"A\" Key=\"1\"/><ROW RowState=\"2\" PAGE=\"B\" Key=\"2\"/>"
         "<ROW RowState=\"1\" PAGE=\"C\" Key=\"3\"/><ROW RowState=\"2\"/>",
         {"A:1"}},
        {"states without a log", "",
         "<ROW RowState=\"1\" PAGE=\"A\" Key=\"1\"/><ROW RowState=\"8\" Key=\"7\"/><ROW RowState=\"3\" PAGE=\"D\"/>"
         "<ROW RowState=\"4\" PAGE=\"N\" Key=\"4\"/>",
         {"A:7", "N:4"}},
        {"other params and no states", "<PARAMS LCID=\"1042\" CHANGE_LOG=\"\"/>",
         "<ROW PAGE=\"A\" Key=\"1\"/>", {"A:1"}},
    };
    for (const Case &c : cases) {
        const QByteArray packet = head + c.params + "</METADATA><ROWDATA>" + c.rows + "</ROWDATA></DATAPACKET>";
        RecordSet rs;
        // A throw is recorded as this case's failure, and the loop goes on to the other cases.
        try {
            rs = DataPacket::read(packet);
        } catch (const MaruError &e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        QStringList got;
        for (rs.first(); !rs.eof(); rs.next())
            got << rs.field(u"PAGE").asText() + u':' + rs.field(u"Key").asText();
        EXPECT_EQ(got, c.expected) << c.name;
        // The records read count as unchanged, whatever the log said about them.
        EXPECT_EQ(rs.changeCount(), 0) << c.name;
    }
}

TEST(DataPacketRead, MalformedPacketsGiveOneClearError)
{
    const QByteArray fields = "<METADATA><FIELDS><FIELD attrname=\"NType\" fieldtype=\"i2\"/>"
                              "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS>";
    auto packet = [&](const QByteArray &params, const QByteArray &rows) {
        return kDeclaration + fields + params + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
    };
    struct Case {
        QByteArray input;
        const char *expected; // part of the message
    };
    // Each case breaks one rule: empty input, text or a root that is not a packet, cuts, sections
    // missing or out of order, a nested field, a missing or repeated field name (A and a clash), a
    // bad width, values that do not fit their type, a raw '<', unknown or invalid references, an
    // unquoted value, an unclosed ROW, change logs that do not fit the rows, trailing markup, a
    // DOCTYPE, an ISO-8859-1 declaration and a UTF-16 byte order mark.
    const Case cases[] = {
        {"", "비어"},
        {"just some words", "XML"},
        {"<?xml version=\"1.0\"?><html><body/></html>", "html"},
        {kDeclaration.left(kDeclaration.size() - 1), "끝"},
        {kDeclaration + "<METADATA><FIELDS>", "끝나지"},
        {kDeclaration + "</DATAPACKET>", "METADATA"},
        {kDeclaration + "<ROWDATA/><METADATA/></DATAPACKET>", "ROWDATA"},
        {kDeclaration + "<METADATA><FIELDS><FIELD attrname=\"Kids\" fieldtype=\"nested\"/></FIELDS></METADATA>"
                        "</DATAPACKET>", "nested"},
        {kDeclaration + "<METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>", "attrname"},
        {kDeclaration + "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" "
                        "fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>", "두 번"},
        {kDeclaration + "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"x\"/></FIELDS>"
                        "</METADATA></DATAPACKET>", "WIDTH"},
        {packet("", "<ROW NType=\"abc\"/>"), "'NType'의 값 'abc'이(가) 정수가 아닙니다"},
        {packet("", "<ROW NType=\"70000\"/>"), "범위"},
        {packet("", "<ROW M=\"!!!notbase64\"/>"), "Base64"},
        {packet("", "<ROW NType=\"1\" NType=\"2\"/>"), "두 번"},
        {packet("", "<ROW M=\"a<b\"/>"), "'<'"},
        {packet("", "<ROW M=\"&nbsp;\"/>"), "nbsp"},
        {packet("", "<ROW M=\"&#0;\"/>"), "XML 문자"},
        {packet("", "<ROW M=\"&amp\"/>"), "';'"},
        {packet("", "<ROW NType=1/>"), "따옴표"},
        {packet("", "<ROW NType=\"1\"></ROWDATA>"), "ROW"},
        {packet("<PARAMS CHANGE_LOG=\"1 0\"/>", "<ROW/>"), "CHANGE_LOG"},
        {packet("<PARAMS CHANGE_LOG=\"5 0 4\"/>", "<ROW/>"), "CHANGE_LOG"},
        {packet("<PARAMS CHANGE_LOG=\"1 2 8 2 1 8\"/>", "<ROW/><ROW/>"), "CHANGE_LOG"},
        {packet("", "") + "<extra/>", "뒤에"},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]><DATAPACKET/>", "DOCTYPE"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DATAPACKET/>", "ISO-8859-1"},
        {QByteArray("\xff\xfe<\0D\0", 6), "UTF-16"},
    };
    for (const Case &c : cases) {
        const QString message = readError(c.input);
        EXPECT_TRUE(message.contains(u8(c.expected))) << c.input.right(90).toStdString() << "\n  -> " << message.toStdString();
        // Every message must also say where the fault is, marked by 행.
        EXPECT_TRUE(message.contains(QStringLiteral("행"))) << "no place in: " << message.toStdString();
    }
    // The place is the line and column of the fault.
    const QString where = readError(kDeclaration + "\n\n" + fields + "</METADATA><ROWDATA>\n  <ROW NType=\"x\"/>");
    EXPECT_TRUE(where.contains(QStringLiteral("(4행 15열)"))) << where.toStdString();
}

TEST(DataPacketRead, EveryCutOfAGoodPacketIsRefused)
{
    // A download broken off anywhere must be an error, never a crash or a silently short set.
    RecordSet rs = smallCorrection();
    const QByteArray packet = DataPacket::write(rs);
    // Covers every length from 0 to one byte short of the whole packet. Each cut lacks at least
    // the closing tag, so none may read.
    for (qsizetype n = 0; n < packet.size(); ++n)
        EXPECT_THROW(DataPacket::read(QByteArrayView(packet.constData(), n)), MaruError) << "cut at " << n;
}

TEST(PacketJson, FieldsAndValuesInOrderWithNullsAndBase64)
{
    RecordSet rs(FieldLists::answerSheet());
    rs.append();
    rs.field(u"USER_ID").setText(u8("학생\"1\""));
    rs.field(u"NType").setInteger(3);
    rs.field(u"LText").setText(u8("똠\r\n\t"));
    rs.field(u"LImage").setBytes(QByteArray("\xff\xd8\xff\xd9", 4));
    rs.post();
    const QByteArray json = PacketJson::dump(rs);
    // Fields come first, in order, each with name and fieldtype. USER_ID has a width, NType none.
    // The records follow, holding values by field name in field order.
    EXPECT_TRUE(json.startsWith("{\n  \"fields\": [\n    {\"name\": \"USER_ID\", \"fieldtype\": \"string\", \"width\": 20},\n"
                                "    {\"name\": \"NType\", \"fieldtype\": \"i2\"},\n"))
        << json.left(200).toStdString();
    // Quotes inside a text are escaped as \", and null values are written as null.
    const QByteArray record = QString(u8("    {\"USER_ID\": \"학생\\\"1\\\"\", \"NType\": 3, \"L1\": null")).toUtf8();
    EXPECT_TRUE(json.contains(record)) << json.toStdString();
    // The memo text keeps CR, LF and tab as JSON escapes; binary values are Base64.
    EXPECT_TRUE(json.contains(QString(u8("\"LText\": \"똠\\r\\n\\t\", \"LImage\": \"/9j/2Q==\", \"LImageType\": null}"))
                                  .toUtf8()))
        << json.toStdString();
}

TEST(MaruPacketVerb, DumpRoundTripAndErrors)
{
    // The tool is run as a separate process, and the test is skipped when it was not built.
    const QString maru = QStringLiteral(MARU_BIN_DIR "/maru");
    if (!QFileInfo::exists(maru))
        GTEST_SKIP() << "maru is not built";
    const QString foreign = QStringLiteral(MARU_TEST_DATA_DIR "/foreign_changelog.xml");
    // Runs the tool with args, waits up to 30 seconds, optionally keeps standard output and error,
    // and returns the exit code.
    auto run = [&](const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr) {
        QProcess p;
        p.start(maru, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out, err;
    ASSERT_EQ(run({"packet", "dump", foreign}, &out), 0);
    // The dump of the foreign packet shows its records already resolved from the change log.
    EXPECT_TRUE(out.contains(QString(u8("{\"PAGE\": \"PAGE1\", \"M2\": \"똠햏\\r\\n\"")).toUtf8())) << out.toStdString();

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.xml"));
    ASSERT_EQ(run({"packet", "roundtrip", foreign, copy}), 0);
    const QByteArray written = testsupport::readFile(copy);
    // roundtrip must write the same bytes as write(read()) of the input. The output has no
    // RowState, since the change log was resolved on reading.
    EXPECT_EQ(written, DataPacket::write(DataPacket::read(testsupport::readFile(foreign))));
    EXPECT_FALSE(written.contains("RowState"));

    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    // The first half of a good packet, which cannot be read.
    testsupport::writeFile(broken, written.left(written.size() / 2));
    // A packet that cannot be read is a failure (1), a wrong command line a usage error (2).
    EXPECT_EQ(run({"packet", "dump", broken}, &out, &err), 1);
    // On failure nothing goes to standard output, and the error message names the file.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(QString::fromLocal8Bit(err).contains(QStringLiteral("broken.xml"))) << err.toStdString();
    EXPECT_EQ(run({"packet", "roundtrip", broken, dir.filePath(QStringLiteral("never.xml"))}), 1);
    // A failed roundtrip leaves no output file at all.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("never.xml"))));
    // A verb given without its file is a usage error, exit code 2.
    EXPECT_EQ(run({"packet", "dump"}), 2);
}

// Every file the tool writes replaces an older one only when it is on disk whole: on a full
// file system each verb fails with the reason and leaves the old file as it was.
TEST(MaruOutputs, AFullDiskKeepsTheOldFiles)
{
    const QString maru = QStringLiteral(MARU_BIN_DIR "/maru");
    if (!QFileInfo::exists(maru))
        GTEST_SKIP() << "maru is not built";
    QTemporaryDir dir;
    // A file system of 256 KiB. When it cannot be mounted, the test is skipped with the reason.
    testsupport::SmallDisk disk(dir.filePath(QStringLiteral("disk")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    const QString answer = QStringLiteral(MARU_TEST_DATA_DIR "/../../manuscript/render/data/grid3.xml");
    const QString packet = QStringLiteral(MARU_TEST_DATA_DIR "/foreign_changelog.xml");
    struct Case {
        const char *out;
        QStringList args; // before the output's path
    };
    const Case cases[] = {
        {"copy.xml", {"packet", "roundtrip", packet}},
        {"page.png", {"render", answer, "--page", "1", "--out"}},
        {"answer.pdf", {"print", answer, "--out"}},
        {"marks.png", {"marks", "--out"}},
    };
    auto outPath = [&](const Case &c) { return dir.filePath(QStringLiteral("disk/") + QString::fromLatin1(c.out)); };
    // The old files are written before the disk is filled, so each one exists while there is still
    // room. Each holds "the old " plus its own name, so a mix-up would show.
    for (const Case &c : cases)
        testsupport::writeFile(outPath(c), QByteArray("the old ") + c.out);
    disk.fill();

    for (const Case &c : cases) {
        QProcess p;
        p.start(maru, c.args + QStringList{outPath(c)});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.out;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Each verb must exit with 1, report the lack of space, and leave the old file unchanged
        // byte for byte.
        EXPECT_EQ(p.exitCode(), 1) << c.out << ": " << err.toStdString(); // a failure, not a wrong command line
        EXPECT_TRUE(err.contains(QStringLiteral("저장 공간이 부족합니다"))) << c.out << ": " << err.toStdString();
        EXPECT_EQ(testsupport::readFile(outPath(c)), QByteArray("the old ") + c.out);
    }
}

TEST(DataPacketRead, Base64ValuesMeanWhatTheBase64ModuleSaysTheyMean)
{
    // The reader decodes canonical Base64 itself; everything else is left to Base64::decode.
    const QByteArray values[] = {
        "", "QQ==", "QUI=", "QUJD", "QUJDRA==", "/9j/2Q==", "QR==", "QUJ=", "QQ", "QUJ", "Q", "QQ=", "====",
        "QQ==QQ==", "QU JD", "QUJD&#013;&#010;RA==", "QU\tJD", "QU=D", "QUJD!", "Q@==", "////", "++++",
    };
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/></FIELDS></METADATA>"
          "<ROWDATA><ROW B=\"";
    for (const QByteArray &v : values) {
        // What the value means once its character references are resolved.
        QByteArray text = v;
        // The reader resolves references before decoding, so the expected value is Base64::decode
        // of the text with CR and LF in place of their references. Reader and module must then
        // agree on every value, whether accepting or refusing it.
        text.replace("&#013;", "\r").replace("&#010;", "\n");
        const std::optional<QByteArray> expected = Base64::decode(text);
        const QByteArray packet = head + v + "\"/></ROWDATA></DATAPACKET>";
        if (expected) {
            RecordSet rs;
            ASSERT_NO_THROW(rs = DataPacket::read(packet)) << v.toStdString();
            EXPECT_EQ(rs.field(u"B").asBytes(), *expected) << v.toStdString();
        } else {
            EXPECT_TRUE(readError(packet).contains(QStringLiteral("Base64"))) << v.toStdString();
        }
    }
}

TEST(DataPacketRead, RecordsArePaidForByTheInput)
{
    // Every record takes a cell for each field, null or not: a packet of many short records
    // is refused before its cells outgrow a small multiple of its size, while the system's
    // own sets, however many records they have, are read.
    auto packetOf = [](const QByteArray &fields, const QByteArray &row, int rows) {
        // Repeats one ROW element rows times inside a full packet over the given field list.
        return kDeclaration + fields + "<ROWDATA>" + row.repeated(rows) + "</ROWDATA></DATAPACKET>";
    };
    RecordSet marks(FieldLists::correction());
    // 20,000 marks, each with six integers and a page key, written by write(): the system's own
    // large set.
    for (int i = 0; i < 20000; ++i) {
        marks.append();
        marks.field(u"PAGE").setText(QStringLiteral("PAGE%1").arg(i / 100 + 1));
        for (const char16_t *f : {u"Top", u"Left", u"Right", u"Bottom", u"DrawTool", u"Key"})
            marks.field(QStringView(f)).setInteger(100 + i % 700);
        marks.field(u"NType").setInteger(1);
        marks.post();
    }
    // 3,000 "<ROW/>" rows over 26 answer fields are about 18 KB of rows but 78,000 cells, and must
    // be refused. Short page records and the system's own large set must read.
    const struct {
        const char *what;
        QByteArray packet;
        bool read;
    } cases[] = {
        {"3000 empty answer records", packetOf(answerFields(), "<ROW/>", 3000), false},
        {"answer records of one empty value", packetOf(answerFields(), "<ROW L1=\"\"/>", 5000), false},
        {"empty records of one field", packetOf("<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>",
                                               "<ROW/>", 200000), false},
        {"2000 short page records", packetOf(kCorrectionFields, "<ROW PAGE=\"PAGE1\" NType=\"2\"/>", 2000), true},
        {"a correction of 20000 marks", DataPacket::write(marks), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.read) {
            EXPECT_NO_THROW(DataPacket::read(c.packet));
        } else {
            EXPECT_TRUE(readError(c.packet).contains(QStringLiteral("지나치게"))) << readError(c.packet).toStdString();
        }
    }
}

TEST(DataPacketRead, HostileShapesStayBounded)
{
    // Many fields and many empty rows: refused before the cells outgrow the input.
    QByteArray wide = kDeclaration + "<METADATA><FIELDS>";
    for (int i = 0; i < 1000; ++i)
        wide += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    wide += "</FIELDS></METADATA><ROWDATA>" + QByteArray("<ROW/>").repeated(20000) + "</ROWDATA></DATAPACKET>";
    // 1,000 fields over 20,000 empty rows ask for 20 million cells from about 120 KB of rows.
    EXPECT_TRUE(readError(wide).contains(QStringLiteral("지나치게"))) << readError(wide).toStdString();

    QByteArray tooWide = kDeclaration + "<METADATA><FIELDS>";
    for (int i = 0; i < 1100; ++i)
        tooWide += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    tooWide += "</FIELDS></METADATA></DATAPACKET>";
    // A field list of 1,100 fields is refused with a message naming 1024.
    EXPECT_TRUE(readError(tooWide).contains(QStringLiteral("1024"))) << readError(tooWide).toStdString();

    // Deeply nested unknown elements are skipped without recursion.
    const int depth = 200000;
    // 200,000 unknown elements nested inside X, each one closed again.
    const QByteArray deep = kDeclaration + "<METADATA><FIELDS/></METADATA><X>" + QByteArray("<a>").repeated(depth)
        + QByteArray("</a>").repeated(depth) + "</X></DATAPACKET>";
    RecordSet rs;
    ASSERT_NO_THROW(rs = DataPacket::read(deep));
    EXPECT_EQ(rs.fieldCount(), 0);
    // Cutting 40 bytes leaves some a elements and the root unclosed, so the packet must be
    // refused.
    EXPECT_THROW(DataPacket::read(deep.left(deep.size() - 40)), MaruError);
}

// Texts that stand in a packet as they are refer to the packet's bytes instead of being
// copied. Whatever the bytes were handed over as, and whatever is done with the set or its
// values afterwards, a value must not change when the bytes it was read from are overwritten
// by their owner, nor when the set it came from is gone.
TEST(DataPacketRead, TextsKeepTheirValueWhateverBecomesOfThePacket)
{
    const QByteArray packet = DataPacket::write(smallCorrection());
    const QString font = u8("굴림체"), page = QStringLiteral("PAGE1");

    struct Case {
        const char *what;
        // Reads the packet from `bytes` (a buffer the case owns and will overwrite) and
        // returns what the caller is left with: the texts of the first record's FontName
        // and PAGE fields, taken at the end.
        std::function<QStringList(QByteArray &bytes)> run;
    };
    auto texts = [](const RecordSet &rs) {
        return QStringList{rs.field(u"FontName").asText(), rs.field(u"PAGE").asText()};
    };
    // Overwrites every byte of the buffer with '#', so any text still pointing into it would
    // change.
    auto spoil = [](QByteArray &bytes) { std::fill(bytes.begin(), bytes.end(), '#'); };
    const Case cases[] = {
        {"read from the caller's array, which the caller then overwrites",
         [&](QByteArray &bytes) {
             RecordSet rs = DataPacket::read(bytes);
             spoil(bytes);
             return texts(rs);
         }},
        {"read through a view of a buffer that is then overwritten",
         [&](QByteArray &bytes) {
             RecordSet rs = DataPacket::read(QByteArrayView(bytes));
             spoil(bytes);
             return texts(rs);
         }},
        {"read from raw data over a buffer that is then overwritten",
         [&](QByteArray &bytes) {
             // fromRawData wraps the buffer without copying, so the array being read does not own
             // its bytes.
             RecordSet rs = DataPacket::read(QByteArray::fromRawData(bytes.constData(), bytes.size()));
             spoil(bytes);
             return texts(rs);
         }},
        {"read into an existing set",
         [&](QByteArray &bytes) {
             RecordSet rs(FieldLists::answerSheet());
             DataPacket::read(bytes, rs);
             spoil(bytes);
             return texts(rs);
         }},
        {"values taken with asBytes, the set gone",
         [&](QByteArray &bytes) {
             QByteArray fontBytes, pageBytes;
             {
                 const RecordSet rs = DataPacket::read(bytes);
                 fontBytes = rs.field(u"FontName").asBytes();
                 pageBytes = rs.field(u"PAGE").asBytes();
             }
             spoil(bytes);
             // FontName holds code-page bytes and is decoded with Cp949; PAGE is ASCII.
             return QStringList{Cp949::decode(fontBytes), QString::fromLatin1(pageBytes)};
         }},
        {"a copy made with copyFrom, the set read gone",
         [&](QByteArray &bytes) {
             RecordSet copy(FieldLists::correction());
             {
                 const RecordSet rs = DataPacket::read(bytes);
                 copy.copyFrom(rs);
             }
             spoil(bytes);
             return texts(copy);
         }},
        {"a copy of the set, the set read gone",
         [&](QByteArray &bytes) {
             std::optional<RecordSet> copy;
             {
                 const RecordSet rs = DataPacket::read(bytes);
                 copy.emplace(rs);
             }
             spoil(bytes);
             // The copy is moved to its first record before its texts are read.
             copy->first();
             return texts(*copy);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so spoiling it cannot touch packet or the next case.
        QByteArray bytes(packet.constData(), packet.size()); // owned by this case alone
        EXPECT_EQ(c.run(bytes), (QStringList{font, page}));
    }
}

TEST(DataPacketRead, IntegersOfEveryLengthAndSign)
{
    // An i2 field (-32768 to 32767) and an i4 field; the usual short values are read on a
    // fast path, everything else as RecordSet::parseInteger reads a text.
    const QByteArray head = kDeclaration
        + "<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"i2\"/><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
          "</FIELDS></METADATA><ROWDATA><ROW ";
    struct Case {
        const char *attribute;
        std::optional<qint64> expected; // nothing: the packet is refused
    };
    // Values from one to eleven digits around the i4 limits. Leading zeros, a plus sign, blanks
    // around the number and character references are accepted. Letters, a second sign, inner
    // blanks, hex and a full-width digit are refused.
    const Case cases[] = {
        {"I=\"0\"", 0},
        {"I=\"7\"", 7},
        {"I=\"-7\"", -7},
        {"I=\"12\"", 12},
        {"I=\"123\"", 123},
        {"I=\"1234\"", 1234},
        {"I=\"12345\"", 12345},
        {"I=\"123456\"", 123456},
        {"I=\"1234567\"", 1234567},
        {"I=\"12345678\"", 12345678},
        {"I=\"-12345678\"", -12345678},
        {"I=\"99999999\"", 99999999},
        {"I=\"123456789\"", 123456789},
        {"I=\"2147483647\"", 2147483647},
        {"I=\"-2147483648\"", -2147483648LL},
        {"I=\"2147483648\"", std::nullopt},
        {"I=\"-2147483649\"", std::nullopt},
        {"I=\"9999999999\"", std::nullopt},
        {"I=\"-999999999\"", -999999999},
        {"I=\"1000000000\"", 1000000000},
        {"I=\"0000000001\"", 1},
        {"I=\"100000009\"", 100000009},
        {"I=\"12345678a\"", std::nullopt},
        {"I=\"1a3456789\"", std::nullopt},
        {"I=\"1234a67890\"", std::nullopt},
        {"I=\"12345678901\"", std::nullopt},
        {"I=\"00000042\"", 42},
        {"I=\"+5\"", 5},
        {"I=\" 8 \"", 8},
        {"I=\"&#049;&#050;\"", 12},
        {"S=\"32767\"", 32767},
        {"S=\"-32768\"", -32768},
        {"S=\"32768\"", std::nullopt},
        {"S=\"-32769\"", std::nullopt},
        {"I=\"-\"", std::nullopt},
        {"I=\"--1\"", std::nullopt},
        {"I=\"1-\"", std::nullopt},
        {"I=\"12a\"", std::nullopt},
        {"I=\"1/2\"", std::nullopt},
        {"I=\"1:2\"", std::nullopt},
        {"I=\"1 2\"", std::nullopt},
        {"I=\"0x10\"", std::nullopt},
        {"I=\"\xef\xbc\x91\"", std::nullopt}, // a full-width digit one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute);
        const QByteArray packet = head + c.attribute + "/></ROWDATA></DATAPACKET>";
        if (!c.expected) {
            EXPECT_THROW(DataPacket::read(packet), MaruError);
            continue;
        }
        const RecordSet rs = DataPacket::read(packet);
        // The attribute's first letter tells which field was given; the other field is left null.
        const int f = c.attribute[0] == 'S' ? 0 : 1;
        EXPECT_EQ(rs.field(f).asInteger(), *c.expected);
        EXPECT_TRUE(rs.field(1 - f).isNull());
    }
}

// Found by fuzzing: a packet whose field list is empty still has its rows, as records without
// values, read plainly or through a change log, and written and read back.
TEST(DataPacketRead, RowsOfAPacketWithoutFieldsAreKept)
{
    const QByteArray empty = kDeclaration + "<METADATA><FIELDS/>";
    struct Case {
        const char *what;
        QByteArray packet;
        int records;
    };
    // The row with x="1" names no field and still counts as a record. In the log "1 0 4 2 1 8",
    // row 2 changes row 1, which leaves one record.
    const Case cases[] = {
        {"plain rows", empty + "</METADATA><ROWDATA><ROW/><ROW x=\"1\"/><ROW/></ROWDATA></DATAPACKET>", 3},
        {"a change log", empty + "<PARAMS CHANGE_LOG=\"1 0 4 2 1 8\"/></METADATA><ROWDATA><ROW RowState=\"4\"/>"
                                 "<ROW RowState=\"8\"/></ROWDATA></DATAPACKET>", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RecordSet rs = DataPacket::read(c.packet);
        EXPECT_EQ(rs.fieldCount(), 0);
        EXPECT_EQ(rs.storedCount(), c.records);
        EXPECT_EQ(DataPacket::read(DataPacket::write(rs)).storedCount(), c.records);
    }
}

// Reads packet with the address space limited to the program's present size plus extraMb:
// 0 when it is refused as too many records for its size, 1 when memory ran out, 2 when it
// reads, 3 when the limit cannot be set, 4 on another error. For a child process only.
int readUnderAddressLimit(const QByteArray &packet, int extraMb)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 3;
    // The first number in statm is the program's total size in pages; a missing number reads as 0.
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    // Pages times page size, plus extraMb shifted left by 20 to turn megabytes into bytes.
    const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE)) + (rlim_t(extraMb) << 20);
    // The soft and hard limits are the same, so the child cannot raise its soft limit again.
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0)
        return 3;
    try {
        DataPacket::read(packet);
    } catch (const MaruError &e) {
        // Only the reader's own refusal for too many records counts as 0; any other MaruError
        // gives 4.
        return e.message().contains(QStringLiteral("지나치게")) ? 0 : 4;
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 2;
}

// What reading may take is bounded by the input, whatever the field list: under an address
// space limit of the program's size plus 256 MB, a 4 MB packet of empty rows over 1,024 fields
// is refused with the reader's own error, not by running out of memory (room reserved for
// every row the input could hold over every field would be about 1 GB).
TEST(DataPacketRead, WhatReadingTakesIsBoundedByTheInput)
{
    QByteArray wide = kDeclaration + "<METADATA><FIELDS>";
    for (int i = 0; i < 1024; ++i)
        wide += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    wide += "</FIELDS></METADATA><ROWDATA>";
    // (4 << 20) / 6 = 699,050 empty rows of 6 bytes each, about 4 MB.
    wide += QByteArray("<ROW/>").repeated((4 << 20) / 6) + "</ROWDATA></DATAPACKET>";
    // The threadsafe style runs the test again in a fresh child process, so the limit is set on a
    // process of known size.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit ends the child with the code at once, running no destructors or exit handlers
    // that might allocate under the limit.
    EXPECT_EXIT(std::_Exit(readUnderAddressLimit(wide, 256)), ::testing::ExitedWithCode(0), "");
}
