#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

// A picture not made yet: its size, and how to draw it on white paper with its top left at
// the painter's origin. A page drawn so goes straight into a larger picture (the thumbnail)
// as well as into a picture of its own (the board, the prints).
struct Drawing {
    QSize size;
    std::function<void(QPainter &)> paint;

    // A picture made already, drawn as it is.
    static Drawing of(const QImage &picture)
    {
        return {picture.size(), [picture](QPainter &painter) { painter.drawImage(0, 0, picture); }};
    }
};
