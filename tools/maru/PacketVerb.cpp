// maru packet dump FILE        the field list and records of a packet as UTF-8 JSON
// maru packet roundtrip IN OUT read a packet and write it again in this system's form

#include "MaruFiles.h"
#include "MaruVerb.h"

#include "platform/DataPacket.h"
#include "platform/PacketJson.h"

#include <cstdio>

namespace {

int run(const QStringList &args)
{
    if (args.size() == 2 && args[0] == QLatin1String("dump")) {
        const QByteArray json = PacketJson::dump(MaruFiles::readPacket(args[1]));
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : maruFail(QStringLiteral("출력을 쓸 수 없습니다."));
    }
    if (args.size() == 3 && args[0] == QLatin1String("roundtrip")) {
        MaruFiles::write(args[2], DataPacket::write(MaruFiles::readPacket(args[1])));
        return 0;
    }
    if (args.isEmpty() || (args[0] != QLatin1String("dump") && args[0] != QLatin1String("roundtrip")))
        throw MaruUsage(QStringLiteral("packet 다음에는 dump 또는 roundtrip이 와야 합니다."));
    throw MaruUsage(QStringLiteral("packet %1의 파일 수가 맞지 않습니다.").arg(args[0]));
}

MaruVerb verb("packet",
    {{"packet dump FILE", "XML 자료 묶음의 필드와 레코드를 UTF-8 JSON으로 보여 줍니다."},
        {"packet roundtrip IN OUT", "자료 묶음 IN을 읽어 이 시스템의 형식으로 OUT에 다시 씁니다."}},
    run);

} // namespace
