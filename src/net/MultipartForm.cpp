#include "net/MultipartForm.h"

#include "platform/Cp949.h"

MultipartForm::MultipartForm(const QDateTime &now)
    : m_boundary(boundaryFor(now))
{
}

QByteArray MultipartForm::boundaryFor(const QDateTime &time)
{
    return QByteArrayLiteral("--------") + time.toString(QStringLiteral("MMddyyHHmmsszzz")).toLatin1();
}

void MultipartForm::addField(const QString &name, const QString &value)
{
    m_parts.append({Cp949::encode(name), Cp949::encode(value), false, {}, {}});
}

void MultipartForm::addFile(const QString &fieldName, const QString &contentType, const QString &fileName,
                            const QByteArray &bytes)
{
    m_parts.append({Cp949::encode(fieldName), bytes, true, Cp949::encode(contentType), Cp949::encode(fileName)});
}

QByteArray MultipartForm::contentType() const
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + m_boundary;
}

QByteArray MultipartForm::body() const
{
    static const QByteArray crlf("\r\n");
    qsizetype size = 0;
    for (const Part &p : m_parts)
        size += p.value.size() + p.name.size() + p.fileName.size() + p.contentType.size() + 128 + m_boundary.size();
    QByteArray out;
    out.reserve(size + 2 * m_boundary.size() + 16);
    for (const Part &p : m_parts) {
        out += "--" + m_boundary + crlf;
        out += "Content-Disposition: form-data; name=\"" + p.name + '"';
        if (p.isFile) {
            out += "; filename=\"" + p.fileName + '"' + crlf;
            out += "Content-Type: " + p.contentType;
        }
        out += crlf + crlf;
        out += p.value;
        out += crlf;
    }
    out += crlf + "--" + m_boundary + "--" + crlf;
    return out;
}
