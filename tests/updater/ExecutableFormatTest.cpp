#include "updater/ExecutableFormat.h"
#include "ImageFixtures.h"
#include "TestSupport.h"

using fixtures::ElfOptions;
using fixtures::PeOptions;

TEST(ExecutableFormat, AcceptsOnlyProgramsOfThePlatform)
{
    const ExecutablePlatform linux64{ExecutablePlatform::Format::Elf, 62, true, false};
    const ExecutablePlatform windows32{ExecutablePlatform::Format::Pe, 0x014C, false, false};
    const ExecutablePlatform windows64{ExecutablePlatform::Format::Pe, 0x8664, true, false};

    auto elf = [](auto change) {
        ElfOptions o;
        change(o);
        return fixtures::elfImage(o);
    };
    auto pe = [](auto change) {
        PeOptions o;
        change(o);
        return fixtures::peImage(o);
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        ExecutablePlatform platform;
        bool accepted;
    };
    const Case cases[] = {
        {"x86-64 program", elf([](ElfOptions &) {}), linux64, true},
        {"position-independent program", elf([](ElfOptions &o) { o.type = 3; }), linux64, true},
        {"object file", elf([](ElfOptions &o) { o.type = 1; }), linux64, false},
        {"core dump", elf([](ElfOptions &o) { o.type = 4; }), linux64, false},
        {"ARM program", elf([](ElfOptions &o) { o.machine = 183; }), linux64, false},
        {"32-bit program", elf([](ElfOptions &o) { o.is64 = false; }), linux64, false},
        {"big-endian program", elf([](ElfOptions &o) { o.bigEndian = true; }), linux64, false},
        {"header cut off", elf([](ElfOptions &) {}).left(40), linux64, false},
        {"Windows program on Linux", pe([](PeOptions &) {}), linux64, false},
        {"32-bit Windows program", pe([](PeOptions &) {}), windows32, true},
        {"32-bit Windows program on 64-bit", pe([](PeOptions &) {}), windows64, false},
        {"64-bit Windows program",
         pe([](PeOptions &o) {
             o.pe32Plus = true;
             o.machine = 0x8664;
             o.characteristics = 0x0022;
         }),
         windows64, true},
        {"Windows DLL", pe([](PeOptions &o) { o.characteristics = 0x2102; }), windows32, false},
        {"Windows object without executable flag", pe([](PeOptions &o) { o.characteristics = 0x0100; }), windows32, false},
        {"ELF on Windows", elf([](ElfOptions &) {}), windows32, false},
        {"error page", QByteArray("<html><body>404 Not Found</body></html>"), linux64, false},
        {"error page on Windows", QByteArray("<html><body>404 Not Found</body></html>"), windows32, false},
        {"empty", QByteArray(), linux64, false},
        {"MZ only", QByteArray("MZ"), windows32, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isExecutableFor(c.bytes, c.platform), c.accepted) << c.name;
}

TEST(ExecutableFormat, TheBuiltProgramIsAnExecutableOfThisPlatform)
{
    const QByteArray program = testsupport::readFile(QStringLiteral(FAKE_MARUCLASS_NEW));
    EXPECT_TRUE(isExecutableFor(program, ExecutablePlatform::host()));
    EXPECT_FALSE(isExecutableFor(program.left(16), ExecutablePlatform::host()));
}
