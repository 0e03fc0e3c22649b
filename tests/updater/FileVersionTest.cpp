#include "updater/FileVersion.h"

#include "ImageFixtures.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

using fixtures::ElfOptions;
using fixtures::PeOptions;

namespace {

// An icon resource with a version-shaped payload of its own sits before the version
// resource: only type 16 may be read.
PeOptions windowsProgram(bool pe32Plus, std::array<quint16, 4> version)
{
    PeOptions o;
    o.pe32Plus = pe32Plus;
    o.machine = pe32Plus ? 0x8664 : 0x014C;
    o.characteristics = pe32Plus ? 0x0022 : 0x0102;
    o.resources = {{3, fixtures::versionInfo({7, 7, 7, 7})}, {16, fixtures::versionInfo(version)}};
    return o;
}

} // namespace

TEST(FileVersion, ReadsTheFileVersionOfAWindowsProgram)
{
    struct Case {
        bool pe32Plus;
        std::array<quint16, 4> version;
        const char *text;
    };
    const Case cases[] = {
        {false, {1, 0, 0, 5}, "1.0.0.5"},
        {true, {2, 13, 65535, 0}, "2.13.65535.0"},
    };
    for (const Case &c : cases) {
        const QByteArray image = fixtures::peImage(windowsProgram(c.pe32Plus, c.version));
        const auto v = FileVersion::fromImage(image);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(FileVersion::text(*v), QString::fromLatin1(c.text));
    }
}

TEST(FileVersion, AWindowsProgramWithoutVersionResourceHasNone)
{
    PeOptions noResources;
    EXPECT_FALSE(FileVersion::fromPe(fixtures::peImage(noResources)));
    PeOptions iconOnly;
    iconOnly.resources = {{3, QByteArray(64, 'i')}};
    EXPECT_FALSE(FileVersion::fromPe(fixtures::peImage(iconOnly)));
    PeOptions notAVersionInfo;
    notAVersionInfo.resources = {{16, QByteArray(120, 'v')}};
    EXPECT_FALSE(FileVersion::fromPe(fixtures::peImage(notAVersionInfo)));
}

TEST(FileVersion, DamagedImagesGiveTheVersionOrNothingAndNeverReadOutside)
{
    const QByteArray pe = fixtures::peImage(windowsProgram(false, {3, 1, 4, 1}));
    ElfOptions elfOptions;
    elfOptions.version = std::array<quint32, 4>{3, 1, 4, 1};
    const QByteArray elf = fixtures::elfImage(elfOptions);
    const QString expected = QStringLiteral("3.1.4.1");

    for (const QByteArray &image : {pe, elf}) {
        // Every cut-off copy: each byte of it must be a real copy so a read past the end shows
        // under a memory checker.
        for (qsizetype n = 0; n < image.size(); ++n) {
            const QByteArray cut(image.constData(), n);
            if (const auto v = FileVersion::fromImage(cut))
                EXPECT_EQ(FileVersion::text(*v), expected) << "cut at " << n;
        }
        // Every byte changed to values that make offsets and counts go wild.
        for (qsizetype i = 0; i < image.size(); ++i) {
            for (char value : {'\xFF', '\x80', '\x00'}) {
                QByteArray damaged = image;
                damaged[i] = value;
                (void)FileVersion::fromImage(damaged);
            }
        }
    }
    EXPECT_EQ(FileVersion::text(*FileVersion::fromImage(pe)), expected);
    EXPECT_EQ(FileVersion::text(*FileVersion::fromImage(elf)), expected);
    // Too short for its header: nothing.
    EXPECT_FALSE(FileVersion::fromImage(pe.left(0x50)));
    EXPECT_FALSE(FileVersion::fromImage(elf.left(40)));
}

TEST(FileVersion, ReadsTheVersionNoteOfAnElfOfEitherClassAndByteOrder)
{
    for (bool is64 : {false, true}) {
        for (bool big : {false, true}) {
            ElfOptions o;
            o.is64 = is64;
            o.bigEndian = big;
            o.version = std::array<quint32, 4>{1, 2, 70000, 4};
            const auto v = FileVersion::fromElf(fixtures::elfImage(o));
            ASSERT_TRUE(v) << "64-bit " << is64 << " big-endian " << big;
            EXPECT_EQ(FileVersion::text(*v), QStringLiteral("1.2.70000.4"));
            o.version.reset();
            EXPECT_FALSE(FileVersion::fromElf(fixtures::elfImage(o)));
        }
    }
}

TEST(FileVersion, WorkStaysLinearInTheFileHoweverItsTablesPoint)
{
    // 65,535 section headers over one block of 64 KiB of notes: read naively, every header
    // sends the reader over the block again (hundreds of millions of notes).
    struct Case {
        const char *what;
        int sections;
        int emptyNotes;
        int shift;
        bool withVersion;
    };
    const Case cases[] = {
        {"every section names the same block", 65535, 5461, 0, false},
        {"sections name overlapping, unequal areas", 65535, 5461, 1, false},
        {"the version note behind many empty notes", 65535, 5461, 7, true},
        {"one section, a long block, the version at its end", 1, 350000, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto version = c.withVersion ? std::optional(std::array<quint32, 4>{1, 2, 3, 4}) : std::nullopt;
        const QByteArray image = fixtures::crowdedElf(c.sections, c.emptyNotes, c.shift, version);
        quint64 bytesRead = 0;
        const auto found = FileVersion::fromImage(image, &bytesRead);
        EXPECT_LE(bytesRead, 3 * quint64(image.size()));
        if (c.withVersion) {
            ASSERT_TRUE(found);
            EXPECT_EQ(FileVersion::text(*found), QStringLiteral("1.2.3.4"));
        } else {
            EXPECT_FALSE(found);
        }
    }
}

TEST(FileVersion, TablesOfEntriesSmallerThanAnEntryNameNothing)
{
    // A header and one entry (160 bytes) whose section and segment tables claim 65,535 entries of 0 or 2
    // bytes each: walked as given, the same few bytes are read again for every entry.
    for (quint16 entrySize : {0, 2}) {
        SCOPED_TRACE(entrySize);
        QByteArray image(160, '\0');
        image.replace(0, 7, QByteArrayView("\x7F" "ELF\x02\x01\x01", 7));
        auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, image.data() + at); };
        auto put64 = [&](int at, quint64 v) { qToLittleEndian(v, image.data() + at); };
        put64(0x20, 0x40); // segment table
        put64(0x28, 0x40); // section table
        put16(0x36, entrySize);
        put16(0x38, 0xFFFF);
        put16(0x3A, entrySize);
        put16(0x3C, 0xFFFF);
        qToLittleEndian<quint32>(4, image.data() + 0x40); // a note segment, if read as one
        qToLittleEndian<quint32>(7, image.data() + 0x44); // a note section, if read as one
        quint64 bytesRead = 0;
        EXPECT_FALSE(FileVersion::fromImage(image, &bytesRead));
        EXPECT_LE(bytesRead, 3 * quint64(image.size()));
    }
}

TEST(FileVersion, OfBuiltProgramsAndMissingFiles)
{
    // Programs linked with maru_add_version_note(): an explicit version and the project's.
    EXPECT_EQ(FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_OLD)), QStringLiteral("0.9.8.70000"));
    QString project = QStringLiteral(MARU_PROJECT_VERSION);
    while (project.count(QLatin1Char('.')) < 3)
        project += QStringLiteral(".0");
    EXPECT_EQ(FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_NEW)), project);
    // The same program without the note, and files that are no program.
    EXPECT_EQ(FileVersion::ofFile(QStringLiteral(FAKE_MARUCLASS_BARE)), QString());
    QTemporaryDir dir;
    EXPECT_EQ(FileVersion::ofFile(dir.filePath(QStringLiteral("maruclass"))), QString());
    EXPECT_EQ(FileVersion::ofFile(dir.path()), QString());
    testsupport::writeFile(dir.filePath(QStringLiteral("empty")), QByteArray());
    EXPECT_EQ(FileVersion::ofFile(dir.filePath(QStringLiteral("empty"))), QString());
    // A Windows program on disk.
    testsupport::writeFile(dir.filePath(QStringLiteral("maruclass.exe")),
                           fixtures::peImage(windowsProgram(false, {1, 0, 0, 5})));
    EXPECT_EQ(FileVersion::ofFile(dir.filePath(QStringLiteral("maruclass.exe"))), QStringLiteral("1.0.0.5"));
}

#ifdef MARUCLASS_VERSION_RC
// The Windows build's version resource is generated from the same version as the note the
// update program reads here: a Windows updater reads the same four numbers.
TEST(FileVersion, TheWindowsVersionResourceCarriesTheVersionOfTheProgram)
{
    const QString rc = QString::fromUtf8(testsupport::readFile(QStringLiteral(MARUCLASS_VERSION_RC)));
    const QString elf = FileVersion::ofFile(QStringLiteral(MARUCLASS_PROGRAM));
    ASSERT_FALSE(elf.isEmpty());
    const QString numbers = QString(elf).replace(QLatin1Char('.'), QLatin1Char(','));
    const QStringList lines = rc.split(QLatin1Char('\n'));
    auto line = [&](const QString &start) {
        for (const QString &l : lines) {
            if (l.trimmed().startsWith(start))
                return l.trimmed();
        }
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("FILEVERSION ")), QStringLiteral("FILEVERSION ") + numbers) << rc.toStdString();
    EXPECT_EQ(line(QStringLiteral("PRODUCTVERSION ")), QStringLiteral("PRODUCTVERSION ") + numbers);
    EXPECT_EQ(line(QStringLiteral("VALUE \"FileVersion\"")), QStringLiteral("VALUE \"FileVersion\", \"%1\"").arg(elf));
    EXPECT_EQ(line(QStringLiteral("VALUE \"ProductVersion\"")),
              QStringLiteral("VALUE \"ProductVersion\", \"%1\"").arg(elf));
    EXPECT_EQ(line(QStringLiteral("VALUE \"OriginalFilename\"")), QStringLiteral("VALUE \"OriginalFilename\", \"maruclass.exe\""));
    EXPECT_TRUE(rc.contains(QStringLiteral("VS_VERSION_INFO VERSIONINFO")));
}
#endif
