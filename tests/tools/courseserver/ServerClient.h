#pragma once

#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/FieldDefs.h"
#include "platform/RecordSet.h"

#include <QByteArray>
#include <QString>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

// What the tests of the stand-in server send: the program's forms, through a plain HTTP
// client, and raw bytes through a socket where a request must be broken on purpose.
namespace serverclient {

// An answer packet whose text tells it apart from every other.
inline QByteArray answerPacket(const QByteArray &studentNo, const QString &text)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, QString::fromLatin1(studentNo), text);
    return DataPacket::write(sheet);
}

inline QByteArray correctionPacket()
{
    return DataPacket::write(RecordSet(FieldLists::correction()));
}

struct Reply {
    int httpStatus = 0; // 0: no reply (connection failed or broke)
    QString text;       // the body, decoded from code page 949
    std::string error;  // what went wrong when there is no reply
    QString status() const { return text.left(3); }
    // The value after byte 0x03 (the next lecture key of a save).
    QByteArray value() const
    {
        const qsizetype at = text.indexOf(QChar(0x03));
        return at < 0 ? QByteArray() : text.mid(at + 1).trimmed().toLatin1();
    }
};

inline Reply post(httplib::Client &client, const httplib::MultipartFormDataItems &form)
{
    Reply reply;
    if (auto res = client.Post("/clientif", form)) {
        reply.httpStatus = res->status;
        reply.text = Cp949::decode(QByteArray::fromStdString(res->body));
    } else {
        reply.error = httplib::to_string(res.error());
    }
    return reply;
}

inline httplib::MultipartFormDataItems saveForm(const QByteArray &studentNo, const QByteArray &password,
                                                const QByteArray &key, const QByteArray &packet)
{
    return {
        {"flag", "S002", "", ""},
        {"student_no", studentNo.toStdString(), "", ""},
        {"password", password.toStdString(), "", ""},
        {"lecturekey", key.toStdString(), "", ""},
        {"title", "title", "", ""},
        {"file", packet.toStdString(), "Answer", "multipart/form-data"},
    };
}

struct Correction {
    QByteArray teacherNo;
    QByteArray password;
    QByteArray key;
    QByteArray studentNo;
};

inline httplib::MultipartFormDataItems correctionForm(const Correction &c, const QByteArray &thumbnail)
{
    return {
        {"flag", "T002", "", ""},
        {"teacher_no", c.teacherNo.toStdString(), "", ""},
        {"password", c.password.toStdString(), "", ""},
        {"lecturekey", c.key.toStdString(), "", ""},
        {"student_no", c.studentNo.toStdString(), "", ""},
        {"file", correctionPacket().toStdString(), "Teacher", "multipart/form-data"},
        {"thumbnail", thumbnail.toStdString(), "thumStream", "multipart/form-data"},
        {"report_point", "87", "", ""},
        {"submit", "N", "", ""},
    };
}

// A plain TCP connection to 127.0.0.1, for requests no well-behaved client sends.
class RawConnection {
public:
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return m_fd >= 0; }

    // Sends as much as the connection takes within waitMs; the number of bytes sent.
    qint64 send(const QByteArray &bytes, int waitMs = 1000)
    {
        qint64 sent = 0;
        while (sent < bytes.size()) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, waitMs) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                break;
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += n;
        }
        return sent;
    }

    // True when the server has answered something (or hung up) already.
    bool answered() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // Everything the server sends until it closes the connection or waitMs pass in silence.
    QByteArray receive(int waitMs)
    {
        QByteArray got;
        char buffer[4096];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                return got;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return got;
            got.append(buffer, n);
        }
    }

    // The status code of an HTTP reply, or 0.
    static int statusOf(const QByteArray &reply)
    {
        return reply.startsWith("HTTP/1.") ? reply.mid(9, 3).toInt() : 0;
    }

private:
    int m_fd = -1;
};

} // namespace serverclient
