// svgpng: renders the program's SVG pictures to PNG at build time, so that the programs load
// ready pixels instead of parsing and drawing SVG while they start.
//   svgpng IN.svg OUT.png SIZE [OUT.png SIZE ...]
// Each OUT is the picture at SIZE: a whole number is a scale of its own size (1 for ordinary
// screens, 2 for screens at 200 %), "NNpx" a width in pixels (the height in proportion; the
// program icon's sizes). Drawn the way an SVG picture is drawn when it is loaded as an image: on a
// transparent background, the view box filling the whole picture.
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
        std::fprintf(stderr, "usage: svgpng IN.svg OUT.png SIZE [OUT.png SIZE ...]\n");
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
        QByteArray spec(argv[i + 1]);
        const bool pixels = spec.endsWith("px");
        if (pixels)
            spec.chop(2);
        bool ok = false;
        const int number = spec.toInt(&ok);
        if (!ok || number < 1 || (!pixels && number > 8) || (pixels && number > 1024)) {
            std::fprintf(stderr, "svgpng: %s is neither a scale from 1 to 8 nor a width from 1px to 1024px\n",
                         argv[i + 1]);
            return 2;
        }
        const QSize out = pixels
            ? QSize(number, qMax(1, qRound(qreal(number) * size.height() / size.width())))
            : size * number;
        QImage picture(out, QImage::Format_ARGB32_Premultiplied);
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
