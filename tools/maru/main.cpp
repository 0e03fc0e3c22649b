/*
 * Sends the maru command line to the verbs and holds the output helpers they share. Each MaruVerb
 * built at startup appends itself to one function-local list, which main reads through
 * MaruVerb::all. main deals with an empty command line, help and --version itself. Otherwise it
 * finds the verb by name, shows that verb's usage if any argument asks for help, checks the code
 * page 949 converter, registers fonts, and runs the verb. A MaruUsage thrown by the verb gives
 * exit code 2 with the verb's usage; any other exception gives exit code 1 with its message.
 */
#include "MaruVerb.h"

#include "platform/Cp949.h"
#include "platform/Fonts.h"
#include "platform/MaruError.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

#ifndef MARU_VERSION
#  define MARU_VERSION "0"
#endif

namespace {
// The list is a function-local static, so it is built on its first use. Verbs defined as globals
// in other files start up in an order the language leaves open, and a list at namespace scope
// might not exist yet when the first of them appends.
QList<MaruVerb *> &registry()
{
    static QList<MaruVerb *> verbs;
    return verbs;
}

void writeTo(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    // The output is flushed after each write, so stderr and stdout appear in the order the
    // messages were made.
    std::fflush(out);
}

// Each form of a verb with what it does, indented under it.
QString formLines(const QList<MaruVerb::Form> &forms)
{
    QString text;
    for (const MaruVerb::Form &f : forms)
        text += QStringLiteral("  maru %1\n      %2\n")
                    .arg(QString::fromUtf8(f.synopsis), QString::fromUtf8(f.description));
    return text;
}

QString usage()
{
    QString text = QStringLiteral("사용법: maru 명령 [인자...]\n"
                                  "       maru --help | help [명령] | 명령 --help\n"
                                  "       maru --version\n\n명령:\n");
    for (const MaruVerb *v : MaruVerb::all())
        text += formLines(v->forms);
    text += QStringLiteral(
        "\n끝 코드: 0 성공, 1 실패 (파일이 없거나 읽을 수 없음, 자료가 잘못됨), 2 명령 줄이 잘못됨\n");
    return text;
}

int usageError(const QString &message, const QString &usageText)
{
    writeTo(stderr, QStringLiteral("maru: %1\n%2").arg(message, usageText));
    return kMaruUsage;
}

MaruVerb *verbNamed(const QString &name)
{
    for (MaruVerb *v : MaruVerb::all()) {
        if (name == QLatin1String(v->name))
            return v;
    }
    return nullptr;
}

bool asksForHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}
} // namespace

MaruVerb::MaruVerb(const char *n, std::initializer_list<Form> f, Run r)
    : name(n)
    , forms(f)
    , run(std::move(r))
{
    registry().append(this);
}

QString MaruVerb::usage() const
{
    return QStringLiteral("사용법:\n") + formLines(forms);
}

const QList<MaruVerb *> &MaruVerb::all()
{
    return registry();
}

int maruFail(const QString &message)
{
    writeTo(stderr, QStringLiteral("maru: %1\n").arg(message));
    return kMaruFailed;
}

void maruOut(const QString &text)
{
    writeTo(stdout, text);
}

QByteArray outputFormat(const QString &path, const QList<QByteArray> &allowed)
{
    // The suffix is lowercased first. For example, "Page.JPG" gives "jpg" and so the format
    // "jpeg", while "out.gif" leaves the format empty and is refused. With allowed {"png",
    // "jpeg"}, "a.pdf" is refused too, and the message lists "PNG, JPEG".
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("png"))
        format = "png";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "jpeg";
    else if (suffix == QLatin1String("pdf"))
        format = "pdf";
    if (format.isEmpty() || !allowed.contains(format)) {
        QStringList names;
        for (const QByteArray &a : allowed)
            names << QString::fromLatin1(a).toUpper();
        throw MaruUsage(
            QStringLiteral("출력 파일 %1의 형식을 이름의 확장자로 알 수 없습니다. 쓸 수 있는 형식: %2")
                .arg(path, names.join(QStringLiteral(", "))));
    }
    return format;
}

int main(int argc, char **argv)
{
    // Pictures and PDFs are drawn without any window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the user reads is the tool's own Korean messages; Qt's notes (English) only when
    // asked for with QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usageError(QStringLiteral("명령이 없습니다."), usage());
    const QString first = args.takeFirst();
    if (asksForHelp(first) || first == QLatin1String("help")) {
        if (args.isEmpty()) {
            maruOut(usage());
            return 0;
        }
        // "help render" prints render's usage. "help render x" or "help nosuch" falls through to
        // the unknown-command error, which names all the remaining words.
        if (const MaruVerb *v = verbNamed(args.first()); v && args.size() == 1) {
            maruOut(v->usage());
            return 0;
        }
        return usageError(
            QStringLiteral("알 수 없는 명령입니다: %1").arg(args.join(QLatin1Char(' '))), usage());
    }
    if (first == QLatin1String("--version")) {
        maruOut(QStringLiteral("maru %1\n").arg(QStringLiteral(MARU_VERSION)));
        return 0;
    }
    MaruVerb *verb = verbNamed(first);
    if (!verb)
        return usageError(QStringLiteral("알 수 없는 명령입니다: %1").arg(first), usage());
    // "--help" or "-h" anywhere after the verb shows the verb's usage and runs nothing, even when
    // it stands as an option's value, as in "--out --help".
    if (std::any_of(args.begin(), args.end(), asksForHelp)) {
        maruOut(verb->usage());
        return 0;
    }
    // Packets and their texts are code page 949: without the converter every text would be
    // read and written as nothing.
    if (!Cp949::available())
        return maruFail(QStringLiteral(
            "이 컴퓨터의 Qt에는 한글(코드 페이지 949) 변환기가 없어 자료를 읽고 쓸 수 없습니다."));
    // Fonts are registered only on the path that runs a verb, after all the checks; the help,
    // version and usage paths never reach this line.
    registerKoreanFonts();
    try {
        return verb->run(args);
    } catch (const MaruUsage &e) {
        return usageError(e.message(), verb->usage());
    } catch (...) {
        return maruFail(errorMessage(std::current_exception()));
    }
}
