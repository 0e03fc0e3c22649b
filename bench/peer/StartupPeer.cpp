// The peer of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// started and watched the same way as the program (MARU_FIRST_PAINT). With --korean-text it
// also shows a page of Korean text in the answer grid's face, about as much as the program's
// first page shows: the share of the start that any window with Korean text pays (font
// configuration, faces, glyphs).
#include "platform/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 740);
    if (argc > 1 && QByteArray(argv[1]) == "--korean-text") {
        const QString line = QString::fromUtf8("어린 왕자는 작은 별에서 장미 한 송이를 돌보며 살았습니다.");
        QStringList lines;
        for (int i = 0; i < 16; ++i)
            lines << line;
        auto *page = new QLabel(lines.join(u'\n'), &window);
        QFont face(QStringLiteral("NanumGothicCoding"));
        face.setPixelSize(16);
        page->setFont(face);
        page->move(24, 24);
        page->adjustSize();
    }
    FirstPaintProbe::watch(&window);
    window.show();
    return QApplication::exec();
}
