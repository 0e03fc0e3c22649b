#pragma once

#include <QByteArray>
#include <QString>

// The reply text of an upload: characters 1–3 the status ("200" = accepted), one separator,
// a message up to the first 0x03, and a value after it trimmed of spaces and control
// characters at both ends.
struct ReplyText {
    QString text;    // the whole reply, unchanged
    QString status;  // first three characters (fewer when the reply is shorter)
    QString message; // from the fifth character up to the first 0x03
    QString value;   // after the first 0x03, trimmed

    bool accepted() const { return status == QLatin1String("200"); }

    static ReplyText parse(const QString &text);
    // The reply body as the server sends it: code-page-949 bytes.
    static ReplyText fromBytes(const QByteArray &body);
};
