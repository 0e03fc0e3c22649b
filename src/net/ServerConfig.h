#pragma once

#include <QString>

class IniFile;

// The server address of the running program, read once at start-up from "maruclass.ini".
extern QString BaseURL;     // the decoded base URL, exactly as configured
extern QString ClientIfURL; // BaseURL + "/clientif": the address of every upload

namespace ServerConfig {

inline constexpr const char *kIniName = "maruclass.ini";
inline constexpr const char *kSection = "CONFIG";

// The built-in default base URL (the course's web server).
QString defaultBaseUrl();
// The built-in default title.
QString defaultTitle();

struct Settings {
    QString baseUrl;
    QString title;
};

// Reads "URL" and "title" of the CONFIG section: Base64 values, defaults when missing.
Settings read(const IniFile &ini);

// Path of "maruclass.ini": beside the running program, or else in the system configuration
// folder of an installed program (InstallLayout::configFile).
QString iniPath();

// Reads the configuration beside the program into BaseURL and ClientIfURL; returns the title.
QString loadGlobals();

// Sets BaseURL and ClientIfURL (no slash added or removed).
void setBaseUrl(const QString &url);

} // namespace ServerConfig
