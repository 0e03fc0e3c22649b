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

// The sources of a correction opened on given packets: the answer, and the saved correction
// when given.
inline CorrectionSession::Sources sources(const QByteArray &answer, const QByteArray &correction = {})
{
    CorrectionSession::Sources s;
    s.answer = [answer] { return answer; };
    if (!correction.isEmpty())
        s.correction = [correction] { return correction; };
    return s;
}

// Opens the frame on the answer, and the saved correction when given, as the correction
// set-up does once its controls are set.
inline void openInFrame(TfmeTeacher &frame, const QByteArray &answer, const QByteArray &correction = {})
{
    frame.openSession(sources(answer, correction));
}

// A correction launch (T001) of the values given that names an answer and, when `saved`, a
// saved correction to load. Every launch names an answer of its own, so that no two
// workspaces of a test share a draft.
inline Launch correctionLaunch(TeacherLaunch values, bool saved)
{
    static int opened = 0;
    Launch launch;
    launch.state = Launch::State::Read;
    launch.mode = LaunchMode::Correction;
    values.FAnswerUrl = QStringLiteral("answer-%1").arg(++opened);
    values.FLoadCorrection = saved;
    values.FCorrectionUrl = saved ? QStringLiteral("correction") : QString();
    launch.teacher = values;
    return launch;
}

// What a launch's fetches bring: the answer for its answer's address, the correction otherwise.
inline TfmeTeacher::Fetch fetchOf(const Launch &launch, const QByteArray &answer,
                                  const QByteArray &correction)
{
    const QString answerUrl = launch.teacher.FAnswerUrl;
    return [=](const QString &url, qint64) { return url == answerUrl ? answer : correction; };
}

} // namespace testsupport
