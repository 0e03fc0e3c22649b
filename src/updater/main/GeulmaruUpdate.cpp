#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "platform/ProgramStart.h"
#include "updater/TfrmMain.h"

// Geulmaru_Update <launch file>: brings the main program beside it up to the server's
// version, then starts it with the same argument.
int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    // The application title (error boxes show it); the window keeps its own caption, which a
    // display name would be appended to.
    QApplication::setApplicationName(QStringLiteral("Geulmaru"));
    // Its boxes speak Korean as the main program's do ("확인", not "OK"; the network's errors).
    ProgramStart::installKoreanTranslations();
    ProgramStart::setProgramIcon();
    // The addresses in maruclass.ini are code page 949 text.
    if (!ProgramStart::textConverterReady())
        return 1;
    registerKoreanFonts();
    updater::TfrmMain window(app.arguments().value(1));
    window.show();
    return app.exec();
}
