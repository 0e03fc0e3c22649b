/*
 * Reads and writes the maru tool's files and re-throws each failure as a MaruError that names the
 * path. writePicture encodes the image in memory and hands the bytes to write, which writes the
 * file whole. readPacket parses a data packet, and its overload that takes a kind checks the
 * packet's fields through kindOf and requireKind before returning the set.
 */
#include "MaruFiles.h"

#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace MaruFiles {

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MaruError(QStringLiteral("%1을(를) 열 수 없습니다: %2").arg(path, file.errorString()));
    return file.readAll();
}

void write(const QString &path, const QByteArray &bytes)
{
    try {
        writeWholeFile(path, bytes);
    } catch (const MaruError &e) {
        // The error keeps the message from writeWholeFile and adds the path.
        throw MaruError(QStringLiteral("%1에 쓸 수 없습니다: %2").arg(path, e.message()));
    }
}

void writePicture(const QString &path, const QImage &picture, const QByteArray &format)
{
    QImage image = picture;
    // JPEG has no alpha, so the picture is first drawn onto white and transparent parts come out
    // white.
    if (format == "jpeg" && image.hasAlphaChannel()) {
        image = QImage(picture.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).drawImage(0, 0, picture);
    }
    // Encoding in memory first means a failed encode throws before any file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw MaruError(QStringLiteral("%1을(를) 만들 수 없습니다: %2").arg(path, writer.errorString()));
    write(path, bytes);
}

RecordSet readPacket(const QString &path)
{
    const QByteArray bytes = read(path);
    try {
        return DataPacket::read(bytes);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
}

PacketKind kindOf(const RecordSet &set)
{
    // The fields only each kind has: an answer's writer and lines, a correction's pages and
    // marks.
    const auto has = [&](const char16_t *name) { return set.fieldIndex(QStringView(name)) >= 0; };
    // Answer is tested first, so a set with both pairs of fields counts as an answer.
    if (has(u"USER_ID") && has(u"L1"))
        return PacketKind::Answer;
    if (has(u"PAGE") && has(u"DrawTool"))
        return PacketKind::Correction;
    return PacketKind::Other;
}

void requireKind(const QString &path, const RecordSet &set, PacketKind wanted)
{
    const PacketKind kind = kindOf(set);
    if (kind == wanted)
        return;
    QString what;
    if (kind == PacketKind::Answer) {
        what = QStringLiteral("답안 자료");
    } else if (kind == PacketKind::Correction) {
        what = QStringLiteral("첨삭 자료");
    } else {
        // For any other set, the error lists its field names, or "없음" when it has none.
        QStringList fields;
        for (const FieldDef &f : set.fields())
            fields << f.name;
        what = QStringLiteral("답안도 첨삭도 아닌 자료(필드: %1)")
                   .arg(fields.isEmpty() ? QStringLiteral("없음") : fields.join(QStringLiteral(", ")));
    }
    throw MaruError(
        QStringLiteral("%1은(는) %2입니다. 여기에는 %3 자료가 와야 합니다.")
            .arg(path, what, wanted == PacketKind::Answer ? QStringLiteral("답안") : QStringLiteral("첨삭")));
}

RecordSet readPacket(const QString &path, PacketKind wanted)
{
    RecordSet set = readPacket(path);
    requireKind(path, set, wanted);
    return set;
}

} // namespace MaruFiles
