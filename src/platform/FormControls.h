#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class ClickableImage;
class QFrame;
class QLabel;
class QWidget;

// The plain controls the forms are built of, named as the forms name them.

// A borderless panel filled with a colour.
QFrame *makePanel(QWidget *parent, const char *name, const QColor &colour);
// A label in a font and colour, sized to its text.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font, const QColor &colour);
// A picture from the resources (":/assets/frame/top.png"). On a screen at more than 100 % the
// picture drawn at twice the size ("top@2x.png") is taken where there is one, so that it stays
// sharp; either way it measures its own size in the window's units.
QPixmap loadPicture(const QString &resource);
// A picture from the resources, sized to it, or stretched over whatever size it is given.
QLabel *makePicture(QWidget *parent, const char *name, const QString &resource, bool stretched = false);
// A clickable picture with the tag its form's click handler dispatches on. Its accessible name
// is the word its picture shows (buttonName).
ClickableImage *makeButton(QWidget *parent, const char *name, int tag, const QString &resource);

// The word a button picture shows ("임시저장" for btn_save.png), by the picture's file name;
// empty for a picture that is no button.
QString buttonName(const QString &resource);
