// maru render ANSWER.xml --page N --out page.png   page picture of an answer (any sheet kind),
//                                                    as the teacher's workspace shows it (PNG
//                                                    or JPEG, by the name's extension)
// maru print ANSWER.xml --out answer.pdf            the answer print as PDF, without a window
// maru print ANSWER.xml --correction CORRECTION.xml [--point P] --out correction.pdf
//                                                    the teacher's correction print, from the
//                                                    workspace's own session, without a window

#include "MaruFiles.h"
#include "MaruVerb.h"

#include "manuscript/AnswerReport.h"
#include "manuscript/TfrmTemp.h"
#include "platform/MaruError.h"
#include "records/AnswerSheet.h"
#include "teacher/CorrectionPrints.h"
#include "teacher/CorrectionSession.h"

#include <QImage>

#include <cstdio>
#include <optional>

namespace {

using MaruFiles::PacketKind;

// Options after the answer file: "--name value" pairs.
struct Options {
    QString answer;
    QString out;
    int page = 1;
    QString correction;
    std::optional<QString> point;
};

Options parse(const QStringList &args, bool withPage, bool withCorrection = false)
{
    Options o;
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        throw MaruUsage(QStringLiteral("답안 파일이 없습니다."));
    o.answer = args[0];
    for (int i = 1; i < args.size(); i += 2) {
        const QString &name = args[i];
        const bool known = name == QLatin1String("--out") || (withPage && name == QLatin1String("--page"))
            || (withCorrection && (name == QLatin1String("--correction") || name == QLatin1String("--point")));
        if (!known)
            throw MaruUsage(QStringLiteral("알 수 없는 인자입니다: %1").arg(name));
        if (i + 1 >= args.size())
            throw MaruUsage(QStringLiteral("%1 다음에 값이 없습니다.").arg(name));
        const QString &value = args[i + 1];
        if (name == QLatin1String("--out")) {
            o.out = value;
        } else if (name == QLatin1String("--page")) {
            bool ok = false;
            o.page = value.toInt(&ok);
            if (!ok || o.page < 1)
                throw MaruUsage(QStringLiteral("쪽 번호가 올바르지 않습니다: %1").arg(value));
        } else if (name == QLatin1String("--correction")) {
            o.correction = value;
        } else {
            o.point = value;
        }
    }
    if (o.point && o.correction.isEmpty())
        throw MaruUsage(QStringLiteral("--point는 --correction과 함께만 쓸 수 있습니다."));
    if (o.out.isEmpty())
        throw MaruUsage(QStringLiteral("--out 파일이 없습니다."));
    return o;
}

int render(const QStringList &args)
{
    const Options o = parse(args, true);
    const QByteArray format = outputFormat(o.out, {"png", "jpeg"});
    const RecordSet sheet = MaruFiles::readPacket(o.answer, PacketKind::Answer);
    TfrmTemp &renderer = TfrmTemp::instance();
    // The page material of the teacher's workspace: blank pages cut where memTemp wraps.
    RecordSet rows = AnswerSheet::rowForm(sheet, [&](const QString &text) { return renderer.memTempLines(text); });
    const int kind = AnswerSheet::sheetKind(sheet);
    const int pages = TfrmTemp::pageCount(rows);
    if (pages == 0)
        throw MaruError(kind < 0 || kind > 3 ? QStringLiteral("알 수 없는 답안 종류입니다 (NType %1).").arg(kind)
                                             : QStringLiteral("답안에 쪽이 없습니다."));
    if (o.page > pages)
        throw MaruError(QStringLiteral("답안에 %1쪽이 없습니다. (모두 %2쪽)").arg(o.page).arg(pages));
    QImage bitmap;
    renderer.RenderAnswerPage(rows, bitmap, o.page);
    MaruFiles::writePicture(o.out, bitmap, format);
    maruOut(QStringLiteral("%1: %2쪽 (모두 %3쪽), %4 x %5\n")
                .arg(o.out)
                .arg(o.page)
                .arg(pages)
                .arg(bitmap.width())
                .arg(bitmap.height()));
    return 0;
}

// The correction print exactly as the teacher's workspace makes it, from the same correction
// session and page painter, without a window: the session opens the answer and the correction
// and fills the print data. Notices of the scoring sheet (a sheet that cannot hold the loaded
// scores) go to stderr.
int printCorrection(const Options &o)
{
    CorrectionSession session;
    using Source = CorrectionSession::SourceError;
    // Each file is checked for its kind before the session goes on with it.
    bool building = false;
    CorrectionSession::Opened opened;
    try {
        opened = session.open({[&] { return MaruFiles::read(o.answer); },
                               [&] {
                                   MaruFiles::requireKind(o.answer, session.cdEditor, PacketKind::Answer);
                                   return MaruFiles::read(o.correction);
                               }},
                              QString(), [&] {
                                  MaruFiles::requireKind(o.correction, session.cdTeacher,
                                                         PacketKind::Correction);
                                  building = true;
                              });
    } catch (const Source &e) {
        throw MaruError(
            QStringLiteral("%1: %2").arg(e.source == Source::Answer ? o.answer : o.correction, e.message()));
    } catch (const MaruError &e) {
        if (!building)
            throw;
        // What the pages cannot be built from is, as a rule, a file that is not a correction.
        throw MaruError(QStringLiteral("%1: %2").arg(o.correction, e.message()));
    }
    for (const QString &n : opened.notices)
        std::fprintf(stderr, "maru: %s\n", qPrintable(n));
    if (o.point)
        session.scores().setTotal(*o.point);
    CorrectionPrints prints;
    session.fillCorrectionPrint(prints, session.scores().total());
    const QList<Report::Page> pages = prints.Report2.prepare();
    prints.Report2.exportPdf(pages, o.out);
    maruOut(QStringLiteral("%1: %2쪽\n").arg(o.out).arg(pages.size()));
    return 0;
}

int print(const QStringList &args)
{
    const Options o = parse(args, false, true);
    outputFormat(o.out, {"pdf"});
    if (!o.correction.isEmpty())
        return printCorrection(o);
    const RecordSet sheet = MaruFiles::readPacket(o.answer, PacketKind::Answer);
    AnswerReport report;
    report.fillFromSheet(sheet);
    const QList<Report::Page> pages = report.prepare();
    report.Report.exportPdf(pages, o.out);
    maruOut(QStringLiteral("%1: %2쪽\n").arg(o.out).arg(pages.size()));
    return 0;
}

MaruVerb renderVerb("render",
                    {{"render ANSWER.xml --page N --out PAGE.png",
                      "답안의 N쪽을 첨삭 화면에 보이는 그림으로 저장합니다 (PNG 또는 JPEG: 이름의 확장자로)."}},
                    render);
MaruVerb printVerb("print",
                   {{"print ANSWER.xml --out ANSWER.pdf", "답안 인쇄물을 PDF로 저장합니다."},
                    {"print ANSWER.xml --correction CORRECTION.xml [--point P] --out CORRECTION.pdf",
                     "첨삭 인쇄물을 PDF로 저장합니다. P는 채점표 옆에 인쇄되는 총점입니다."}},
                   print);

} // namespace
