#include "app/AppMain.h"
#include "platform/Guard.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> code = answerWithoutWindow(argc, argv))
        return *code;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the discussion window's web view
    MaruApplication app(argc, argv);
    return runMaruclass(app.arguments());
}
