// The hand-off message comes from another process: the reader takes any bytes, and what it
// accepts is exactly what the writer makes of the path it returns.
#include "app/LaunchMessage.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString path;
    const LaunchMessage::Parse result = LaunchMessage::decode(bytes, path);
    if (result != LaunchMessage::Parse::Complete) {
        check(path.isEmpty());
        return 0;
    }
    check(QDir::isAbsolutePath(path) && !path.contains(QChar(0)));
    check(path.toUtf8().size() <= LaunchMessage::kMaxPathBytes);
    check(LaunchMessage::encode(path) == bytes);
    // Every shorter piece of a good message waits for more.
    for (qsizetype n = 0; n < bytes.size(); n += 1 + n / 8) {
        QString part;
        check(LaunchMessage::decode(bytes.first(n), part) == LaunchMessage::Parse::Incomplete);
    }
    return 0;
}
