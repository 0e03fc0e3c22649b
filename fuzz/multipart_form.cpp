// The two requests to the course server carry what pupils and teachers typed and the bytes of
// packets and pictures: whatever they hold, the body must read back into the same parts, in
// order, through the boundary its content type names.
#include "net/Forms.h"
#include "platform/Cp949.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Parsed {
    QByteArray name, fileName, contentType, value;
    bool isFile = false;
};

// A strict reader of multipart/form-data as the form writes it: each part opens with
// "--boundary" CRLF and its headers, and ends at the next CRLF "--boundary"; the body closes
// with "--boundary--" CRLF.
std::optional<std::vector<Parsed>> parse(const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray open = "--" + boundary + "\r\n";
    const QByteArray delimiter = "\r\n--" + boundary;
    if (!body.startsWith(open))
        return std::nullopt;
    std::vector<Parsed> parts;
    qsizetype at = open.size();
    for (;;) {
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = body.sliced(at, headersEnd - at).split('\n');
        Parsed p;
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.startsWith("Content-Disposition: form-data; name=\"")) {
                line = line.sliced(38);
                const qsizetype q = line.indexOf('"');
                if (q < 0)
                    return std::nullopt;
                p.name = line.first(q);
                line = line.sliced(q + 1);
                if (line.startsWith("; filename=\"") && line.endsWith('"')) {
                    p.fileName = line.sliced(12, line.size() - 13);
                    p.isFile = true;
                } else if (!line.isEmpty()) {
                    return std::nullopt;
                }
            } else if (line.startsWith("Content-Type: ")) {
                p.contentType = line.sliced(14);
            } else {
                return std::nullopt;
            }
        }
        const qsizetype valueAt = headersEnd + 4;
        const qsizetype end = body.indexOf(delimiter, valueAt);
        if (end < 0)
            return std::nullopt;
        p.value = body.sliced(valueAt, end - valueAt);
        parts.push_back(p);
        at = end + delimiter.size();
        if (body.sliced(at) == "--\r\n")
            return parts;
        if (!body.sliced(at).startsWith("\r\n"))
            return std::nullopt;
        at += 2;
    }
}

QString text(FuzzedDataProvider &in)
{
    return Cp949::decode(QByteArray::fromStdString(in.ConsumeRandomLengthString(300)));
}

QByteArray bytes(FuzzedDataProvider &in)
{
    return QByteArray::fromStdString(in.ConsumeRandomLengthString(4000));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegralInRange<qint64>(0, 4102444800000LL), Qt::UTC);
    MultipartForm form;
    if (in.ConsumeBool()) {
        Forms::AnswerSave r;
        r.studentNo = text(in);
        r.password = text(in);
        r.lectureKey = text(in);
        r.submit = text(in);
        r.title = text(in);
        r.packet = bytes(in);
        form = Forms::answerSave(r, now);
        check(form.parts().back().value == r.packet);
    } else {
        Forms::CorrectionSave r;
        r.teacherNo = text(in);
        r.password = text(in);
        r.lectureKey = text(in);
        r.studentNo = text(in);
        r.packet = bytes(in);
        r.thumbnail = bytes(in);
        r.reportPoint = text(in);
        r.submit = text(in);
        form = Forms::correctionSave(r, now);
        check(form.parts()[5].value == r.packet && form.parts()[6].value == r.thumbnail);
        check(form.parts()[7].value == Cp949::encode(r.reportPoint));
    }
    const QByteArray prefix = "multipart/form-data; boundary=";
    check(form.contentType().startsWith(prefix));
    const QByteArray boundary = form.contentType().sliced(prefix.size());
    check(boundary == form.boundary() && !boundary.isEmpty());
    const auto parsed = parse(form.body(), boundary);
    check(parsed.has_value());
    const QList<MultipartForm::Part> &parts = form.parts();
    check(parsed->size() == size_t(parts.size()));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Parsed &p = (*parsed)[size_t(i)];
        // The closing delimiter follows an empty line: the last part reads with one line
        // break more, as the server has always received it.
        const QByteArray value = i + 1 == parts.size() ? parts[i].value + "\r\n" : parts[i].value;
        check(p.name == parts[i].name && p.isFile == parts[i].isFile && p.value == value);
        if (p.isFile)
            check(p.fileName == parts[i].fileName && p.contentType == parts[i].contentType);
    }
    return 0;
}
