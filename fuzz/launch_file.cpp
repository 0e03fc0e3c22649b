// Launch files come from outside: reading and splitting must never crash whatever the bytes.
#include "records/LaunchFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray text = LaunchFile::normalise(bytes);
    const QList<QByteArray> fields = LaunchFile::splitFields(text);
    // One field more than the text holds separators, and no zero byte survives.
    if (fields.size() != text.count('\x03') + 1 || text.contains('\0'))
        std::abort();
    // The program's one parser never raises: a launch short of fields says so and keeps its mode.
    const Launch launch = Launch::parse(bytes);
    if (launch.state != Launch::State::Read || launch.mode != launchModeOf(LaunchFile::fieldsFromBytes(bytes))
        || (launch.mode == LaunchMode::None && !launch.fieldError.isEmpty()))
        std::abort();
    return 0;
}
