#pragma once

#include "net/MultipartForm.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The requests the programs post to the course server, built part by part in the order the
// server reads them. Values go as they stand.
namespace Forms {

// S002: a pupil's answer.
struct AnswerSave {
    QString studentNo;
    QString password;
    QString lectureKey;
    QString submit; // "N" save, "Y" submit
    QString title;
    QByteArray packet; // the answer sheet set as XML data packet
};
MultipartForm answerSave(const AnswerSave &request, const QDateTime &now = QDateTime::currentDateTime());

// T002: a teacher's correction with its thumbnail.
struct CorrectionSave {
    QString teacherNo;
    QString password;
    QString lectureKey;
    QString studentNo;
    QByteArray packet;    // the upload set as XML data packet
    QByteArray thumbnail; // JPEG
    QString reportPoint;  // the point box's text, unchanged
    QString submit;       // "N" save, "Y" submit
};
MultipartForm correctionSave(const CorrectionSave &request, const QDateTime &now = QDateTime::currentDateTime());

} // namespace Forms
