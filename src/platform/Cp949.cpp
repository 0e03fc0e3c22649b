#include "platform/Cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp949 {

namespace {
constexpr const char *kCodecName = "windows-949";

// Code page 949 keeps ASCII as it is: texts of ASCII alone (numbers, keys, page names) are
// converted without opening a converter, which costs more than most such texts.
bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

bool available()
{
    // Valid alone is not enough: a converter of the wrong table (IBM-949) is valid too.
    QStringEncoder encoder(kCodecName);
    QStringDecoder decoder(kCodecName);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(QStringView(u"똠햏\n"));
    const QString text = decoder.decode(QByteArrayView("\x8c\x63\xc1\x64\n"));
    return !encoder.hasError() && !decoder.hasError() && bytes == QByteArrayView("\x8c\x63\xc1\x64\n")
        && text == QStringView(u"똠햏\n");
}

QByteArray encode(const QString &text)
{
    if (!text.isEmpty() && isAscii(text))
        return text.toLatin1();
    // The converter keeps a character cut off at the end of its input back for a next piece
    // (even when told the input is whole): a line break after the text makes it convert that
    // character as bad input, and is taken off again.
    // One converter per thread, kept: opening one costs more than converting most texts.
    // Every text ends on a whole character (the line break), so none carries state over.
    thread_local QStringEncoder encoder(kCodecName);
    encoder.resetState();
    QByteArray out = encoder.encode(text + u'\n');
    out.chop(1);
    return out;
}

QString decode(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && isAscii(bytes))
        return QString::fromLatin1(bytes);
    // As in encode: no byte is left behind at the end (a line break is never a trail byte).
    thread_local QStringDecoder decoder(kCodecName);
    decoder.resetState();
    QString out = decoder.decode(bytes.toByteArray() + '\n');
    out.chop(1);
    return out;
}

qsizetype byteLength(const QString &text)
{
    return encode(text).size();
}

QString truncateToBytes(const QString &text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (text.size() <= maxBytes / 2) // every character takes at most two bytes
        return text;
    // Walk the characters and their bytes side by side: in code page 949 a byte from 0x81
    // on leads a two-byte character, anything lower stands alone. A character without a
    // code-page form (a surrogate pair included) became one "?".
    const QByteArray bytes = encode(text);
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size() && used < bytes.size()) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const qsizetype width = static_cast<unsigned char>(bytes.at(used)) >= 0x81 ? 2 : 1;
        if (used + width > maxBytes)
            break;
        used += width;
        i += len;
    }
    return text.left(i);
}

} // namespace Cp949
