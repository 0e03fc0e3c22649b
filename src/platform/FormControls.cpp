#include "platform/FormControls.h"

#include "platform/ClickableImage.h"

#include <QFrame>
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

QLabel *makePicture(QWidget *parent, const char *name, const QString &resource, bool stretched)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(QPixmap(resource));
    l->setScaledContents(stretched);
    if (!stretched)
        l->adjustSize();
    return l;
}

ClickableImage *makeButton(QWidget *parent, const char *name, int tag, const QString &resource)
{
    auto *b = new ClickableImage(parent, tag);
    b->setObjectName(QString::fromLatin1(name));
    b->setPicture(resource);
    return b;
}
