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

// The version resource of a PE image (32- or 64-bit); nothing when it has none or the image
// is damaged.
std::optional<Numbers> fromPe(QByteArrayView image);

// The version note of an ELF file (either class, either byte order), found through its note
// sections or, when those are gone, its note segments.
std::optional<Numbers> fromElf(QByteArrayView image);

// Either of the above, by the file's magic.
std::optional<Numbers> fromImage(QByteArrayView image);

// "1.0.0.5"
QString text(const Numbers &version);

// The version text of the program file at path: empty when the file does not exist, cannot
// be read or carries no version.
QString ofFile(const QString &path);

} // namespace FileVersion
