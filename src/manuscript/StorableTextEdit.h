#pragma once

#include <QPlainTextEdit>
#include <QString>

// A plain multi-line box that, like the grid's cell editor, takes only characters that code
// page 949 can hold, the form in which answers, comments and mark texts are stored: the blank
// sheet of the answer editor, the teacher's comments and the mark text dialog. Any other character is refused where it comes in, typed, committed
// by an input method, pasted or dropped, so that nothing on screen turns into "?" when saved.
class StorableTextEdit : public QPlainTextEdit {
public:
    explicit StorableTextEdit(QWidget *parent = nullptr);

    // The syllable being composed lands in the text, as if the input method had committed it
    // (a button that reads the text is about to act); the input method is told, and the copy
    // it may still hand over is dropped. Nothing when nothing is composing.
    void finishComposition();
    QString composing() const { return m_preedit; }
    // The text as it is stored: lines separated by CR LF.
    QString storedText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString m_preedit;
};

// The text without the characters a cell could not store (isStorableChar).
QString storableText(const QString &text);
