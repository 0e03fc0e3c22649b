// Replies to a post come from outside: the reply reader must take any bytes, split anyhow.
#include "net/HttpReplyReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where the bytes are split, as a connection may split them.
    const qsizetype split = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    qint64 handed = 0;
    HttpReplyReader reader([&](const char *, qsizetype n) { handed += n; });
    reader.feed(bytes.left(split));
    reader.feed(bytes.mid(split));
    reader.closed();
    if (reader.bodyBytes() != handed || handed > bytes.size() || (reader.complete() && reader.failed()))
        std::abort();
    if (!reader.complete() && !reader.failed())
        std::abort(); // after the close a reply is either whole or failed
    return 0;
}
