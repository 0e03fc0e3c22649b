#pragma once

#include <QString>

// Where the programs find what lies around them, wherever they were put.
//
// The programs (maruclass, Geulmaru_Update) and the web view module lie together in one
// folder: the build's bin/ folder, a folder copied as a whole (a per-user install, Windows),
// or <prefix>/lib/maruclass of an installed package, with links in <prefix>/bin. Everything
// they need is found from the folder of the running program, never from a path fixed when
// they were built.
namespace InstallLayout {

// The programs' folder below the install prefix ("lib/maruclass").
QString programFolder();

// The system configuration folder of a program installed in <prefix>/lib/maruclass:
// <prefix>/etc/maruclass, and /etc/maruclass for the prefix /usr (the system's own
// packages). Empty for a program that lies anywhere else, and on Windows.
QString systemConfigDir(const QString &programDir);

// The file name that belongs to the program in programDir: beside the program when it is
// there, otherwise in the system configuration folder when it is there, otherwise the path
// beside the program (which then does not exist).
QString configFile(const QString &programDir, const QString &name);

} // namespace InstallLayout
