#pragma once

#include "platform/RecordSet.h"

#include <QByteArray>
#include <QString>

class QImage;

// The files the verbs read and write. Every failure raises MaruError with a message that
// names the file.
namespace MaruFiles {

QByteArray read(const QString &path);
// Written whole or not at all (platform/WholeFile.h): an old file of the same name stays as it
// was unless the new bytes are all on disk.
void write(const QString &path, const QByteArray &bytes);
// A picture in the format given ("png", "jpeg"); a JPEG shows transparent parts white.
void writePicture(const QString &path, const QImage &picture, const QByteArray &format);

// An XML data packet.
RecordSet readPacket(const QString &path);

// What a packet holds, by its fields.
enum class PacketKind { Answer, Correction, Other };
PacketKind kindOf(const RecordSet &set);

// A packet that must be of the kind given: one of another kind (a correction where an answer
// is wanted, or the other way round) is refused with a message that names the file and says
// what it is.
RecordSet readPacket(const QString &path, PacketKind wanted);
// The same check on a packet already read.
void requireKind(const QString &path, const RecordSet &set, PacketKind wanted);

} // namespace MaruFiles
