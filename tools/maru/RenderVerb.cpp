// maru render ANSWER.xml --page N --out page.png   page picture of an answer (any sheet kind),
//                                                    as the teacher's workspace shows it
// maru print ANSWER.xml --out answer.pdf            the answer print as PDF, without a window
// maru print ANSWER.xml --correction CORRECTION.xml [--point P] --out correction.pdf
//                                                    the teacher's correction print, from the
//                                                    workspace's own code, without a window

#include "manuscript/AnswerReport.h"
#include "records/AnswerSheet.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "MaruVerb.h"
#include "manuscript/TfrmTemp.h"
#include "platform/Dialogs.h"
#include "teacher/TfmeTeacher.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <optional>

namespace {

RecordSet readAnswer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MaruError(QStringLiteral("%1을(를) 열 수 없습니다: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    try {
        return DataPacket::read(bytes);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
}

// Options after the answer file: "--name value" pairs.
struct Options {
    QString answer;
    QString out;
    int page = 1;
    QString correction;
    std::optional<QString> point;
};

Options parse(const QStringList &args, bool withPage, const QString &usage, bool withCorrection = false)
{
    Options o;
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        throw MaruError(usage);
    o.answer = args[0];
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            throw MaruError(usage);
        const QString &name = args[i];
        const QString &value = args[i + 1];
        if (name == QLatin1String("--out")) {
            o.out = value;
        } else if (withPage && name == QLatin1String("--page")) {
            bool ok = false;
            o.page = value.toInt(&ok);
            if (!ok || o.page < 1)
                throw MaruError(QStringLiteral("쪽 번호가 올바르지 않습니다: %1").arg(value));
        } else if (withCorrection && name == QLatin1String("--correction")) {
            o.correction = value;
        } else if (withCorrection && name == QLatin1String("--point")) {
            o.point = value;
        } else {
            throw MaruError(usage);
        }
    }
    if (o.point && o.correction.isEmpty())
        throw MaruError(usage);
    if (o.out.isEmpty())
        throw MaruError(usage);
    return o;
}

int render(const QStringList &args)
{
    const Options o = parse(args, true, QStringLiteral("usage: maru render ANSWER.xml --page N --out page.png"));
    const RecordSet sheet = readAnswer(o.answer);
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
    writePng(o.out, bitmap);
    std::printf("%s: page %d of %d, %d x %d\n", qPrintable(o.out), o.page, pages, bitmap.width(), bitmap.height());
    return 0;
}

// Notices of the workspace (a score sheet that cannot hold the loaded scores) go to stderr;
// nothing waits for a button.
class ConsoleDialogs : public Dialogs {
public:
    ConsoleDialogs() { install(this); }
    ~ConsoleDialogs() override { install(nullptr); }
    void notice(const QString &text, const QString &) override { std::fprintf(stderr, "maru: %s\n", qPrintable(text)); }
    void error(const QString &text) override { std::fprintf(stderr, "maru: %s\n", qPrintable(text)); }
    bool askYesNo(const QString &, const QString &) override { return false; }
    std::optional<MarkText> editMarkText(const QString &, const QString &) override { return std::nullopt; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MaruError(QStringLiteral("%1을(를) 열 수 없습니다: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The correction print exactly as the teacher's workspace makes it: a workspace that is
// never shown opens the answer and the correction, fills the print data page by page and
// writes Report2.
int printCorrection(const Options &o)
{
    ConsoleDialogs dialogs;
    TfmeTeacher teacher;
    teacher.WriteScoreSheetTexts();
    try {
        DataPacket::read(readBytes(o.answer), teacher.cdEditor);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1: %2").arg(o.answer, e.message()));
    }
    try {
        DataPacket::read(readBytes(o.correction), teacher.cdTeacher);
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1: %2").arg(o.correction, e.message()));
    }
    try {
        teacher.BuildPages();
    } catch (const MaruError &e) {
        // What the pages cannot be built from is, as a rule, a file that is not a correction.
        throw MaruError(QStringLiteral("%1: %2").arg(o.correction, e.message()));
    }
    if (o.point)
        teacher.setReportPoint(*o.point);
    teacher.FillCorrectionPrint();
    const QList<Report::Page> pages = teacher.Prints.Report2.prepare();
    teacher.Prints.Report2.exportPdf(pages, o.out);
    std::printf("%s: %d pages\n", qPrintable(o.out), int(pages.size()));
    return 0;
}

int print(const QStringList &args)
{
    const Options o = parse(args, false,
                            QStringLiteral("usage: maru print ANSWER.xml [--correction CORRECTION.xml [--point P]] "
                                           "--out FILE.pdf"),
                            true);
    if (!o.correction.isEmpty())
        return printCorrection(o);
    const RecordSet sheet = readAnswer(o.answer);
    AnswerReport report;
    report.fillFromSheet(sheet);
    const QList<Report::Page> pages = report.prepare();
    report.Report.exportPdf(pages, o.out);
    std::printf("%s: %d pages\n", qPrintable(o.out), int(pages.size()));
    return 0;
}

MaruVerb renderVerb("render", "render ANSWER.xml --page N --out page.png", render);
MaruVerb printVerb("print",
                   "print ANSWER.xml --out answer.pdf | "
                   "print ANSWER.xml --correction CORRECTION.xml [--point P] --out correction.pdf",
                   print);

} // namespace
