/*
 * Checks the code page 949 converter both ways: fixed bytes for hard characters, ASCII unchanged
 * alone and beside Korean, a lead byte cut off at the end and a lone surrogate kept as replacement
 * characters, and truncation to a byte budget that never ends inside a two-byte character. The
 * last test reads INI values that are Base64 of code-page bytes.
 */
#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/IniFile.h"
#include "TestSupport.h"

TEST(Cp949, KnownBytesOfTheHardCharacters)
{
    struct Case {
        const char *utf8;
        QByteArray bytes;
    };
    // The IBM variant of the code page maps 똠 elsewhere and loses ∼; these pin the right one.
    const Case cases[] = {
        {"똠", QByteArray("\x8c\x63", 2)},
        {"햏", QByteArray("\xc1\x64", 2)},
        {"∼", QByteArray("\xa1\xad", 2)},
        {"￦", QByteArray("\xa3\xdc", 2)},
        {"가A", QByteArray("\xb0\xa1\x41", 3)},
    };
    // Each case runs both ways, tying encode and decode to the same table.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(Cp949::encode(text), c.bytes) << c.utf8;
        EXPECT_EQ(Cp949::decode(c.bytes), text) << c.utf8;
    }
}

TEST(Cp949, AsciiIsItselfAloneAndBesideKorean)
{
    QByteArray ascii;
    // Byte 0 is left out; every other 7-bit value must come back unchanged.
    for (int c = 1; c < 0x80; ++c)
        ascii += char(c);
    const QString text = QString::fromLatin1(ascii);
    EXPECT_EQ(Cp949::encode(text), ascii);
    EXPECT_EQ(Cp949::decode(ascii), text);
    // The same bytes next to a double-byte character go through the converter alike.
    EXPECT_EQ(Cp949::encode(text + QString::fromUtf8("가")), ascii + "\xb0\xa1");
    EXPECT_EQ(Cp949::decode(ascii + "\xb0\xa1"), text + QString::fromUtf8("가"));
}

TEST(Cp949, ACharacterCutOffAtTheEndIsNotDropped)
{
    // A lead byte with no second byte decodes to U+FFFD instead of vanishing. A lone high
    // surrogate has no code and becomes '?'.
    EXPECT_EQ(Cp949::decode(QByteArray("ab\xb0")), QStringLiteral("ab") + QChar(0xFFFD));
    EXPECT_EQ(Cp949::encode(QStringLiteral("ab") + QChar(0xD800)), QByteArray("ab?"));
}

TEST(Cp949, TruncationNeverSplitsADoubleByteCharacter)
{
    struct Case {
        const char *text;
        int maxBytes;
        const char *expected;
    };
    // "가나다" takes 6 bytes. With 5 allowed, the third character would need bytes 5 and 6, so only 4
    // bytes are kept. "똠x" at 1 byte keeps nothing.
    const Case cases[] = {
        {"가나다", 5, "가나"}, {"가나다", 6, "가나다"}, {"a가", 2, "a"},
        {"ab", 0, ""},        {"똠x", 1, ""},         {"abc", 10, "abc"},
    };
    for (const auto &c : cases) {
        const QString out = Cp949::truncateToBytes(QString::fromUtf8(c.text), c.maxBytes);
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.text << " @" << c.maxBytes;
        EXPECT_LE(Cp949::byteLength(out), c.maxBytes);
    }
}

TEST(IniFile, Base64ValuesWithDefaults)
{
    const QByteArray url = Base64::encode(Cp949::encode(QStringLiteral("http://127.0.0.1:8080/")));
    const QByteArray title = Base64::encode(Cp949::encode(QStringLiteral("노을결")));
    // Section and key names match whatever their case. A missing key gives its default unchanged,
    // and a value that is not Base64 must not throw.
    const IniFile ini = IniFile::fromBytes("[CONFIG]\r\nURL=" + url + "\r\ntitle=" + title
                                           + "\r\nEmpty=\r\nBad=@@notbase64\r\n[OTHER]\r\nURL=eA==\r\n");
    EXPECT_EQ(ini.base64Text("CONFIG", "URL", "dflt"), QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(ini.base64Text("config", "TITLE", "dflt"), QStringLiteral("노을결"));
    EXPECT_EQ(ini.base64Text("CONFIG", "Missing", "ZG0="), QStringLiteral("ZG0=")) << "default is not decoded";
    EXPECT_EQ(ini.base64Text("CONFIG", "Empty", "dflt"), QString());
    EXPECT_NO_THROW(ini.base64Text("CONFIG", "Bad", "dflt"));
    EXPECT_EQ(ini.base64Text("OTHER", "URL", "dflt"), QStringLiteral("x"));
    // A file that cannot be opened has no keys, so each lookup gives its default.
    EXPECT_EQ(IniFile::load("/nonexistent/maruclass.ini").base64Text("CONFIG", "URL", "d"), QStringLiteral("d"));
}
