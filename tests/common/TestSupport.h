#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print QStrings and byte arrays in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << "bytes(" << b.toHex(' ').toStdString() << ')'; }
QT_END_NAMESPACE

namespace testsupport {

// Writes bytes to a file, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace testsupport
