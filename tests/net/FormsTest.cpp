// The correction request T002 as the course server receives it.
#include "LoopbackServer.h"
#include "net/Forms.h"
#include "net/ServerConfig.h"
#include "net/Transfer.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "TestSupport.h"

#include <map>

namespace {

const QDateTime kTime(QDate(2026, 11, 30), QTime(17, 8, 9, 7));

// A small correction: texts with characters only code page 949 holds, a packet and a
// thumbnail holding bytes that look like the form's own separators.
Forms::CorrectionSave smallCorrection()
{
    return {QStringLiteral("T100"),
            QStringLiteral("비번똠"),
            QStringLiteral("LK-7"),
            QStringLiteral("20260001"),
            QByteArray("<DATAPACKET>\r\n--x</DATAPACKET>"),
            QByteArray("\xff\xd8\x00\r\n\x03\xff\xd9", 8),
            QStringLiteral(" 80 "),
            QStringLiteral("N")};
}

} // namespace

TEST(CorrectionForm, BodyBytesExactly)
{
    const Forms::CorrectionSave c = smallCorrection();
    const MultipartForm form = Forms::correctionSave(c, kTime);
    const QByteArray b("--------113026170809007");
    ASSERT_EQ(form.boundary(), b);
    auto text = [&](const char *name, const QByteArray &value) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    auto file = [&](const char *name, const char *fileName, const QByteArray &bytes) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName
            + "\"\r\nContent-Type: multipart/form-data\r\n\r\n" + bytes + "\r\n";
    };
    const QByteArray expected = text("flag", "T002") + text("teacher_no", "T100")
        + text("password", Cp949::encode(QStringLiteral("비번똠"))) + text("lecturekey", "LK-7")
        + text("student_no", "20260001") + file("file", "Teacher", c.packet)
        + file("thumbnail", "thumStream", c.thumbnail) + text("report_point", " 80 ") + text("submit", "N")
        + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(form.body(), expected);
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + b);
}

// The order of the parts is fixed by the exact bytes above; here a parser of its own reads
// every part back.
TEST(CorrectionForm, AnIndependentParserReadsEveryPart)
{
    std::map<std::string, httplib::MultipartFormData> parts;
    LoopbackServer server([&](httplib::Server &s) {
        s.Post("/clientif", [&](const httplib::Request &req, httplib::Response &res) {
            for (const auto &[name, f] : req.files)
                parts[name] = f;
            res.set_content("200 ok", "text/plain");
        });
    });
    ServerConfig::setBaseUrl(server.url(""));
    RecordingDialogs dialogs;
    const Forms::CorrectionSave c = smallCorrection();
    for (const QString &submit : {QStringLiteral("N"), QStringLiteral("Y")}) {
        parts.clear();
        Forms::CorrectionSave request = c;
        request.submit = submit;
        ASSERT_EQ(PostForm(Forms::correctionSave(request)), QStringLiteral("200 ok"));
        std::vector<std::string> names;
        for (const auto &[name, f] : parts)
            names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"file", "flag", "lecturekey", "password", "report_point",
                                                   "student_no", "submit", "teacher_no", "thumbnail"}));
        struct Expected {
            const char *name;
            QByteArray content;
            const char *fileName;
        };
        const Expected expected[] = {
            {"flag", "T002", ""},
            {"teacher_no", "T100", ""},
            {"password", Cp949::encode(QStringLiteral("비번똠")), ""},
            {"lecturekey", "LK-7", ""},
            {"student_no", "20260001", ""},
            {"file", c.packet, "Teacher"},
            {"thumbnail", c.thumbnail, "thumStream"},
            {"report_point", " 80 ", ""}, // the point box's text goes unchanged
            // The last part carries the body's extra CR LF before the closing boundary.
            {"submit", submit.toLatin1() + "\r\n", ""},
        };
        for (const Expected &e : expected) {
            const httplib::MultipartFormData &p = parts[e.name];
            EXPECT_EQ(QByteArray::fromStdString(p.content), e.content) << e.name;
            EXPECT_EQ(p.filename, e.fileName) << e.name;
            EXPECT_EQ(p.content_type, *e.fileName ? "multipart/form-data" : "") << e.name;
        }
    }
}
