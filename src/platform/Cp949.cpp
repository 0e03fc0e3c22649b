#include "platform/Cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp949 {

namespace {
constexpr const char *kCodecName = "windows-949";
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(kCodecName);
    return encoder.encode(text);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodecName);
    return decoder.decode(bytes);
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
