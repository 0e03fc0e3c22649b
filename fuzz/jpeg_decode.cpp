// Scanned pages come from the server: the JPEG reader must refuse bad data, never crash or
// allocate without bound.
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const QImage image = Jpeg::decode(bytes);
        if (image.isNull() || qint64(image.width()) * image.height() > Jpeg::kMaxPixels)
            std::abort();
    } catch (const MaruError &) {
    }
    return 0;
}
