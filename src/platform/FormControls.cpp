#include "platform/FormControls.h"

#include "platform/ClickableImage.h"

#include <QFrame>
#include <QGuiApplication>
#include <iterator>
#include <QLabel>

QFrame *makePanel(QWidget *parent, const char *name, const QColor &colour)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::NoFrame);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
    return p;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font, const QColor &colour)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->adjustSize();
    return l;
}

QPixmap loadPicture(const QString &resource)
{
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QString sharp = resource;
        const qsizetype dot = sharp.lastIndexOf(QLatin1Char('.'));
        sharp.insert(dot < 0 ? sharp.size() : dot, QLatin1String("@2x"));
        QPixmap picture(sharp);
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(2.0);
            return picture;
        }
    }
    return QPixmap(resource);
}

QLabel *makePicture(QWidget *parent, const char *name, const QString &resource, bool stretched)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(loadPicture(resource));
    l->setScaledContents(stretched);
    if (!stretched)
        l->adjustSize();
    return l;
}

namespace {

// The words the button pictures show, by file name: what a screen reader reads for them and
// what the workspace keys look for.
struct ButtonName {
    const char *picture;
    const char16_t *name;
};
constexpr ButtonName kButtonNames[] = {
    {"btn_save.png", u"임시저장"},
    {"btn_print.png", u"출력"},
    {"btn_print_answer.png", u"답안출력"},
    {"btn_print_correction.png", u"첨삭출력"},
    {"btn_discussion.png", u"토의사항"},
    {"btn_grid.png", u"원고지"},
    {"btn_blank.png", u"백지"},
    {"btn_cancel.png", u"취소"},
    {"btn_board.png", u"에디터첨삭"},
    {"btn_handwritten.png", u"자필첨삭"},
    {"btn_add.png", u"추가"},
    {"btn_delete.png", u"삭제"},
    {"tab_overall_on.png", u"총평"},
    {"tab_overall_off.png", u"총평"},
    {"tab_score_on.png", u"평가"},
    {"tab_score_off.png", u"평가"},
};

constexpr bool samePicture(const char *a, const char *b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool picturesUnique()
{
    for (std::size_t i = 0; i < std::size(kButtonNames); ++i)
        for (std::size_t j = i + 1; j < std::size(kButtonNames); ++j)
            if (samePicture(kButtonNames[i].picture, kButtonNames[j].picture))
                return false;
    return true;
}
static_assert(picturesUnique(), "a picture has one name");

} // namespace

QString buttonName(const QString &resource)
{
    const QString file = resource.section(QLatin1Char('/'), -1);
    for (const ButtonName &b : kButtonNames)
        if (file == QLatin1String(b.picture))
            return QString::fromUtf16(b.name);
    return {};
}

ClickableImage *makeButton(QWidget *parent, const char *name, int tag, const QString &resource)
{
    auto *b = new ClickableImage(parent, tag);
    b->setObjectName(QString::fromLatin1(name));
    b->setPicture(resource);
    b->setAccessibleName(buttonName(resource));
    return b;
}
