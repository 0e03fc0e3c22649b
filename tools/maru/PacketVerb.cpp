// maru packet dump FILE        the field list and records of a packet as UTF-8 JSON
// maru packet roundtrip IN OUT read a packet and write it again in this system's form

#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "MaruVerb.h"
#include "platform/PacketJson.h"

#include <QFile>

#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MaruError(QStringLiteral("%1을(를) 열 수 없습니다: %2").arg(path, file.errorString()));
    return file.readAll();
}

RecordSet readPacket(const QString &path)
{
    const QByteArray bytes = readAll(path);
    try {
        return DataPacket::read(bytes);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
}

int run(const QStringList &args)
{
    const QString usage = QStringLiteral("usage: maru packet dump FILE | maru packet roundtrip IN OUT");
    if (args.size() == 2 && args[0] == QLatin1String("dump")) {
        const QByteArray json = PacketJson::dump(readPacket(args[1]));
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : maruFail(QStringLiteral("출력을 쓸 수 없습니다."));
    }
    if (args.size() == 3 && args[0] == QLatin1String("roundtrip")) {
        writeOutput(args[2], DataPacket::write(readPacket(args[1])));
        return 0;
    }
    return maruFail(usage);
}

MaruVerb verb("packet", "packet dump FILE | packet roundtrip IN OUT", run);

} // namespace
