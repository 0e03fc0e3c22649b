#pragma once

#include <QByteArray>
#include <QString>

// The wire form of one launch-file hand-off between two starts of the program: the magic
// "MARU-LAUNCH1", a 4-byte big-endian length, the UTF-8 path. Plain functions: the bytes come
// from another process, so the reader is fuzzed on its own.
namespace LaunchMessage {

constexpr int kMaxPathBytes = 4096;
constexpr int kHeader = 12 + 4;

QByteArray encode(const QString &path);

// Complete: path holds an absolute path of at most kMaxPathBytes UTF-8 bytes without a zero
// byte. Incomplete: a prefix of such a message. Invalid: anything else (path unchanged).
enum class Parse { Incomplete, Invalid, Complete };
Parse decode(const QByteArray &buffer, QString &path);

} // namespace LaunchMessage
