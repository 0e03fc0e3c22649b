#include "CourseServer.h"

#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

#include <QRandomGenerator>
#include <httplib.h>

namespace {

// Numbers and topics in addresses: letters, digits, "-" and "_" only.
const char *kIdPattern = "([0-9A-Za-z_-]{1,32})";

QByteArray field(const httplib::Request &req, const char *name)
{
    if (!req.has_file(name))
        return {};
    QByteArray value = QByteArray::fromStdString(req.get_file_value(name).content);
    // The program's form carries one CR LF more before the closing boundary, so the last
    // part arrives with it.
    if (value.endsWith("\r\n"))
        value.chop(2);
    return value;
}

void reply(httplib::Response &res, const QString &text)
{
    res.set_content(Cp949::encode(text).toStdString(), "text/plain");
}

QByteArray newLectureKey()
{
    QByteArray key(12, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 3);
    return "LK" + key.toHex().toUpper();
}

QString packetProblem(const QByteArray &packet, std::initializer_list<const char *> required)
{
    try {
        const RecordSet set = DataPacket::read(packet);
        for (const char *name : required)
            if (set.fieldIndex(QString::fromLatin1(name)) < 0)
                return QStringLiteral("%1 항목이 없습니다.").arg(QString::fromLatin1(name));
        return QString();
    } catch (const MaruError &e) {
        return e.message();
    }
}

const char *kDiscussionPage = R"(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>토의사항</title>
<style>body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:18px;color:#601540}
li{margin:6px 0}</style></head>
<body><h1>토의사항</h1>
<ol>
<li>주인공이 여행에서 만난 사람들 가운데 가장 기억에 남는 사람은 누구인가요? 그 까닭은 무엇인가요?</li>
<li>"길들인다"는 말은 어떤 뜻일까요? 내 주변에서 예를 찾아 봅시다.</li>
<li>이 책을 읽고 달라진 내 생각을 한 문장으로 써 봅시다.</li>
</ol></body></html>)";

} // namespace

CourseServer::CourseServer(CourseStore &store)
    : m_store(store)
    , m_server(std::make_unique<httplib::Server>())
{
    routes();
}

CourseServer::~CourseServer()
{
    stop();
}

void CourseServer::routes()
{
    httplib::Server &s = *m_server;
    s.set_payload_max_length(kMaxRequestBytes);
    s.set_read_timeout(30, 0);
    s.set_write_timeout(30, 0);

    s.Get(std::string("/answers/") + kIdPattern + "\\.xml", [this](const httplib::Request &req, httplib::Response &res) {
        if (auto packet = m_store.answer(QByteArray::fromStdString(req.matches[1])))
            res.set_content(packet->toStdString(), "text/xml");
        else
            res.status = 404;
    });
    s.Get(std::string("/corrections/") + kIdPattern + "\\.xml", [this](const httplib::Request &req, httplib::Response &res) {
        if (auto packet = m_store.correction(QByteArray::fromStdString(req.matches[1])))
            res.set_content(packet->toStdString(), "text/xml");
        else
            res.status = 404;
    });
    s.Get(std::string("/thumbnails/") + kIdPattern + "\\.jpg", [this](const httplib::Request &req, httplib::Response &res) {
        if (auto jpeg = m_store.thumbnail(QByteArray::fromStdString(req.matches[1])))
            res.set_content(jpeg->toStdString(), "image/jpeg");
        else
            res.status = 404;
    });
    s.Get(std::string("/discussion/") + kIdPattern, [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kDiscussionPage, "text/html; charset=utf-8");
    });
    s.Get("/health", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    s.Post("/clientif", [this](const httplib::Request &req, httplib::Response &res) { clientIf(req, res); });
}

void CourseServer::clientIf(const httplib::Request &req, httplib::Response &res)
{
    switch (m_fault.load()) {
    case Fault::Http500:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
    case Fault::Refuse:
        reply(res, QStringLiteral("500 지금은 저장할 수 없습니다."));
        return;
    case Fault::Stall:
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.status = 503;
        return;
    case Fault::None:
        break;
    }
    if (!req.is_multipart_form_data()) {
        res.status = 400;
        return;
    }
    const QByteArray flag = field(req, "flag");
    const QByteArray password = field(req, "password");
    const QByteArray lectureKey = field(req, "lecturekey");
    const QByteArray studentNo = field(req, "student_no");
    const QByteArray packet = field(req, "file");

    if (flag == "S002") {
        if (!m_store.checkPassword(studentNo, password)) {
            reply(res, QStringLiteral("401 학번 또는 비밀번호가 올바르지 않습니다."));
            return;
        }
        if (m_store.lectureKey(studentNo) != lectureKey) {
            reply(res, QStringLiteral("403 강의 정보가 맞지 않습니다. 다시 접속해 주세요."));
            return;
        }
        const QString problem = packetProblem(packet, {"USER_ID", "NType"});
        if (!problem.isEmpty()) {
            reply(res, QStringLiteral("400 답안을 읽을 수 없습니다. ") + problem);
            return;
        }
        m_store.saveAnswer(studentNo, packet, field(req, "title"));
        const QByteArray key = newLectureKey();
        m_store.setLectureKey(studentNo, key);
        reply(res, QStringLiteral("200 저장되었습니다.") + QChar(0x03) + QString::fromLatin1(key));
        return;
    }
    if (flag == "T002") {
        const QByteArray teacherNo = field(req, "teacher_no");
        if (!m_store.checkPassword(teacherNo, password)) {
            reply(res, QStringLiteral("401 교사 번호 또는 비밀번호가 올바르지 않습니다."));
            return;
        }
        const QString problem = packetProblem(packet, {"PAGE", "NType"});
        if (!problem.isEmpty()) {
            reply(res, QStringLiteral("400 첨삭 자료를 읽을 수 없습니다. ") + problem);
            return;
        }
        const QByteArray thumbnail = field(req, "thumbnail");
        try {
            Jpeg::readSize(thumbnail);
        } catch (const MaruError &) {
            reply(res, QStringLiteral("400 미리보기 그림이 JPEG가 아닙니다."));
            return;
        }
        const bool submitted = field(req, "submit") == "Y";
        m_store.saveCorrection(studentNo, teacherNo, packet, thumbnail, field(req, "report_point"), submitted);
        reply(res, submitted ? QStringLiteral("200 첨삭을 제출했습니다.") : QStringLiteral("200 첨삭을 저장했습니다."));
        return;
    }
    reply(res, QStringLiteral("400 알 수 없는 요청입니다."));
}

int CourseServer::bind(const QString &host, int port)
{
    const std::string h = host.toStdString();
    m_port = port == 0 ? m_server->bind_to_any_port(h) : (m_server->bind_to_port(h, port) ? port : -1);
    return m_port;
}

void CourseServer::serve()
{
    m_server->listen_after_bind();
}

int CourseServer::start(const QString &host, int port)
{
    if (bind(host, port) <= 0)
        throw std::runtime_error("cannot bind the course server");
    m_thread = std::thread([this] { serve(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void CourseServer::stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString CourseServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
