#include "updater/ExecutableFormat.h"

#include "updater/BinaryReader.h"

#include <QSysInfo>

ExecutablePlatform ExecutablePlatform::host()
{
    const bool is64 = QT_POINTER_SIZE == 8;
    const bool bigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
#if defined(Q_OS_WIN)
#  if defined(Q_PROCESSOR_X86_64)
    constexpr quint16 machine = 0x8664;
#  elif defined(Q_PROCESSOR_X86_32)
    constexpr quint16 machine = 0x014C;
#  elif defined(Q_PROCESSOR_ARM_64)
    constexpr quint16 machine = 0xAA64;
#  else
    constexpr quint16 machine = 0;
#  endif
    return {Format::Pe, machine, is64, bigEndian};
#else
#  if defined(Q_PROCESSOR_X86_64)
    constexpr quint16 machine = 62;
#  elif defined(Q_PROCESSOR_X86_32)
    constexpr quint16 machine = 3;
#  elif defined(Q_PROCESSOR_ARM_64)
    constexpr quint16 machine = 183;
#  elif defined(Q_PROCESSOR_ARM_32)
    constexpr quint16 machine = 40;
#  elif defined(Q_PROCESSOR_RISCV)
    constexpr quint16 machine = 243;
#  else
    constexpr quint16 machine = 0;
#  endif
    return {Format::Elf, machine, is64, bigEndian};
#endif
}

namespace {

bool isElfExecutable(QByteArrayView bytes, const ExecutablePlatform &platform)
{
    BinaryReader r(bytes, platform.bigEndian);
    const quint64 headerSize = platform.is64 ? 64 : 52;
    if (!r.has(0, headerSize) || !bytes.startsWith(QByteArrayView("\x7F" "ELF")))
        return false;
    if (r.u8(4) != (platform.is64 ? 2 : 1) || r.u8(5) != (platform.bigEndian ? 2 : 1) || r.u8(6) != 1)
        return false;
    const quint16 type = r.u16(16);
    constexpr quint16 kExecutable = 2, kSharedObject = 3; // a position-independent program is the latter
    if (type != kExecutable && type != kSharedObject)
        return false;
    return platform.machine == 0 || r.u16(18) == platform.machine;
}

bool isPeExecutable(QByteArrayView bytes, const ExecutablePlatform &platform)
{
    const BinaryReader r(bytes);
    if (r.u16(0) != 0x5A4D)
        return false;
    const quint64 pe = r.u32(0x3C);
    if (r.u32(pe) != 0x00004550)
        return false;
    const quint16 machine = r.u16(pe + 4);
    const quint16 characteristics = r.u16(pe + 22);
    const quint16 magic = r.u16(pe + 24);
    constexpr quint16 kExecutableImage = 0x0002, kDll = 0x2000;
    return r.ok() && (platform.machine == 0 || machine == platform.machine)
        && (characteristics & kExecutableImage) && !(characteristics & kDll)
        && magic == (platform.is64 ? 0x20B : 0x10B);
}

} // namespace

bool isExecutableFor(QByteArrayView bytes, const ExecutablePlatform &platform)
{
    return platform.format == ExecutablePlatform::Format::Elf ? isElfExecutable(bytes, platform)
                                                              : isPeExecutable(bytes, platform);
}
