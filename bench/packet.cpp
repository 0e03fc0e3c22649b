// Reading and writing correction packets in the XML data-packet form, against pugixml parsing
// and serialising the same bytes in the same run.
//
// The cases:
//   - "3 pages", "10 pages": corrections as the teacher's workspace saves them (the pages'
//     records stored page by page, the upload set built with the overall comment and the
//     scores, the packet written), 50 marks a page of every kind, texts where marks carry
//     them, a comment on every page, no picture;
//   - "16 x 10 pages": the same correction over 160 pages, sixteen times the bytes, to show
//     that reading time grows with the size and no faster;
//   - "picture": 2,000 records with texts and one 200 KB picture, the case of earlier runs.
// Each case is read warm (in this process, taken in turn with the peer, fastest of many) and
// cold (a fresh process for every read, maru and pugixml in turn: the first read of a program,
// with its first allocations and faults). Goals: reading the 10-page correction at most 1.2 x
// pugixml's parse; the 16 x packet within 17 x the time of the 10-page one. For reference it
// also times pugixml's parse followed by making the same records from its tree, the work the
// reader does and a parse alone leaves undone.

#include "platform/Base64.h"
#include "platform/DataPacket.h"
#include "platform/RecordSet.h"
#include "records/FieldLists.h"
#include "board/TDrawTool.h"
#include "teacher/CorrectionRecords.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

#ifdef MARU_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// ---- the packets -------------------------------------------------------------------------

// A correction as the teacher's workspace saves it: each page's marks and comment stored by
// CorrectionRecords::storePage, then the upload set with the overall comment and the scores,
// written by DataPacket::write. The marks are shaped as the board makes them (font fields
// empty, the rectangle as drawn, the tick count as key); texts where a kind carries one.
struct Correction {
    RecordSet working; // the pages' marks and comments as the workspace stores them
    QString overall;
    ScoreValues scores;
};

Correction correctionWork(int pages, quint32 seed)
{
    QRandomGenerator rng(seed);
    const QString remarks[] = {
        QString::fromUtf8("주어와 서술어가 맞지 않아요."),
        QString::fromUtf8("이 문장은 둘로 나누어 보세요.\r\n그러면 뜻이 더 분명해집니다."),
        QString::fromUtf8("좋은 표현이에요!"),
        QString::fromUtf8("'어린 왕자'의 생각을 \"자기 말\"로 써 보세요."),
        QString::fromUtf8("띄어쓰기"),
        QString::fromUtf8("근거를 하나 더 들어 주세요.\r\n예를 들면 책의 어느 장면인지 적어 보세요.\r\n"),
    };
    const QString shortTexts[] = {QString::fromUtf8("고침"), QString::fromUtf8("됨"), QString::fromUtf8("을"),
                                  QString::fromUtf8("했다"), QStringLiteral("?")};
    const QString comments[] = {
        QString::fromUtf8("첫 문단에서 글을 쓰게 된 까닭을 잘 밝혔습니다.\r\n가운데 문단은 문장이 길어 읽기 어렵습니다. "
                          "짧게 끊어 보세요.\r\n"),
        QString::fromUtf8("책의 장면을 들어 생각을 뒷받침한 점이 좋습니다.\r\n맞춤법: 되요 → 돼요, 않되 → 안 돼\r\n"),
        QString::fromUtf8("끝 문단이 앞의 내용을 되풀이하고 있어요. 새로 알게 된 점을 써 보세요.\r\n"),
    };
    RecordSet working = CorrectionRecords::newSet();
    qint32 tick = qint32(rng.generate()); // the millisecond tick counter wraps: any 32-bit value
    for (int page = 0; page < pages; ++page) {
        QList<MarkRecord> marks;
        int number = 0;
        for (int i = 0; i < 50; ++i) {
            MarkRecord m;
            m.DrawTool = 2 + int(rng.bounded(kDrawToolCount - 2));
            const int col = int(rng.bounded(20)), row = int(rng.bounded(29));
            m.Left = 10 + col * 29 + int(rng.bounded(5));
            m.Top = 10 + row * 29 + int(rng.bounded(5));
            m.Right = m.Left + 10 + int(rng.bounded(120));
            m.Bottom = m.Top + 10 + int(rng.bounded(40));
            switch (TDrawTool(m.DrawTool)) {
            case TDrawTool::dtText: m.Strings = remarks[rng.bounded(6)]; break;
            case TDrawTool::dtNumber: m.Strings = QStringLiteral("(%1)").arg(++number); break;
            case TDrawTool::dt21: m.Strings = QString::fromUtf8("생"); break;
            case TDrawTool::dt14:
            case TDrawTool::dt17:
            case TDrawTool::dt41:
            case TDrawTool::dt42: m.Strings = shortTexts[rng.bounded(5)]; break;
            default: break;
            }
            if (rng.bounded(6) == 0)
                m.reportPoint = QStringLiteral("-%1").arg(1 + rng.bounded(3));
            tick += qint32(800 + rng.bounded(20000));
            m.Key = tick;
            marks.append(m);
        }
        CorrectionRecords::storePage(working, page, marks, comments[page % 3]);
    }
    ScoreValues scores;
    for (int i = 0; i < 7; ++i)
        scores.p[size_t(i)] = QString::number(5 + (i * 3) % 11);
    return {std::move(working),
            QString::fromUtf8("전체적으로 자기 생각을 솔직하게 잘 썼습니다.\r\n"
                              "다음에는 문단마다 중심 문장을 먼저 쓰고 뒷받침 문장을 붙여 보세요.\r\n"),
            scores};
}

// The upload set a save sends, from the working set.
RecordSet uploadSet(const Correction &c)
{
    RecordSet upload;
    CorrectionRecords::buildUploadSet(c.working, upload, c.overall, c.scores);
    upload.mergeChangeLog();
    return upload;
}

QByteArray correctionPacket(int pages, quint32 seed)
{
    return DataPacket::write(uploadSet(correctionWork(pages, seed)));
}

// 2,000 records with texts (marks, page comments, a summary) and one 200 KB picture.
QByteArray picturePacket()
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
    return DataPacket::write(rs);
}

struct Case {
    std::string name;
    QByteArray bytes;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        c.push_back({"3 pages", correctionPacket(3, 3)});
        c.push_back({"10 pages", correctionPacket(10, 10)});
        c.push_back({"16 x 10 pages", correctionPacket(160, 10)});
        c.push_back({"picture", picturePacket()});
        return c;
    }();
    return all;
}

const Case &caseNamed(std::string_view name)
{
    for (const Case &c : cases())
        if (c.name == name)
            return c;
    std::abort();
}

// ---- the two sides -------------------------------------------------------------------------

void maruRead(const QByteArray &bytes)
{
    RecordSet rs = DataPacket::read(bytes);
    benchmark::DoNotOptimize(rs.storedCount());
}

#ifdef MARU_HAVE_PUGIXML
void pugiParse(const QByteArray &bytes)
{
    pugi::xml_document doc;
    const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        std::abort();
    benchmark::DoNotOptimize(doc.first_child());
}

// pugixml's parse followed by the records the reader yields, made from its tree by the
// plainest code: the field found by name, integers by from_chars, texts copied as they are
// (pugixml has already replaced the references), pictures by the same Base64 decoder. The
// field list is taken as known and nothing is checked, which favours this side. This is what
// the same result costs when built on pugixml.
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
                    if (auto decoded = Base64::decodeCanonical(QByteArrayView(v, qsizetype(n))))
                        values[f] = std::move(*decoded);
                } else {
                    values[f] = QByteArray(v, qsizetype(n));
                }
            }
        }
        set.appendStoredBlock(std::move(cells), count);
        return set;
    }
};

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};
#endif

// ---- Google Benchmark runs, one after another ----------------------------------------------

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

void registerRuns()
{
    for (const Case &c : cases()) {
        const QByteArray *bytes = &c.bytes;
        auto reg = [&](const std::string &what, std::function<void(const QByteArray &)> work) {
            benchmark::RegisterBenchmark((what + "/" + c.name).c_str(),
                                         [bytes, work](benchmark::State &state) {
                                             for (auto _ : state)
                                                 work(*bytes);
                                             state.SetBytesProcessed(int64_t(state.iterations()) * bytes->size());
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(3)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true);
        };
        reg("maru read", maruRead);
#ifdef MARU_HAVE_PUGIXML
        reg("pugixml parse", pugiParse);
#endif
    }
}

// ---- cold reads: a fresh process for each ------------------------------------------------------

// The child: reads the file, then times one read by `side` of its bytes (the result made and
// freed, as in the warm runs) and prints the microseconds.
// With times > 1 (--repeat, to profile one side: `perf stat` counts the work of many reads),
// the reads are done that many times and the total printed.
int coldChild(const char *side, const char *path, int times = 1)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = f.readAll();
    const auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        if (std::strcmp(side, "maru") == 0) {
            maruRead(bytes);
#ifdef MARU_HAVE_PUGIXML
        } else if (std::strcmp(side, "pugixml") == 0) {
            pugiParse(bytes);
#endif
        } else {
            return 2;
        }
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    return 0;
}

double runColdChild(const char *self, const char *side, const std::string &path)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char *argv[] = {self, "--cold", side, path.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[64];
    ssize_t n;
    while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return -1;
    return std::atof(text.c_str());
}

struct Figures {
    double min = 0, median = 0;
};

Figures figuresOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

void printRatio(const std::string &name, double r, double goal)
{
    if (goal > 0)
        std::printf("%s = %.2f x (goal: at most %.1f x)\n", name.c_str(), r, goal);
    else
        std::printf("%s = %.2f x (for reference, no goal)\n", name.c_str(), r);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--cold") == 0)
        return coldChild(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--write-packets") == 0) {
        // The packets of the cases as files, to look at or to profile one read with
        // `bench_packet --cold maru FILE`.
        for (const Case &c : cases()) {
            QFile f(QString::fromLocal8Bit(argv[2]) + u'/' + QString::fromStdString(c.name).replace(u' ', u'_') + QStringLiteral(".xml"));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(c.bytes) != c.bytes.size())
                return 1;
        }
        return 0;
    }
#ifdef __GLIBC__
    // In the warm runs freed memory stays with the allocator: otherwise a side whose memory
    // ends at the top of the heap gives pages back after every run and faults them in again on
    // the next, which a program reading one packet does not repeat (the cold runs, each in a
    // fresh process with the allocator's usual settings, show that first read). Every side
    // runs under the same settings.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    if (argc == 5 && std::strcmp(argv[1], "--repeat") == 0)
        return coldChild(argv[2], argv[3], std::max(1, std::atoi(argv[4])));
    benchmark::Initialize(&argc, argv);
    registerRuns();
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\npackets:");
    for (const Case &c : cases())
        std::printf(" %s %lld bytes;", c.name.c_str(), static_cast<long long>(c.bytes.size()));
    std::printf("\n");
#ifdef MARU_HAVE_PUGIXML
    // Warm, taken in turn: a busy machine slows both sides alike.
    const PugiRecords peer;
    std::map<std::string, std::pair<double, double>> warm; // case: maru, pugixml (us)
    for (const Case &c : cases()) {
        const int rounds = c.bytes.size() > 1'000'000 ? 60 : 300;
        const auto best = [&] {
            std::vector<double> b(3, 1e300);
            for (int r = 0; r < rounds; ++r) {
                const std::function<void()> work[] = {[&] { maruRead(c.bytes); }, [&] { pugiParse(c.bytes); },
                                                      [&] {
                                                          RecordSet rs = peer.read(c.bytes);
                                                          benchmark::DoNotOptimize(rs.storedCount());
                                                      }};
                for (size_t i = 0; i < 3; ++i) {
                    const auto start = Clock::now();
                    work[i]();
                    b[i] = std::min(b[i], std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            }
            return b;
        }();
        warm[c.name] = {best[0], best[1]};
        std::printf("warm, %s, taken in turn, fastest of %d (us): read %.0f, pugixml parse %.0f, "
                    "parse and the same records from its tree %.0f\n",
                    c.name.c_str(), rounds, best[0], best[1], best[2]);
    }
    // Writing, the picture packet and the 10-page correction.
    std::map<std::string, std::pair<double, double>> writing;
    for (const char *name : {"10 pages", "picture"}) {
        const Case &c = caseNamed(name);
        const RecordSet set = DataPacket::read(c.bytes);
        pugi::xml_document doc;
        doc.load_buffer(c.bytes.constData(), size_t(c.bytes.size()), pugi::parse_default, pugi::encoding_utf8);
        std::vector<double> b(2, 1e300);
        for (int r = 0; r < 300; ++r) {
            auto t0 = Clock::now();
            QByteArray out = DataPacket::write(set);
            benchmark::DoNotOptimize(out.data());
            auto t1 = Clock::now();
            StringWriter w;
            w.out.reserve(size_t(c.bytes.size()) + 4096);
            doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            benchmark::DoNotOptimize(w.out.data());
            auto t2 = Clock::now();
            b[0] = std::min(b[0], std::chrono::duration<double, std::micro>(t1 - t0).count());
            b[1] = std::min(b[1], std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
        writing[name] = {b[0], b[1]};
        std::printf("warm, %s, taken in turn, fastest of 300 (us): write %.0f, pugixml serialise %.0f\n", name, b[0], b[1]);
    }

    // Cold: a fresh process for each read, the two sides in turn.
    QTemporaryDir dir;
    constexpr int kColdRounds = 11;
    std::map<std::string, std::pair<Figures, Figures>> cold;
    bool coldOk = true;
    for (const Case &c : cases()) {
        const std::string path = (dir.path() + QStringLiteral("/packet.xml")).toStdString();
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(c.bytes);
        f.close();
        std::vector<double> ours, theirs;
        for (int r = 0; r < kColdRounds && coldOk; ++r) {
            const double a = runColdChild(argv[0], "maru", path);
            const double b = runColdChild(argv[0], "pugixml", path);
            coldOk = a > 0 && b > 0;
            ours.push_back(a);
            theirs.push_back(b);
        }
        if (!coldOk)
            break;
        cold[c.name] = {figuresOf(ours), figuresOf(theirs)};
        std::printf("cold, %s, a fresh process each, %d in turn (us): read min %.0f median %.0f, "
                    "pugixml parse min %.0f median %.0f\n",
                    c.name.c_str(), kColdRounds, cold[c.name].first.min, cold[c.name].first.median,
                    cold[c.name].second.min, cold[c.name].second.median);
    }
    if (!coldOk)
        std::printf("cold runs FAILED: a child process did not report its time\n");

    // Building the upload set (from the working set, with the overall comment and the scores)
    // against reading the packet of the same records, taken in turn.
    const Correction tenPages = correctionWork(10, 10);
    const QByteArray tenPagesPacket = DataPacket::write(uploadSet(tenPages));
    double build = 1e300, read = 1e300;
    for (int r = 0; r < 200; ++r) {
        const auto t0 = Clock::now();
        RecordSet built = uploadSet(tenPages);
        const auto t1 = Clock::now();
        RecordSet back = DataPacket::read(tenPagesPacket);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(built.recordCount() + back.recordCount());
        build = std::min(build, std::chrono::duration<double, std::micro>(t1 - t0).count());
        read = std::min(read, std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    std::printf("warm, 10 pages, taken in turn, fastest of 200 (us): upload set built %.0f, the same records "
                "read %.0f\n",
                build, read);

    std::printf("\nratios (maru / pugixml, warm: fastest taken in turn; cold: median of the fresh processes):\n");
    for (const Case &c : cases()) {
        const double goal = c.name == "10 pages" ? 1.2 : 0;
        printRatio("packet read warm, " + c.name + ", / pugixml parse", warm[c.name].first / warm[c.name].second, goal);
        if (coldOk)
            printRatio("packet read cold, " + c.name + ", / pugixml parse",
                       cold[c.name].first.median / cold[c.name].second.median, goal);
    }
    const double sizeRatio = double(caseNamed("16 x 10 pages").bytes.size()) / double(caseNamed("10 pages").bytes.size());
    printRatio("packet read warm, 16 x 10 pages / 10 pages (" + std::to_string(int(sizeRatio * 10 + 0.5) / 10) + "."
                   + std::to_string(int(sizeRatio * 10 + 0.5) % 10) + " x the bytes)",
               warm["16 x 10 pages"].first / warm["10 pages"].first, 17);
    if (coldOk)
        printRatio("packet read cold, 16 x 10 pages / 10 pages", cold["16 x 10 pages"].first.median / cold["10 pages"].first.median, 17);
    // The same growth for the peer: what the machine's caches make of sixteen times the bytes.
    printRatio("pugixml parse warm, 16 x 10 pages / 10 pages", warm["16 x 10 pages"].second / warm["10 pages"].second, 0);
    for (const auto &[name, w] : writing)
        printRatio("packet write warm, " + name + ", / pugixml serialise", w.first / w.second, 0);
    printRatio("upload set built warm, 10 pages, / the same records read", build / read, 2);
    if (!coldOk)
        return 1;
#endif
    benchmark::Shutdown();
    return 0;
}
