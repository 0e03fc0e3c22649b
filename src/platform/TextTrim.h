#pragma once

#include <QString>

// Trims spaces and control characters (everything up to U+0020) at both ends, as the
// platform's Trim did. QString::trimmed() would also take other Unicode blanks.
inline QString trimControl(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}
