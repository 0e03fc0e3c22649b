#include "teacher/TfrmText.h"

#include "manuscript/StorableTextEdit.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TfrmText::TfrmText(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmText"));
    setWindowTitle(QStringLiteral("Text"));
    setFont(gulimCheFont(13));
    setFixedSize(272, 130);

    memText = new StorableTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setLineWrapMode(QPlainTextEdit::NoWrap);
    memText->setGeometry(0, 0, 272, 130 - 41);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setGeometry(0, 130 - 41, 272, 41);
    auto *label = new QLabel(QStringLiteral("점수"), bottom);
    label->setGeometry(8, 12, 30, 18);
    cmbPoint = new QComboBox(bottom);
    cmbPoint->setObjectName(QStringLiteral("cmbPoint"));
    cmbPoint->setEditable(true);
    for (int i = 1; i <= 10; ++i)
        cmbPoint->addItem(QString::number(-i));
    cmbPoint->setGeometry(40, 9, 64, 22);
    btnOk = new QPushButton(QStringLiteral("저장"), bottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(118, 8, 70, 25);
    btnOk->setDefault(false);
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("취소"), bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(194, 8, 70, 25);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<Dialogs::MarkText> TfrmText::Execute(const QString &text, const QString &point)
{
    TfrmText dialog(QApplication::activeWindow());
    dialog.memText->setPlainText(text);
    dialog.cmbPoint->setEditText(point);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Dialogs::MarkText{dialog.memText->toPlainText(), dialog.cmbPoint->currentText()};
}
