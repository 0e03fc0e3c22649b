// Downloaded program files come from outside: the version reader and the program check must
// take any bytes, within their stated bounds of work; a signature check on them must never
// pass for bytes that were not signed.
#include "updater/ExecutableFormat.h"
#include "updater/FileVersion.h"
#include "updater/UpdateSignature.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An Ed25519 public key of a key pair made for this target; its private half is not kept.
const QByteArray kKey = QByteArrayLiteral("-----BEGIN PUBLIC KEY-----\n"
                                          "MCowBQYDK2VwAyEAPsxFdAURjThtbNV3aq2xBS+Mzc49/MFbIuUGuQR7cbY=\n"
                                          "-----END PUBLIC KEY-----\n");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView image(reinterpret_cast<const char *>(data), qsizetype(size));
    const quint64 bound = 3 * quint64(size);
    quint64 read = 0;
    const auto any = FileVersion::fromImage(image, &read);
    check(read <= bound);
    const auto pe = FileVersion::fromPe(image, &read);
    check(read <= bound);
    const auto elf = FileVersion::fromElf(image, &read);
    check(read <= bound);
    check(!any || any == pe || any == elf);
    if (any)
        check(!FileVersion::text(*any).isEmpty());

    using F = ExecutablePlatform::Format;
    const ExecutablePlatform platforms[] = {
        ExecutablePlatform::host(),          {F::Elf, 0, false, true}, {F::Elf, 62, true, false},
        {F::Pe, 0x8664, true, false}, {F::Pe, 0, false, false},
    };
    for (const ExecutablePlatform &p : platforms)
        (void)isExecutableFor(image, p);

    // One input in eight: the last 64 bytes as a signature of the rest, and the whole input as
    // a public key.
    if (size >= 65 && data[0] % 8 == 0) {
        const QByteArray bytes = image.toByteArray();
        check(!UpdateSignature::verify(kKey, bytes.first(bytes.size() - 64), bytes.last(64)));
        check(!UpdateSignature::verify(bytes, bytes.first(bytes.size() - 64), bytes.last(64)));
    }
    return 0;
}
