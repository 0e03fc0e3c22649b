#include "net/ServerConfig.h"

#include "platform/IniFile.h"
#include "platform/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>

QString BaseURL;
QString ClientIfURL;

namespace ServerConfig {

QString defaultBaseUrl()
{
    return QStringLiteral("http://www.maruclass.co.kr");
}

QString defaultTitle()
{
    return QStringLiteral("노을결 첨삭에디터");
}

Settings read(const IniFile &ini)
{
    return {ini.base64Text(QString::fromLatin1(kSection), QStringLiteral("URL"), defaultBaseUrl()),
            ini.base64Text(QString::fromLatin1(kSection), QStringLiteral("title"), defaultTitle())};
}

QString iniPath()
{
    return InstallLayout::configFile(QCoreApplication::applicationDirPath(), QString::fromLatin1(kIniName));
}

void setBaseUrl(const QString &url)
{
    BaseURL = url;
    ClientIfURL = url + QStringLiteral("/clientif");
}

QString loadGlobals()
{
    const Settings s = read(IniFile::load(iniPath()));
    setBaseUrl(s.baseUrl);
    return s.title;
}

} // namespace ServerConfig
