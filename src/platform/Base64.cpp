#include "platform/Base64.h"

#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define MARU_BASE64_AVX2 1
#endif

namespace Base64 {

namespace {

struct Table {
    signed char value[256];
    constexpr Table() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr Table kTable;

// Whole groups of four by table; false at the first character outside the alphabet.
bool decodeGroups(const unsigned char *p, qsizetype n, char *&o)
{
    const signed char *t = kTable.value;
    for (qsizetype i = 0; i < n; i += 4) {
        const int a = t[p[i]], b = t[p[i + 1]], c = t[p[i + 2]], d = t[p[i + 3]];
        if ((a | b | c | d) < 0)
            return false;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        *o++ = char(v >> 16);
        *o++ = char(v >> 8);
        *o++ = char(v);
    }
    return true;
}

#ifdef MARU_BASE64_AVX2
// 32 characters to 24 bytes at a time. A character is looked up by its two nibbles: the low
// nibble's entry and the high nibble's entry share a bit exactly when the character is not in
// the alphabet; the high nibble (and "/", the one character its group does not share) gives
// what to add to the character to make its six bits. The six-bit values are then packed by
// two multiply-adds and two shuffles. Writes 32 bytes per step, so it stops while at least
// eight more output bytes follow; returns how many characters it took (0 on a bad one, which
// the table then finds again).
__attribute__((target("avx2"))) qsizetype decodeWide(const unsigned char *p, qsizetype n, char *&o)
{
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    const __m256i mergePairs = _mm256_set1_epi32(0x01400140);
    const __m256i mergeQuads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                           10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);
    qsizetype i = 0;
    for (; n - i >= 44; i += 32) { // 44 characters: 33 bytes, so 32 can be written
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(in, 4), mask2F);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, _mm256_and_si256(in, mask2F));
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        if (!_mm256_testz_si256(lo, hi))
            return 0;
        const __m256i isSlash = _mm256_cmpeq_epi8(in, mask2F);
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(isSlash, hiNibbles));
        const __m256i values = _mm256_add_epi8(in, roll);
        const __m256i pairs = _mm256_maddubs_epi16(values, mergePairs);
        const __m256i quads = _mm256_madd_epi16(pairs, mergeQuads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, order), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), packed);
        o += 24;
    }
    return i;
}

bool haveAvx2()
{
    // Also right when first asked from a static constructor; the check includes the system's
    // support for the wide registers.
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

} // namespace

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> decodeCanonical(QByteArrayView in)
{
    const qsizetype n = in.size();
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray("");
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const int pad = p[n - 1] == '=' ? (p[n - 2] == '=' ? 2 : 1) : 0;
    QByteArray out(n / 4 * 3 - pad, Qt::Uninitialized);
    char *o = out.data();
    const qsizetype full = pad ? n - 4 : n;
    qsizetype done = 0;
#ifdef MARU_BASE64_AVX2
    if (haveAvx2()) {
        done = decodeWide(p, full, o);
        if (done == 0)
            o = out.data();
    }
#endif
    if (!decodeGroups(p + done, full - done, o))
        return std::nullopt;
    if (pad) {
        const signed char *t = kTable.value;
        const unsigned char *q = p + n - 4;
        const int a = t[q[0]], b = t[q[1]], c = pad == 1 ? t[q[2]] : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6;
        *o++ = char(v >> 16);
        if (pad == 1)
            *o++ = char(v >> 8);
    }
    return out;
}

std::optional<QByteArray> decode(const QByteArray &text)
{
    if (auto fast = decodeCanonical(text))
        return fast;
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
