/*
 * Reads a launch file, a byte text of fields separated by 0x03 and headed by a mode code, into the
 * settings for an answer, a correction or a review. The bytes are first cut at any NUL and given
 * CR LF line ends. They are then split on 0x03 and each field is decoded as CP949. Each mode maps
 * field indices to members through a constant table of LaunchField entries, which copyWith
 * applies. Launch::parse records a missing field in fieldError instead of throwing, and
 * requireFields raises it later.
 */
#include "records/LaunchFile.h"

#include "platform/Cp949.h"
#include "platform/MaruError.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace LaunchFile {

QByteArray normalise(const QByteArray &fileBytes)
{
    // Only the bytes before the first NUL count.
    const qsizetype zero = fileBytes.indexOf('\0');
    const QByteArray raw = zero >= 0 ? fileBytes.left(zero) : fileBytes;
    QByteArray out;
    // Room for lone CRs or LFs growing to two bytes each, plus a final CR LF.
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
    // Example: "a\rb\n" becomes "a\r\nb\r\n", and "a" becomes "a\r\n". Empty input stays empty.
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QList<QByteArray> splitFields(const QByteArray &text)
{
    QList<QByteArray> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // There are always one more field than 0x03 bytes; empty input gives one empty field.
        if (text.at(i) == '\x03') {
            fields.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    qsizetype b = start;
    qsizetype e = text.size();
    // Only the last field is trimmed of bytes up to 0x20, which removes the CR LF that normalise
    // added. Earlier fields keep their spaces, so a flag of " 1" reads as false.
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
    // value(0) gives an empty text for an empty list, which is None.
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

// One launch field: its index, the member it fills (text, or a flag true for one exact text)
// and whether it is read only when the list is long enough.
template <typename Values>
struct LaunchField {
    int index;
    QString Values::*text;
    bool Values::*flag;
    const char *trueText;
    bool optional;
};

template <typename V>
constexpr LaunchField<V> text(int index, QString V::*member, bool optional = false)
{
    return {index, member, nullptr, nullptr, optional};
}

template <typename V>
constexpr LaunchField<V> flag(int index, bool V::*member, const char *trueText)
{
    return {index, nullptr, member, trueText, false};
}

using A = AnswerLaunch;
using T = TeacherLaunch;

// The flag at index 9 is true when its field is "0".
constexpr std::array kAnswerFields{
    text(1, &A::FStudentNo),      text(2, &A::FPassword),  flag(3, &A::FLoadSaved, "1"),
    text(4, &A::FLectureKey),     text(5, &A::FAnswerUrl), flag(6, &A::FEditable, "1"),
    text(7, &A::FTitle),          flag(8, &A::FFixSheet, "1"), flag(9, &A::FGridSheet, "0"),
    text(10, &A::FDiscussionUrl, true),
};
static_assert(kAnswerFields.size() == 10);

constexpr std::array kCorrectionFields{
    text(1, &T::FTeacherNo),     text(2, &T::FPassword),       flag(3, &T::FLoadCorrection, "1"),
    text(4, &T::FLectureKey),    text(5, &T::FStudentNo),      text(6, &T::FAnswerUrl),
    text(7, &T::FCorrectionUrl), flag(8, &T::FEditable, "1"),  text(9, &T::FTitle),
    text(10, &T::FReportPoint),  text(11, &T::FDiscussionUrl, true), text(12, &T::FScoreSheet, true),
};
static_assert(kCorrectionFields.size() == 12);

// Review mode has no pupil's number and no editable flag: the later indices move down.
constexpr std::array kReviewFields{
    text(1, &T::FTeacherNo),     text(2, &T::FPassword),       flag(3, &T::FLoadCorrection, "1"),
    text(4, &T::FLectureKey),    text(5, &T::FAnswerUrl),      text(6, &T::FCorrectionUrl),
    text(7, &T::FTitle),         text(8, &T::FReportPoint),    text(9, &T::FDiscussionUrl, true),
    text(10, &T::FScoreSheet, true),
};
static_assert(kReviewFields.size() == 10);

template <typename V, std::size_t N>
void copyWith(const std::array<LaunchField<V>, N> &table, const QStringList &fields, V &values)
{
    for (const LaunchField<V> &def : table) {
        if (def.index >= fields.size()) {
            // A missing optional field leaves its member as it was.
            if (def.optional)
                continue;
            throw MaruError(QStringLiteral("실행 정보가 올바르지 않습니다. (항목 %1 없음, 항목 수 %2)")
                                .arg(def.index)
                                .arg(fields.size()));
        }
        const QString &value = fields.at(def.index);
        if (def.text)
            values.*def.text = value;
        else
            values.*def.flag = value == QLatin1String(def.trueText);
    }
}

} // namespace

void copyLaunchFields(const QStringList &fields, AnswerLaunch &values)
{
    copyWith(kAnswerFields, fields, values);
}

void copyLaunchFields(LaunchMode mode, const QStringList &fields, TeacherLaunch &values)
{
    if (mode == LaunchMode::Review) {
        copyWith(kReviewFields, fields, values);
        // The review table has no editable field, so the member is set to true here.
        values.FEditable = true;
    } else {
        copyWith(kCorrectionFields, fields, values);
    }
}

Launch Launch::parse(const QByteArray &fileBytes)
{
    Launch launch;
    // Read is set even when the fields turn out wrong. The error stays in fieldError for
    // requireFields, and a mode of None sets no error.
    launch.state = State::Read;
    const QStringList fields = LaunchFile::fieldsFromBytes(fileBytes);
    launch.mode = launchModeOf(fields);
    try {
        if (launch.mode == LaunchMode::Answer)
            copyLaunchFields(fields, launch.answer);
        else if (launch.mode != LaunchMode::None)
            copyLaunchFields(launch.mode, fields, launch.teacher);
    } catch (const MaruError &e) {
        launch.fieldError = e.message();
    }
    return launch;
}

Launch Launch::read(const QString &path)
{
    Launch launch;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            launch.state = State::Refused;
            launch.refusal = QStringLiteral("%1 을 읽을 수 없습니다. (%2)").arg(path, file.errorString());
        } else if (const QByteArray bytes = file.read(kMaxBytes + 1); bytes.size() > kMaxBytes) {
            // Read no further than the limit, whatever size the file claims.
            launch.state = State::Refused;
            launch.refusal = QStringLiteral("%1 은(는) 실행 정보 파일이 아닙니다.").arg(path);
        } else {
            // parse returns a new Launch, so path is assigned afterwards; for a missing or empty
            // path the launch keeps its default state.
            launch = parse(bytes);
        }
    }
    launch.path = path;
    return launch;
}

void Launch::requireFields() const
{
    // The stored message is raised only now, so the caller decides when incomplete fields stop it.
    if (!fieldError.isEmpty())
        throw MaruError(fieldError);
}
