#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The dialog in which a teacher edits a mark's text and score: caption "Text", a memo without
// word wrap over a bottom strip with "점수", the score list and the buttons "저장" and "취소".
class TfrmText : public QDialog {
    Q_OBJECT
public:
    explicit TfrmText(QWidget *parent = nullptr);

    QPlainTextEdit *memText;
    QComboBox *cmbPoint;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // Shows the dialog modally on the mark's text and score; nothing on "취소".
    static std::optional<Dialogs::MarkText> Execute(const QString &text, const QString &point);
};
