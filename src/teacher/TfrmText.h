#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The dialog in which a teacher edits a mark's text and score: caption "Text", a memo without
// word wrap, a line telling how many bytes the mark's text has left, and a bottom strip with
// "점수", the score list and the buttons "저장" and "취소".
//
// A mark's record keeps 255 bytes of text (code page 949, each line followed by CR LF) and 20
// of score. The dialog takes nothing that would not be kept: a key, an input method's text or
// a paste that would go past the limit is refused whole, so what the board shows is what is
// stored. A text that came in longer than that can only be shortened, and is saved once it
// fits.
class TfrmText : public QDialog {
    Q_OBJECT
public:
    explicit TfrmText(QWidget *parent = nullptr);

    QPlainTextEdit *memText;
    QLabel *lblLeft;
    QComboBox *cmbPoint;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // Puts a mark's text and score into the dialog.
    void setMark(const QString &text, const QString &point);
    // The bytes the memo's text has left in its record (below 0 for a text that came in too long).
    int bytesLeft() const;

    // Shows the dialog modally on the mark's text and score; nothing on "취소".
    static std::optional<Dialogs::MarkText> Execute(const QString &text, const QString &point);

private:
    void memTextChange();
    void showBytesLeft(bool refused);

    QString m_kept;     // the memo's text as last taken
    int m_keptCursor = 0;
    bool m_reverting = false;
};
