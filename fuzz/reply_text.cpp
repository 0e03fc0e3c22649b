// Server replies come from outside: the reply reader must take any bytes.
#include "net/ReplyText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ReplyText r = ReplyText::fromBytes(bytes);
    if (r.status.size() > 3 || r.message.size() > r.text.size() || r.value.size() > r.text.size())
        std::abort();
    return 0;
}
