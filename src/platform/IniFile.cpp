#include "platform/IniFile.h"

#include "platform/Base64.h"
#include "platform/Cp949.h"

#include <QFile>

IniFile IniFile::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return IniFile();
    return fromBytes(f.read(1 << 20)); // a configuration file is small; ignore anything huge
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    QString section;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            if (end > 0)
                section = Cp949::decode(line.mid(1, end - 1).trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = Cp949::decode(line.left(eq).trimmed());
        bool seen = false;
        for (const auto &e : ini.m_entries)
            seen = seen || (e.section.compare(section, Qt::CaseInsensitive) == 0
                            && e.key.compare(key, Qt::CaseInsensitive) == 0);
        if (!seen)
            ini.m_entries.append({section, key, line.mid(eq + 1).trimmed()});
    }
    return ini;
}

std::optional<QByteArray> IniFile::value(const QString &section, const QString &key) const
{
    for (const auto &e : m_entries) {
        if (e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    }
    return std::nullopt;
}

QString IniFile::base64Text(const QString &section, const QString &key, const QString &defaultText) const
{
    const auto raw = value(section, key);
    if (!raw)
        return defaultText;
    if (raw->isEmpty())
        return QString();
    if (auto decoded = Base64::decode(*raw))
        return Cp949::decode(*decoded);
    // Not valid Base64: decode leniently, as a MIME decoder would, skipping what it cannot read.
    return Cp949::decode(QByteArray::fromBase64(*raw));
}
