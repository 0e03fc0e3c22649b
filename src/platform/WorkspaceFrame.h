#pragma once

#include <QTime>
#include <QWidget>

class ClickableImage;
class QLabel;

// A workspace frame as the main window sees it (the answer editor, the teacher workspace):
// whether closing should ask to save, and the save action of its save button.
//
// Its keys, wherever the focus is inside it: Ctrl+S clicks "임시저장", Ctrl+P the print of the
// workspace ("첨삭출력", else "출력"), Ctrl+Shift+P "답안출력": exactly what a click on that
// button does, and nothing when the button is hidden or disabled.
class WorkspaceFrame : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceFrame(QWidget *parent = nullptr);

    // The frame's button of that name (its picture's word), when shown and enabled.
    ClickableImage *buttonNamed(const QString &name) const;

    // The quiet status line of the workspace: what became of the work last, with the time;
    // never a box. "임시저장 hh:mm" after a save the server took, "임시 보관 hh:mm" after a
    // draft was written on this computer, "저장 중…" while a save waits for its reply.
    enum class WorkStatus { Saving, Saved, DraftKept };
    static QString statusText(WorkStatus status, QTime at);
    QLabel *statusLine() const { return m_statusLine; }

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

protected:
    // The status line, on a panel of the frame's own layout.
    void placeStatusLine(QWidget *panel, const QRect &geometry);
    void showStatus(WorkStatus status);
    // The save that showed "저장 중…" is over: taken (Saved), or not (the line says again what
    // it said before).
    void saveEnded(bool accepted);

private:
    QLabel *m_statusLine = nullptr;
    QString m_beforeSaving;
};
