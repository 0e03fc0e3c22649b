// Fuzz target for the XML data-packet reader: any input either reads or raises MaruError;
// what reads must write and read back to the same data.

#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "platform/PacketJson.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RecordSet set;
    try {
        set = DataPacket::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const MaruError &) {
        return 0;
    }
    // Touch every value through the public accessors.
    for (set.first(); !set.eof(); set.next()) {
        for (int f = 0; f < set.fieldCount(); ++f) {
            (void)set.field(f).asText();
            (void)set.field(f).asBytes();
        }
    }
    (void)PacketJson::dump(set);
    QByteArray written;
    try {
        written = DataPacket::write(set);
    } catch (const MaruError &) {
        return 0; // a field name that cannot be an attribute name
    }
    // Read back from bytes only the set holds: its texts refer to them (a use after free shows
    // under the address sanitizer).
    const RecordSet again = DataPacket::read(QByteArray(written.constData(), written.size()));
    if (again.storedCount() != set.storedCount() || again.fields() != set.fields())
        std::abort();
    for (int r = 0; r < set.storedCount(); ++r) {
        if (!std::ranges::equal(again.storedRecord(r).values, set.storedRecord(r).values))
            std::abort();
    }
    if (DataPacket::write(again) != written)
        std::abort();
    return 0;
}
