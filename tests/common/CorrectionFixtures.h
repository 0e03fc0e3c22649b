#pragma once

// Correction packets and frame opening shared by the teacher tests and the end-to-end tests.
// Header-only: only test programs that link the teacher library include it.

#include "platform/DataPacket.h"
#include "platform/Jpeg.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/TfmeTeacher.h"

#include <QImage>
#include <QList>
#include <QSize>

namespace testsupport {

// A correction of image pages only: one yellow JPEG page of each size.
inline QByteArray imagePagesCorrection(const QList<QSize> &sizes)
{
    RecordSet images = CorrectionRecords::newSet();
    for (const QSize &s : sizes) {
        QImage picture(s, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        images.append();
        images.field(u"NType").setInteger(CorrectionRecords::ImagePageRecord);
        images.field(u"Image").setBytes(Jpeg::encode(picture));
        images.field(u"ImageType").setText(QStringLiteral(".jpg"));
        images.post();
    }
    return DataPacket::write(images);
}

// Reads the answer, and the saved correction when given, into the frame and builds its pages,
// as the correction set-up does after its downloads.
inline void openInFrame(TfmeTeacher &frame, const QByteArray &answer, const QByteArray &correction = {})
{
    DataPacket::read(answer, frame.cdEditor);
    if (!correction.isEmpty())
        DataPacket::read(correction, frame.cdTeacher);
    frame.BuildPages();
}

} // namespace testsupport
