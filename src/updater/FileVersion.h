#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

// The file version of a program file: four numbers (major, minor, release, build).
//
// A Windows program carries it in the fixed file information of its version resource
// (VS_VERSIONINFO); the reader here finds it in the bytes of the file on any system. An ELF
// program of this project carries it in the note "maruclass" of type 1 that
// maru_add_version_note() (cmake/VersionNote.cmake) puts into it.
namespace FileVersion {

using Numbers = std::array<quint32, 4>;

// Every reader below does work bounded by the size of the image, however its tables point
// into each other; bytesRead, when given, receives the number of bytes it looked at.

// The version resource of a PE image (32- or 64-bit); nothing when it has none or the image
// is damaged.
std::optional<Numbers> fromPe(QByteArrayView image, quint64 *bytesRead = nullptr);

// The version note of an ELF file (either class, either byte order), found through its note
// sections or, when those are gone, its note segments. Each note area is walked once, and
// all walks together stop after twice the image's size.
std::optional<Numbers> fromElf(QByteArrayView image, quint64 *bytesRead = nullptr);

// Either of the above, by the file's magic.
std::optional<Numbers> fromImage(QByteArrayView image, quint64 *bytesRead = nullptr);

// "1.0.0.5"
QString text(const Numbers &version);

// The version of the program file at path: nothing when the file does not exist, cannot be
// read or carries no version.
std::optional<Numbers> numbersOfFile(const QString &path);

// The version text of the program file at path: empty when the file does not exist, cannot
// be read or carries no version.
QString ofFile(const QString &path);

} // namespace FileVersion
