// Launch files come from outside: reading and splitting must never crash whatever the bytes.
#include "records/LaunchFile.h"
#include "platform/MaruError.h"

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
    const QStringList decoded = LaunchFile::fieldsFromBytes(bytes);
    try {
        AnswerLaunch answer;
        TeacherLaunch teacher;
        switch (launchModeOf(decoded)) {
        case LaunchMode::Answer:
            copyLaunchFields(decoded, answer);
            break;
        case LaunchMode::Correction:
        case LaunchMode::Review:
            copyLaunchFields(launchModeOf(decoded), decoded, teacher);
            break;
        case LaunchMode::None:
            break;
        }
    } catch (const MaruError &) {
    }
    return 0;
}
