#include "app/LaunchMessage.h"

#include <QDir>
#include <QStringDecoder>

namespace LaunchMessage {
namespace {
const QByteArray kMagic("MARU-LAUNCH1");
}

QByteArray encode(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    QByteArray out = kMagic;
    const quint32 n = static_cast<quint32>(utf8.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + utf8;
}

Parse decode(const QByteArray &buffer, QString &path)
{
    const qsizetype magicPart = qMin(buffer.size(), kMagic.size());
    if (buffer.left(magicPart) != kMagic.left(magicPart))
        return Parse::Invalid;
    if (buffer.size() < kHeader)
        return Parse::Incomplete;
    const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(buffer.at(i))); };
    const quint32 n = byte(12) << 24 | byte(13) << 16 | byte(14) << 8 | byte(15);
    if (n == 0 || n > kMaxPathBytes)
        return Parse::Invalid;
    if (buffer.size() < kHeader + qsizetype(n))
        return Parse::Incomplete;
    if (buffer.size() > kHeader + qsizetype(n))
        return Parse::Invalid;
    const QByteArray utf8 = buffer.mid(kHeader, n);
    if (utf8.contains('\0'))
        return Parse::Invalid;
    // Stateless: a character cut off at the end is an error, not left pending.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError() || !QDir::isAbsolutePath(text))
        return Parse::Invalid;
    path = text;
    return Parse::Complete;
}

} // namespace LaunchMessage
