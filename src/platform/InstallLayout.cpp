#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

#ifndef MARU_INSTALL_APPDIR
#  define MARU_INSTALL_APPDIR "lib/maruclass"
#endif

namespace InstallLayout {

QString programFolder()
{
    return QStringLiteral(MARU_INSTALL_APPDIR);
}

QString systemConfigDir(const QString &programDir)
{
#if defined(Q_OS_WIN)
    // A Windows program folder keeps its configuration beside the programs.
    Q_UNUSED(programDir);
    return QString();
#else
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(programDir));
    const QString tail = QLatin1Char('/') + programFolder();
    if (!dir.endsWith(tail))
        return QString();
    const QString prefix = dir.left(dir.size() - tail.size());
    // The system's packages keep their configuration in /etc, every other prefix in its own
    // etc/ folder (as the GNU install folders have it).
    const QString etc
        = prefix == QLatin1String("/usr") ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc");
    return etc + QStringLiteral("/maruclass");
#endif
}

QString configFile(const QString &programDir, const QString &name)
{
    const QString beside = QDir(programDir).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString system = systemConfigDir(programDir);
    if (!system.isEmpty() && QFileInfo::exists(QDir(system).filePath(name)))
        return QDir(system).filePath(name);
    return beside;
}

} // namespace InstallLayout
