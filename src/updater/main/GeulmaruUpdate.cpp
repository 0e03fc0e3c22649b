#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "updater/TfrmMain.h"

// Geulmaru_Update <launch file>: brings the main program beside it up to the server's
// version, then starts it with the same argument.
int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    // The application title (error boxes show it); the window keeps its own caption, which a
    // display name would be appended to.
    QApplication::setApplicationName(QStringLiteral("Geulmaru"));
    registerKoreanFonts();
    updater::TfrmMain window(app.arguments().value(1));
    window.show();
    return app.exec();
}
