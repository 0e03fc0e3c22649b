#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Code page 949 (Korean) at the borders of the program: launch file, INI values, XML data
// packets, form values and field widths. Nobody else converts.
//
// The converter is ICU's "windows-949". ICU's "CP949" is IBM-949 and silently breaks text
// (똠 becomes 0xAFFE, ∼ is lost), so never use that name.
namespace Cp949 {

// Whether this Qt build has the converter: a build without ICU, or with an ICU that lacks
// it, would read and write every non-ASCII text as nothing. Checked once at start-up.
bool available();

// Text to bytes. Characters without a code-page-949 form become "?", as the platform did.
QByteArray encode(const QString &text);

// Bytes to text. Invalid sequences become U+FFFD; nothing is dropped silently.
QString decode(QByteArrayView bytes);

// Number of code-page-949 bytes the text takes.
qsizetype byteLength(const QString &text);

// The longest prefix of text whose encoding takes at most maxBytes bytes; a double-byte
// character is never cut in half (nor a surrogate pair).
QString truncateToBytes(const QString &text, qsizetype maxBytes);

} // namespace Cp949
