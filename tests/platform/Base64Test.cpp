#include "platform/Base64.h"
#include "TestSupport.h"

#include <QRandomGenerator>

namespace {

// What Qt's strict decoder makes of a text, the reference for the fast one.
std::optional<QByteArray> qtDecode(const QByteArray &text)
{
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return r ? std::optional<QByteArray>(*r) : std::nullopt;
}

} // namespace

TEST(Base64, CanonicalTextsOfEveryLengthDecodeAsQtDecodesThem)
{
    // Every length up to a few wide steps, so that each way of ending (whole steps, groups
    // left for the table, one or two fill characters) is met.
    QRandomGenerator rng(7);
    for (int size = 0; size <= 200; ++size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(rng.bounded(256));
        const QByteArray text = Base64::encode(bytes);
        const auto fast = Base64::decodeCanonical(text);
        ASSERT_TRUE(fast.has_value()) << size;
        EXPECT_EQ(*fast, bytes) << size;
        EXPECT_EQ(*fast, qtDecode(text).value()) << size;
        EXPECT_EQ(Base64::decode(text).value(), bytes) << size;
    }
}

TEST(Base64, EveryByteAnywhereInALongTextIsJudgedAsTheAlphabetSays)
{
    // Each of the 256 byte values put at places inside and across the wide steps of a long
    // text: an alphabet character decodes as Qt decodes it, anything else is refused.
    QByteArray base;
    for (int i = 0; i < 128; ++i)
        base += Base64::kAlphabet[(i * 7) % 64];
    const QByteArray alphabet(Base64::kAlphabet);
    for (int at : {0, 1, 15, 16, 31, 32, 33, 63, 64, 95, 100, 123}) {
        for (int b = 0; b < 256; ++b) {
            QByteArray text = base;
            text[at] = char(b);
            const auto fast = Base64::decodeCanonical(text);
            if (alphabet.contains(char(b))) {
                ASSERT_TRUE(fast.has_value()) << at << ' ' << b;
                EXPECT_EQ(*fast, qtDecode(text).value()) << at << ' ' << b;
            } else {
                EXPECT_FALSE(fast.has_value()) << at << ' ' << b;
            }
        }
    }
}

TEST(Base64, WhatIsNotCanonicalIsLeftToTheStrictDecoder)
{
    struct Case {
        QByteArray text;
        std::optional<QByteArray> decoded; // by decode
    };
    const QByteArray longText = Base64::encode(QByteArray(90, 'x'));
    const Case cases[] = {
        {"QUJD\r\nRA==", QByteArray("ABCD")},
        {"QU JD", QByteArray("ABC")},
        {longText.left(60) + "\n" + longText.mid(60), QByteArray(90, 'x')},
        {"QUJDRA", QByteArray("ABCD")},   // no fill: Qt takes it
        {"QQ==QQ==", qtDecode("QQ==QQ==")},
        {"QU=D", std::nullopt},
        {"Q@==", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(Base64::decodeCanonical(c.text).has_value()) << c.text.toStdString();
        EXPECT_EQ(Base64::decode(c.text), c.decoded) << c.text.toStdString();
    }
}
