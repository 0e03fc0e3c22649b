// svgpng: renders the program's SVG pictures to PNG at build time, so that the programs load
// ready pixels instead of parsing and drawing SVG while they start.
//   svgpng IN.svg OUT.png SCALE [OUT.png SCALE ...]
// Each OUT is the picture at SCALE times its own size (1 for ordinary screens, 2 for screens at
// 200 %), drawn the way an SVG picture is drawn when it is loaded as an image: on a transparent
// background, the view box filling the whole picture.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: svgpng IN.svg OUT.png SCALE [OUT.png SCALE ...]\n");
        return 2;
    }
    // Pictures with words need the fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString input = QFile::decodeName(argv[1]);
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgpng: %s is not a picture that can be drawn\n", argv[1]);
        return 1;
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "svgpng: %s has no size\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        bool ok = false;
        const int scale = QByteArray(argv[i + 1]).toInt(&ok);
        if (!ok || scale < 1 || scale > 8) {
            std::fprintf(stderr, "svgpng: %s is not a scale from 1 to 8\n", argv[i + 1]);
            return 2;
        }
        QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(picture.size())));
        painter.end();
        const QString output = QFile::decodeName(argv[i]);
        if (!picture.save(output, "PNG")) {
            std::fprintf(stderr, "svgpng: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
