#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A multipart/form-data body, written byte for byte as the course server expects it.
// Texts are sent as plain code-page-949 bytes, never encoded; parts keep the order in
// which they were added.
class MultipartForm {
public:
    // The boundary is "--------" followed by the local time as "mmddyyhhnnsszzz".
    explicit MultipartForm(const QDateTime &now = QDateTime::currentDateTime());

    static QByteArray boundaryFor(const QDateTime &time);

    void addField(const QString &name, const QString &value);
    void addFile(const QString &fieldName, const QString &contentType, const QString &fileName,
                 const QByteArray &bytes);

    const QByteArray &boundary() const { return m_boundary; }
    // "multipart/form-data; boundary=" + boundary
    QByteArray contentType() const;
    QByteArray body() const;

    struct Part {
        QByteArray name;
        QByteArray value; // field value or file bytes
        bool isFile = false;
        QByteArray contentType;
        QByteArray fileName;
    };
    const QList<Part> &parts() const { return m_parts; }

private:
    QByteArray m_boundary;
    QList<Part> m_parts;
};
