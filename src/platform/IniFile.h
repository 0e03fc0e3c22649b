#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A read-only INI file as the platform's profile reader sees it: [section] headers and
// key=value lines; section and key names compared without regard to case; values are the
// raw bytes after the first "=", trimmed of blanks at both ends. Later duplicates lose.
class IniFile {
public:
    IniFile() = default;
    // A missing or unreadable file gives an empty IniFile (every key missing).
    static IniFile load(const QString &path);
    static IniFile fromBytes(const QByteArray &bytes);

    std::optional<QByteArray> value(const QString &section, const QString &key) const;

    // A Base64-coded code-page-949 text: the default (not decoded) when the key is missing,
    // empty when present but empty. Text that is not valid Base64 decodes to what can be
    // made of it: the program never reports a configuration problem.
    QString base64Text(const QString &section, const QString &key, const QString &defaultText) const;

private:
    struct Entry {
        QString section;
        QString key;
        QByteArray value;
    };
    QList<Entry> m_entries;
};
