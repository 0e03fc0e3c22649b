#include "Fonts.h"
#include "Guard.h"
#include "TfrmMain.h"

// Geulmaru_Update <launch file>: brings the main program beside it up to the server's
// version, then starts it with the same argument.
int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Geulmaru"));
    registerKoreanFonts();
    TfrmMain window(app.arguments().value(1));
    window.show();
    return app.exec();
}
