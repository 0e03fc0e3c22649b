#include "platform/Base64.h"

namespace Base64 {

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> decode(const QByteArray &text)
{
    // MIME decoders skip line breaks and blanks; so do we.
    QByteArray compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            compact.append(c);
    }
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace Base64
