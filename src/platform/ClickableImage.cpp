/*
 * Shows a picture as a label that emits clicked(this) on a left-button release inside it, or on
 * plain Space, Return or Enter while it has the focus. Both paths go through click(), which does
 * nothing while disabled; disabling swaps in a faded copy of the picture and an arrow cursor.
 */
#include "platform/ClickableImage.h"

#include "platform/FormControls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ClickableImage::ClickableImage(QWidget *parent, int tag)
    : QLabel(parent)
    , Tag(tag)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ClickableImage::setPicture(const QString &resource)
{
    m_picture = loadPicture(resource);
    setPixmap(m_picture);
    // Sized in device-independent pixels, so a high-DPI picture takes its logical size.
    resize(m_picture.deviceIndependentSize().toSize());
}

void ClickableImage::click()
{
    if (isEnabled())
        emit clicked(this);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging off the picture does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QLabel::mouseReleaseEvent(event);
}

void ClickableImage::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad modifier is ignored so keypad Enter counts; auto-repeat is ignored so a held key
    // clicks once.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableImage::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus as a dotted frame inside the picture's edge, dark on any colour.
    QPainter p(this);
    QPen pen(QColor(0x20, 0x20, 0x20), 1, Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void ClickableImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !m_picture.isNull()) {
        // A disabled picture is drawn faded, as the platform's pictures were.
        if (isEnabled()) {
            setPixmap(m_picture);
        } else {
            QPixmap faded(m_picture.size());
            // Same ratio as the picture, so the faded copy draws at the same size.
            faded.setDevicePixelRatio(m_picture.devicePixelRatio());
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(0.4);
            p.drawPixmap(0, 0, m_picture);
            p.end();
            setPixmap(faded);
        }
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QLabel::changeEvent(event);
}
