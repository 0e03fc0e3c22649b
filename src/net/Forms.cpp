/*
 * Builds the multipart bodies of the two save requests, each stamped with the given time. Each
 * begins with a flag field naming the request, then credentials and keys, with the data as file
 * parts; parts go out in the order the calls add them.
 */
#include "net/Forms.h"

namespace Forms {

namespace {
// Both file parts carry "multipart/form-data" as their own content type, as the server
// expects it.
const QString kFileType = QStringLiteral("multipart/form-data");
} // namespace

MultipartForm answerSave(const AnswerSave &r, const QDateTime &now)
{
    MultipartForm form(now);
    form.addField(QStringLiteral("flag"), QStringLiteral("S002"));
    form.addField(QStringLiteral("student_no"), r.studentNo);
    form.addField(QStringLiteral("password"), r.password);
    form.addField(QStringLiteral("lecturekey"), r.lectureKey);
    form.addField(QStringLiteral("submit"), r.submit);
    form.addField(QStringLiteral("title"), r.title);
    // The answer packet is the only file part and comes after every text field.
    form.addFile(QStringLiteral("file"), kFileType, QStringLiteral("Editor"), r.packet);
    return form;
}

MultipartForm correctionSave(const CorrectionSave &r, const QDateTime &now)
{
    MultipartForm form(now);
    form.addField(QStringLiteral("flag"), QStringLiteral("T002"));
    form.addField(QStringLiteral("teacher_no"), r.teacherNo);
    form.addField(QStringLiteral("password"), r.password);
    form.addField(QStringLiteral("lecturekey"), r.lectureKey);
    form.addField(QStringLiteral("student_no"), r.studentNo);
    // Unlike the answer, the correction puts its packet and thumbnail parts before the point and
    // submit fields.
    form.addFile(QStringLiteral("file"), kFileType, QStringLiteral("Teacher"), r.packet);
    form.addFile(QStringLiteral("thumbnail"), kFileType, QStringLiteral("thumStream"), r.thumbnail);
    form.addField(QStringLiteral("report_point"), r.reportPoint);
    form.addField(QStringLiteral("submit"), r.submit);
    return form;
}

} // namespace Forms
