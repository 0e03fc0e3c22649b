#pragma once

#include <QByteArray>
#include <optional>

// Standard Base64 (A–Z, a–z, 0–9, "+", "/", "=" as fill), through Qt.
namespace Base64 {

QByteArray encode(const QByteArray &bytes);

// Strict decoding: returns nothing when the text is not valid Base64.
std::optional<QByteArray> decode(const QByteArray &text);

} // namespace Base64
