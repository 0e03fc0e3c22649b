#include "platform/ProgramStart.h"

#include "platform/Dialogs.h"
#include "platform/FormControls.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#ifndef MARU_APP_ID
#  define MARU_APP_ID "kr.co.maruclass.maruclass"
#endif

namespace ProgramStart {

QString desktopId()
{
    return QStringLiteral(MARU_APP_ID);
}

void installKoreanTranslations()
{
    static QTranslator translator;
    if (translator.isEmpty()
        && translator.load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

void setProgramIcon()
{
    // Each size drawn for itself, as a desktop shows it; the largest for this screen only (an
    // icon made from the file would decode it at twice the size as well).
    QIcon icon;
    for (const int size : {16, 32, 64})
        icon.addPixmap(QPixmap(QStringLiteral(":/assets/app/maruclass-%1.png").arg(size)));
    icon.addPixmap(loadPicture(QStringLiteral(":/assets/app/maruclass.png")));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(desktopId());
}

bool textConverterReady(const std::function<bool()> &available)
{
    if (available())
        return true;
    Dialogs::current().error(QStringLiteral(
        "이 컴퓨터의 Qt에는 한글(코드 페이지 949) 변환기가 없어 프로그램을 시작할 수 없습니다.\n"
        "이대로 시작하면 답안과 첨삭의 글이 빈 글로 읽히고 저장됩니다. 관리자에게 알려 주십시오."));
    return false;
}

} // namespace ProgramStart
