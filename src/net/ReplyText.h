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

    bool hasValue = false; // the reply holds a 0x03

    bool accepted() const { return status == QLatin1String("200"); }
    // The message as the workspaces show it: the text up to the first 0x03; none without one.
    QString shownMessage() const { return hasValue ? message : QString(); }
    // The lecture key of the next save: the value after the first 0x03; an accepted reply
    // without one gives its text from the fifth character on, trimmed. An empty result keeps
    // the current key, and a refusal's message is never taken for a key.
    QString nextLectureKey(const QString &currentKey) const;

    static ReplyText parse(const QString &text);
    // The reply body as the server sends it: code-page-949 bytes.
    static ReplyText fromBytes(const QByteArray &body);
};
