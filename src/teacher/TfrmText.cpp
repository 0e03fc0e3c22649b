/*
 * A small modal dialog that edits the text and the score of one proofreading mark. The memo is
 * held to the record's byte limit: memTextChange remembers the last accepted text and caret, and
 * puts both back when an edit would grow the text past the limit. showBytesLeft shows the bytes
 * that remain and disables Save below zero. A validator limits the score box to what the record
 * stores. Execute opens the dialog on a mark's text and score and returns both only when Save is
 * pressed.
 */
#include "teacher/TfrmText.h"

#include "manuscript/StorableTextEdit.h"
#include "platform/Cp949.h"
#include "platform/Fonts.h"
#include "teacher/CorrectionRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

namespace {

// The memo gets the height that the count line and the bottom panel leave: 130 - 41 - 16 = 73
// pixels. The count line sits at y 73 and the panel at y 89.
constexpr int kWidth = 272;
constexpr int kHeight = 130;
constexpr int kBottomHeight = 41;
constexpr int kCountHeight = 16;

// The score box takes only what the record keeps: characters code page 949 holds, 20 bytes.
class StorableScore : public QValidator {
public:
    using QValidator::QValidator;
    // Intermediate states are also returned as Invalid, so a keystroke that breaks either rule
    // never reaches the box.
    State validate(QString &input, int &) const override
    {
        return storableText(input) == input && Cp949::byteLength(input) <= CorrectionRecords::kMarkPointBytes
            ? Acceptable
            : Invalid;
    }
};

} // namespace

TfrmText::TfrmText(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmText"));
    setWindowTitle(QStringLiteral("Text"));
    setFont(gulimCheFont(13));
    setFixedSize(kWidth, kHeight);

    memText = new StorableTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setLineWrapMode(QPlainTextEdit::NoWrap);
    memText->setGeometry(0, 0, kWidth, kHeight - kBottomHeight - kCountHeight);

    lblLeft = new QLabel(this);
    lblLeft->setObjectName(QStringLiteral("lblLeft"));
    lblLeft->setFont(gulimCheFont(12));
    lblLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLeft->setGeometry(4, kHeight - kBottomHeight - kCountHeight, kWidth - 8, kCountHeight);
    lblLeft->setToolTip(QStringLiteral("한글은 한 글자에 2바이트, 줄바꿈도 2바이트입니다. 모두 %1바이트까지 저장됩니다.")
                            .arg(CorrectionRecords::kMarkTextBytes));

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
    auto *label = new QLabel(QStringLiteral("점수"), bottom);
    label->setGeometry(8, 12, 30, 18);
    cmbPoint = new QComboBox(bottom);
    cmbPoint->setObjectName(QStringLiteral("cmbPoint"));
    // Editable, so a score other than the offered -1 to -10 can be typed, within the validator's
    // rules.
    cmbPoint->setEditable(true);
    for (int i = 1; i <= 10; ++i)
        cmbPoint->addItem(QString::number(-i));
    cmbPoint->setGeometry(40, 9, 64, 22);
    cmbPoint->lineEdit()->setValidator(new StorableScore(cmbPoint->lineEdit()));
    btnOk = new QPushButton(QStringLiteral("저장"), bottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(118, 8, 70, 25);
    // No button is default or auto-default, so Return does not press Save or Cancel.
    btnOk->setDefault(false);
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("취소"), bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(194, 8, 70, 25);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(memText, &QPlainTextEdit::textChanged, this, [this] { memTextChange(); });
    connect(memText, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // A move of the caret alone: where it goes back to when a change is refused.
        if (!m_reverting && memText->toPlainText() == m_kept)
            m_keptCursor = memText->textCursor().position();
    });
    showBytesLeft(false);
}

void TfrmText::setMark(const QString &text, const QString &point)
{
    // The flag keeps memTextChange from judging the loaded text. A mark that is already over the
    // limit is taken as kept, and Save stays disabled until the text is shortened.
    m_reverting = true;
    memText->setPlainText(text);
    m_reverting = false;
    m_kept = memText->toPlainText();
    m_keptCursor = memText->textCursor().position();
    cmbPoint->setEditText(point);
    showBytesLeft(false);
    // The teacher writes at once, after the text.
    memText->moveCursor(QTextCursor::End);
    memText->setFocus();
}

int TfrmText::bytesLeft() const
{
    return CorrectionRecords::kMarkTextBytes - int(CorrectionRecords::markTextBytes(memText->toPlainText()));
}

void TfrmText::memTextChange()
{
    if (m_reverting)
        return;
    const QString now = memText->toPlainText();
    const qsizetype bytes = CorrectionRecords::markTextBytes(now);
    // A change is refused only when it goes over the limit and also does not shrink the text. With
    // a kept text 5 bytes over, deleting down to 3 over is allowed. With 1 byte left, typing a
    // Hangul syllable (2 bytes) is refused.
    if (bytes > CorrectionRecords::kMarkTextBytes && bytes >= CorrectionRecords::markTextBytes(m_kept)) {
        // Refused whole: the text and the caret as they were before the change.
        m_reverting = true;
        memText->setPlainText(m_kept);
        QTextCursor cursor = memText->textCursor();
        // qBound keeps the restored caret inside the kept text.
        cursor.setPosition(qBound(0, m_keptCursor, int(m_kept.size())));
        memText->setTextCursor(cursor);
        m_reverting = false;
        QApplication::beep();
        showBytesLeft(true);
        return;
    }
    m_kept = now;
    m_keptCursor = memText->textCursor().position();
    showBytesLeft(false);
}

void TfrmText::showBytesLeft(bool refused)
{
    const int left = bytesLeft();
    lblLeft->setText(QStringLiteral("남은 바이트: %1").arg(left));
    QPalette pal = lblLeft->palette();
    // The label turns red at zero or below, or right after a refused change. Save stays enabled at
    // exactly zero.
    pal.setColor(QPalette::WindowText, refused || left <= 0 ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lblLeft->setPalette(pal);
    btnOk->setEnabled(left >= 0);
}

std::optional<Dialogs::MarkText> TfrmText::Execute(const QString &text, const QString &point)
{
    TfrmText dialog(QApplication::activeWindow());
    dialog.setMark(text, point);
    // The dialog is centred on the primary screen's available area. With no screen, it keeps its
    // default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    // Cancel, or closing the window, returns no value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Dialogs::MarkText{dialog.memText->toPlainText(), dialog.cmbPoint->currentText()};
}
