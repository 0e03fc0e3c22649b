// The fast Base64 decoder against Qt's strict one: whatever it accepts, Qt decodes to the same
// bytes; whatever canonical text Qt accepts, it accepts too. Inputs are mostly mapped into the
// alphabet, with now and then a byte from outside it, so that long valid texts with one bad
// byte anywhere are met often.
#include "platform/Base64.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// A multiple of four, the alphabet only, but for one or two "=" closing the last group.
bool isCanonical(const QByteArray &t)
{
    if (t.size() % 4 != 0)
        return false;
    qsizetype end = t.size();
    if (end >= 4 && t[end - 1] == '=')
        end -= t[end - 2] == '=' ? 2 : 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (!isAlphabet(t[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray text;
    if (data[0] & 1) {
        text = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    } else {
        static constexpr char kOdd[] = {'=', '\n', ' ', '\r', '\t', '\0', '-', '_', '.', '@', '[', '`', '{',
                                        char(0x80), char(0xAF), char(0xFF)};
        for (size_t i = 1; i < size; ++i)
            text += data[i] < 0xF0 ? Base64::kAlphabet[data[i] % 64] : kOdd[data[i] - 0xF0];
    }
    const auto fast = Base64::decodeCanonical(text);
    const auto qt = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (fast && (!qt || *qt != *fast))
        std::abort();
    if (!fast && qt && isCanonical(text))
        std::abort();
    const auto strict = Base64::decode(text);
    if (fast && strict != fast)
        std::abort();
    return 0;
}
