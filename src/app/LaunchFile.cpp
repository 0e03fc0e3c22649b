#include "LaunchFile.h"

#include "Cp949.h"
#include "MaruError.h"

#include <array>

namespace LaunchFile {

QByteArray normalise(const QByteArray &fileBytes)
{
    const qsizetype zero = fileBytes.indexOf('\0');
    const QByteArray raw = zero >= 0 ? fileBytes.left(zero) : fileBytes;
    QByteArray out;
    out.reserve(raw.size() + raw.size() / 16 + 2);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < raw.size() && raw.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QList<QByteArray> splitFields(const QByteArray &text)
{
    QList<QByteArray> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\x03') {
            fields.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    qsizetype b = start;
    qsizetype e = text.size();
    while (b < e && static_cast<unsigned char>(text.at(b)) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text.at(e - 1)) <= 0x20)
        --e;
    fields.append(text.mid(b, e - b));
    return fields;
}

QStringList fieldsFromBytes(const QByteArray &fileBytes)
{
    QStringList out;
    for (const QByteArray &f : splitFields(normalise(fileBytes)))
        out.append(Cp949::decode(f));
    return out;
}

} // namespace LaunchFile

LaunchMode launchModeOf(const QStringList &fields)
{
    const QString code = fields.value(0);
    if (code == QLatin1String("S001"))
        return LaunchMode::Answer;
    if (code == QLatin1String("T001"))
        return LaunchMode::Correction;
    if (code == QLatin1String("C001"))
        return LaunchMode::Review;
    return LaunchMode::None;
}

namespace {

struct FieldDef {
    int index;
    QString LaunchValues::*member;
    bool optional; // read only when the list holds more than index fields
};

using V = LaunchValues;

constexpr std::array kAnswerFields{
    FieldDef{1, &V::FStudentNo, false},    FieldDef{2, &V::FPassword, false},
    FieldDef{3, &V::FLoadSaved, false},    FieldDef{4, &V::FLectureKey, false},
    FieldDef{5, &V::FAnswerUrl, false},    FieldDef{6, &V::FEditable, false},
    FieldDef{7, &V::FTitle, false},        FieldDef{8, &V::FFixSheet, false},
    FieldDef{9, &V::FGridSheet, false},    FieldDef{10, &V::FDiscussionUrl, true},
};
static_assert(kAnswerFields.size() == 10);

constexpr std::array kCorrectionFields{
    FieldDef{1, &V::FTeacherNo, false},     FieldDef{2, &V::FPassword, false},
    FieldDef{3, &V::FLoadCorrection, false}, FieldDef{4, &V::FLectureKey, false},
    FieldDef{5, &V::FStudentNo, false},     FieldDef{6, &V::FAnswerUrl, false},
    FieldDef{7, &V::FCorrectionUrl, false}, FieldDef{8, &V::FEditable, false},
    FieldDef{9, &V::FTitle, false},         FieldDef{10, &V::FReportPoint, false},
    FieldDef{11, &V::FDiscussionUrl, true}, FieldDef{12, &V::FScoreSheet, true},
};
static_assert(kCorrectionFields.size() == 12);

// Review mode has no pupil's number and no editable flag: the later indices move down.
constexpr std::array kReviewFields{
    FieldDef{1, &V::FTeacherNo, false},     FieldDef{2, &V::FPassword, false},
    FieldDef{3, &V::FLoadCorrection, false}, FieldDef{4, &V::FLectureKey, false},
    FieldDef{5, &V::FAnswerUrl, false},     FieldDef{6, &V::FCorrectionUrl, false},
    FieldDef{7, &V::FTitle, false},         FieldDef{8, &V::FReportPoint, false},
    FieldDef{9, &V::FDiscussionUrl, true},  FieldDef{10, &V::FScoreSheet, true},
};
static_assert(kReviewFields.size() == 10);

template <std::size_t N>
void copyWith(const std::array<FieldDef, N> &table, const QStringList &fields, LaunchValues &values)
{
    for (const FieldDef &def : table) {
        if (def.index >= fields.size()) {
            if (def.optional)
                continue;
            throw MaruError(QStringLiteral("실행 정보가 올바르지 않습니다. (항목 %1 없음, 항목 수 %2)")
                                .arg(def.index)
                                .arg(fields.size()));
        }
        values.*def.member = fields.at(def.index);
    }
}

} // namespace

void copyLaunchFields(LaunchMode mode, const QStringList &fields, LaunchValues &values)
{
    switch (mode) {
    case LaunchMode::Answer:
        copyWith(kAnswerFields, fields, values);
        break;
    case LaunchMode::Correction:
        copyWith(kCorrectionFields, fields, values);
        break;
    case LaunchMode::Review:
        copyWith(kReviewFields, fields, values);
        values.FEditable = QStringLiteral("1");
        break;
    case LaunchMode::None:
        break;
    }
}
