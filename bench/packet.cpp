// Reading and writing a correction set of 2,000 records (marks with texts, page comments,
// a summary and one 200 KB picture) in the XML data-packet form, against pugixml parsing
// and serialising the same bytes in the same run. Prints maru / pugixml time ratios; the goal
// is reading at most 1.5 x pugixml's parse, by the figures taken in turn. For reference, it also
// times pugixml's parse followed by making the same records from its tree, the work the
// reader does and a parse alone leaves undone.

#include "platform/Base64.h"
#include "platform/DataPacket.h"
#include "records/FieldLists.h"
#include "platform/RecordSet.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unordered_map>
#include <string_view>
#include <string>

#ifdef MARU_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

// Five runs each; the ratios use the fastest, the one least disturbed by other work.
#define MARU_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", fastest)

RecordSet makeCorrectionSet()
{
    RecordSet rs(FieldLists::correction());
    QRandomGenerator rng(2024);
    const QString marks[] = {
        QString::fromUtf8("띄어 쓰세요"), QString::fromUtf8("문단을 나누세요\r\n여기서"),
        QString::fromUtf8("똠햏∼ 맞춤법"), QStringLiteral("\"quote\" & <tag>"), QString::fromUtf8("좋아요!"),
    };
    int page = 1;
    for (int i = 0; rs.storedCount() < 1998; ++i) {
        if (i % 40 == 39) {
            rs.append();
            rs.field(u"PAGE").setText(QStringLiteral("PAGE%1").arg(page++));
            rs.field(u"M2").setText(QString::fromUtf8("이 쪽은 문장이 깁니다.\r\n주어와 서술어를 맞추세요.\r\n"));
            rs.post();
            continue;
        }
        rs.append();
        rs.field(u"NType").setInteger(1);
        rs.field(u"Top").setInteger(rng.bounded(900));
        rs.field(u"Left").setInteger(rng.bounded(700));
        rs.field(u"Right").setInteger(rng.bounded(700));
        rs.field(u"Bottom").setInteger(rng.bounded(900));
        rs.field(u"FontSize").setInteger(12);
        rs.field(u"FontName").setText(QString::fromUtf8("굴림체"));
        rs.field(u"FontColor").setInteger(255);
        rs.field(u"Strings").setText(marks[i % 5]);
        rs.field(u"DrawTool").setInteger(i % 32);
        rs.field(u"Key").setInteger(100000 + i * 17);
        rs.field(u"PAGE").setText(QStringLiteral("PAGE%1").arg(page));
        rs.field(u"reportPoint").setText(QString::number(i % 3));
        rs.post();
    }
    rs.append();
    rs.field(u"NType").setInteger(2);
    QByteArray picture(200 * 1024, Qt::Uninitialized);
    for (char &c : picture)
        c = char(rng.bounded(256));
    rs.field(u"Image").setBytes(picture);
    rs.field(u"ImageType").setText(QStringLiteral("JPG"));
    rs.post();
    rs.append();
    rs.field(u"M1").setText(QString::fromUtf8("전체적으로 잘 썼습니다.\r\n"));
    for (int p = 1; p <= 7; ++p)
        rs.field(QStringLiteral("p%1").arg(p)).setText(QString::number(p * 5));
    rs.field(u"p8").setText(QStringLiteral("FALSE"));
    rs.post();
    rs.mergeChangeLog();
    return rs;
}

const RecordSet &correctionSet()
{
    static const RecordSet set = makeCorrectionSet();
    return set;
}

const QByteArray &packet()
{
    static const QByteArray bytes = DataPacket::write(correctionSet());
    return bytes;
}

void BM_MaruRead(benchmark::State &state)
{
    const QByteArray &bytes = packet();
    for (auto _ : state) {
        RecordSet rs = DataPacket::read(bytes);
        benchmark::DoNotOptimize(rs.storedCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
MARU_BENCH(BM_MaruRead);

void BM_MaruWrite(benchmark::State &state)
{
    const RecordSet &rs = correctionSet();
    for (auto _ : state) {
        QByteArray out = DataPacket::write(rs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet().size());
}
MARU_BENCH(BM_MaruWrite);

#ifdef MARU_HAVE_PUGIXML
void BM_PugiParse(benchmark::State &state)
{
    const QByteArray &bytes = packet();
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                                            pugi::encoding_utf8);
        if (!result)
            state.SkipWithError(result.description());
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet().size());
}
MARU_BENCH(BM_PugiParse);

// pugixml's parse followed by the records the reader yields, made from its tree by the
// plainest code: the field found by name, integers by from_chars, texts copied as they are
// (pugixml has already replaced the references), pictures by the same Base64 decoder. The
// field list is taken as known and nothing is checked, which favours this side. This is what
// the same result costs when built on pugixml.
RecordSet pugiToRecords(const pugi::xml_document &doc, const QList<FieldDef> &fields,
                        const std::vector<QByteArray> &names, const std::unordered_map<std::string_view, int> &byName)
{
    RecordSet set(fields);
    const pugi::xml_node rows = doc.child("DATAPACKET").child("ROWDATA");
    const size_t width = size_t(fields.size());
    std::vector<RecordSet::Value> cells; // the records' values side by side, as the set keeps them
    int count = 0;
    for (const pugi::xml_node row : rows.children("ROW")) {
        ++count;
        const size_t first = cells.size();
        cells.resize(first + width);
        RecordSet::Value *values = cells.data() + first;
        int next = 0; // attributes come in field order: the field after the last one is tried first
        for (const pugi::xml_attribute a : row.attributes()) {
            int f = next < int(names.size()) && std::strcmp(a.name(), names[size_t(next)].constData()) == 0 ? next : -1;
            if (f < 0) {
                const auto it = byName.find(a.name());
                if (it == byName.end())
                    continue;
                f = it->second;
            }
            next = f + 1;
            const FieldDef &def = fields[f];
            const char *v = a.value();
            const size_t n = std::strlen(v);
            if (def.isInteger()) {
                qint64 x = 0;
                std::from_chars(v, v + n, x);
                values[f] = x;
            } else if (def.isBinHex()) {
                if (auto bytes = Base64::decodeCanonical(QByteArrayView(v, qsizetype(n))))
                    values[f] = std::move(*bytes);
            } else {
                values[f] = QByteArray(v, qsizetype(n));
            }
        }
    }
    set.appendStoredBlock(std::move(cells), count);
    return set;
}

struct PugiRecords {
    QList<FieldDef> fields = FieldLists::correction();
    std::vector<QByteArray> names;
    std::unordered_map<std::string_view, int> byName;
    PugiRecords()
    {
        for (const FieldDef &f : fields)
            names.push_back(f.name.toLatin1());
        for (size_t i = 0; i < names.size(); ++i)
            byName.emplace(std::string_view(names[i].constData(), size_t(names[i].size())), int(i));
    }
    RecordSet read(const QByteArray &bytes) const
    {
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
        return pugiToRecords(doc, fields, names, byName);
    }
};

void BM_PugiParseToRecords(benchmark::State &state)
{
    const QByteArray &bytes = packet();
    const PugiRecords peer;
    for (auto _ : state) {
        RecordSet rs = peer.read(bytes);
        benchmark::DoNotOptimize(rs.storedCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
MARU_BENCH(BM_PugiParseToRecords);

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

void BM_PugiSerialise(benchmark::State &state)
{
    const QByteArray &bytes = packet();
    pugi::xml_document doc;
    doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    for (auto _ : state) {
        StringWriter w;
        w.out.reserve(size_t(bytes.size()) + 4096);
        doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        benchmark::DoNotOptimize(w.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet().size());
}
MARU_BENCH(BM_PugiSerialise);
#endif

// Remembers the fastest CPU time per iteration of each benchmark (CPU time and the fastest
// of five runs are steadier than wall time on a busy machine), to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

#ifdef MARU_HAVE_PUGIXML
// The four operations taken in turn, many times over, each timed alone; the fastest time of
// each. Taken in turn, a busy machine slows all four alike.
struct Interleaved {
    double read, write, parse, serialise, parseToRecords; // microseconds
};

Interleaved interleaved(int rounds)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray &bytes = packet();
    const RecordSet &set = correctionSet();
    pugi::xml_document written;
    written.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    Interleaved best{1e18, 1e18, 1e18, 1e18, 1e18};
    const PugiRecords peer;
    auto timed = [](double &bestTime, auto &&work) {
        const auto start = Clock::now();
        work();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        bestTime = std::min(bestTime, us);
    };
    for (int i = 0; i < rounds; ++i) {
        timed(best.read, [&] {
            RecordSet rs = DataPacket::read(bytes);
            benchmark::DoNotOptimize(rs.storedCount());
        });
        timed(best.parse, [&] {
            pugi::xml_document doc;
            doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
            benchmark::DoNotOptimize(doc.first_child());
        });
        timed(best.parseToRecords, [&] {
            RecordSet rs = peer.read(bytes);
            benchmark::DoNotOptimize(rs.storedCount());
        });
        timed(best.write, [&] {
            QByteArray out = DataPacket::write(set);
            benchmark::DoNotOptimize(out.data());
        });
        timed(best.serialise, [&] {
            StringWriter w;
            w.out.reserve(size_t(bytes.size()) + 4096);
            written.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            benchmark::DoNotOptimize(w.out.data());
        });
    }
    return best;
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // Freed memory stays with the allocator: otherwise a side whose memory ends at the top of
    // the heap gives pages back after every run and faults them in again on the next, which a
    // program reading one packet does not repeat. Every side runs under the same settings.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npacket: %lld bytes, %d records\n", static_cast<long long>(packet().size()),
                correctionSet().storedCount());
    std::printf("runs above, fastest of five (one benchmark after another, so other work on the machine\n"
                "can slow one more than another; the ratios taken in turn below are the steadier):\n");
    auto ratio = [&](const char *ours, const char *peer) {
        const auto a = reporter.times.find(ours), b = reporter.times.find(peer);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        std::printf("%-14s / %-17s = %.2f x\n", ours, peer, a->second / b->second);
    };
    ratio("BM_MaruRead", "BM_PugiParse");
    ratio("BM_MaruRead", "BM_PugiParseToRecords");
    ratio("BM_MaruWrite", "BM_PugiSerialise");
    const auto &t = reporter.times;
    if (t.count("BM_MaruRead") && t.count("BM_MaruWrite") && t.count("BM_PugiParse") && t.count("BM_PugiSerialise"))
        std::printf("read + write   / parse + serialise = %.2f x\n",
                    (t.at("BM_MaruRead") + t.at("BM_MaruWrite")) / (t.at("BM_PugiParse") + t.at("BM_PugiSerialise")));
#ifdef MARU_HAVE_PUGIXML
    const Interleaved turn = interleaved(300);
    std::printf("\ntaken in turn, fastest of 300 each (us): read %.0f, write %.0f, pugixml parse %.0f, "
                "serialise %.0f\n", turn.read, turn.write, turn.parse, turn.serialise);
    std::printf("pugixml parse and the same records made from its tree: %.0f us; read / that = %.2f x\n",
                turn.parseToRecords, turn.read / turn.parseToRecords);
    std::printf("read / parse = %.2f x (goal: at most 1.5 x), write / serialise = %.2f x, both = %.2f x\n",
                turn.read / turn.parse, turn.write / turn.serialise,
                (turn.read + turn.write) / (turn.parse + turn.serialise));
#endif
    benchmark::Shutdown();
    return 0;
}
