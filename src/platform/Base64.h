#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Standard Base64 (A–Z, a–z, 0–9, "+", "/", "=" as fill).
namespace Base64 {

// The 64 characters, in the order of the six-bit values they stand for.
inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

QByteArray encode(const QByteArray &bytes);

// Strict decoding: returns nothing when the text is not valid Base64. Line breaks and blanks
// are skipped, as MIME decoders skip them.
std::optional<QByteArray> decode(const QByteArray &text);

// Canonical Base64 only (a length that is a multiple of four, fill only in the last group, no
// blanks), at memory speed for pictures; nothing for anything else, valid or not, which is
// then for decode to judge. Where it returns bytes, they are decode's.
std::optional<QByteArray> decodeCanonical(QByteArrayView text);

} // namespace Base64
