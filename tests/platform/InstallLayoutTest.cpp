/*
 * Checks how InstallLayout finds configuration for an installed program. systemConfigDir maps a
 * program folder of the form <prefix>/lib/maruclass to <prefix>/etc/maruclass, with /usr going to
 * /etc, and returns an empty string for any other folder. configFile prefers the named file beside
 * the program, falls back to the one in that system folder, and returns the path beside the
 * program when neither exists.
 */
#include "platform/InstallLayout.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(InstallLayout, TheSystemConfigurationFolderFollowsThePrefixOfAnInstalledProgram)
{
    // A trailing slash or a .. step gives the same answer as the plain path; the last component
    // must be exactly maruclass directly under lib, so maruclass2 or a deeper folder yields no
    // system folder.
    const struct {
        const char *programDir;
        const char *configDir;
    } cases[] = {
        {"/usr/lib/maruclass", "/etc/maruclass"}, // the system's package
        {"/usr/lib/maruclass/", "/etc/maruclass"},
        {"/usr/lib/../lib/maruclass", "/etc/maruclass"},
        {"/usr/local/lib/maruclass", "/usr/local/etc/maruclass"},
        {"/home/학생/.local/lib/maruclass", "/home/학생/.local/etc/maruclass"},
        {"/opt/school/lib/maruclass", "/opt/school/etc/maruclass"},
        // Anywhere else the programs keep everything beside them.
        {"/work/maruclass/build/bin", ""},
        {"/usr/bin", ""},
        {"/usr/lib", ""},
        {"/usr/lib/maruclass2", ""},
        {"/usr/lib/maruclass/old", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.programDir);
        EXPECT_EQ(
            InstallLayout::systemConfigDir(QString::fromUtf8(c.programDir)), QString::fromUtf8(c.configDir));
    }
}

// A prefix with its programs' folder and configuration folder; the file in each as told.
TEST(InstallLayout, AFileBesideTheProgramComesBeforeTheSystemConfiguration)
{
    // The temporary prefix gives the programs folder the lib/maruclass shape, so its system folder
    // is the etc/maruclass made beside it.
    QTemporaryDir prefix;
    const QString programs = prefix.filePath(QStringLiteral("lib/maruclass"));
    const QString config = prefix.filePath(QStringLiteral("etc/maruclass"));
    ASSERT_TRUE(QDir().mkpath(programs));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString beside = QDir(programs).filePath(QStringLiteral("maruclass.ini"));
    const QString system = QDir(config).filePath(QStringLiteral("maruclass.ini"));
    const struct {
        const char *what;
        bool besideExists;
        bool systemExists;
        QString found;
    } cases[] = {
        {"neither: the path beside, which does not exist", false, false, beside},
        {"only the system's", false, true, system},
        {"only beside", true, false, beside},
        {"both: beside", true, true, beside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first, so a file written by an earlier case cannot decide this
        // one.
        QFile::remove(beside);
        QFile::remove(system);
        if (c.besideExists)
            testsupport::writeFile(beside, "[CONFIG]\n");
        if (c.systemExists)
            testsupport::writeFile(system, "[CONFIG]\n");
        EXPECT_EQ(InstallLayout::configFile(programs, QStringLiteral("maruclass.ini")), c.found);
    }
    // A program folder of another shape has no system configuration to fall back on.
    testsupport::writeFile(prefix.filePath(QStringLiteral("etc/maruclass/logo.gif")), "GIF89a");
    EXPECT_EQ(InstallLayout::configFile(prefix.filePath(QStringLiteral("bin")), QStringLiteral("logo.gif")),
        prefix.filePath(QStringLiteral("bin/logo.gif")));
}

} // namespace
