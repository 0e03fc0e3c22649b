#pragma once

#include <QWidget>

// A workspace frame as the main window sees it (the answer editor, the teacher workspace):
// whether closing should ask to save, and the save action of its save button.
class WorkspaceFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Unsaved changes (FModified).
    virtual bool isModified() const = 0;
    // False when the frame is read-only or view-only: closing never asks then.
    virtual bool canSave() const = 0;
    // Exactly what a click on the frame's save button does; raises on failure.
    virtual void saveFromClose() = 0;
    // The window closes without saving this frame, as the user answered: what it kept of the
    // unsaved work for a crash (its draft) goes.
    virtual void discardFromClose() {}
    // The main window's title box was edited (answer mode sends it as the answer's title).
    virtual void titleEdited(const QString &) {}
};
