/*
 * Builds the dialog for searching and editing the remark bank, and the key handler that puts bank
 * remarks into comment boxes. TfrmRemarks keeps m_shown, the bank positions of the rows that match
 * the search. Every button maps the current row back to a bank index through pickedBankIndex,
 * calls the bank, shows its refusal text, and on success refills the list with the affected remark
 * selected. RemarkKeys, installed as an event filter on a box, handles F2 and Ctrl+1 to Ctrl+9 and
 * inserts through insertRemark. It then asks the Keep callback and undoes the insertion when the
 * answer is false. sharedRemarkBank loads its bank once, on the first call.
 */
#include "teacher/RemarkList.h"

#include "manuscript/StorableTextEdit.h"
#include "platform/Dialogs.h"
#include "teacher/RemarkBank.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmRemarks::TfrmRemarks(RemarkBank &bank, const QString &selection, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
{
    setWindowTitle(QStringLiteral("첨삭 문구"));
    resize(460, 420);
    edtSearch = new QLineEdit(this);
    edtSearch->setPlaceholderText(QStringLiteral("찾을 말"));
    edtSearch->setAccessibleName(QStringLiteral("문구 찾기"));
    lstRemarks = new QListWidget(this);
    lstRemarks->setAccessibleName(QStringLiteral("첨삭 문구"));
    memRemark = new QPlainTextEdit(this);
    memRemark->setAccessibleName(QStringLiteral("새 문구"));
    memRemark->setPlaceholderText(QStringLiteral("새 문구 (추가) 또는 고친 문구 (고치기)"));
    memRemark->setTabChangesFocus(true);
    memRemark->setMaximumHeight(64);
    // A QTextCursor selection marks line breaks with U+2029. Turning them into '\n' lets the seed
    // remark carry ordinary line breaks, and trimming drops the blanks around it.
    memRemark->setPlainText(QString(selection).replace(QChar::ParagraphSeparator, QLatin1Char('\n')).trimmed());
    btnInsert = new QPushButton(QStringLiteral("넣기"), this);
    btnAdd = new QPushButton(QStringLiteral("추가"), this);
    btnReplace = new QPushButton(QStringLiteral("고치기"), this);
    btnDelete = new QPushButton(QStringLiteral("지우기"), this);
    btnUp = new QPushButton(QStringLiteral("위로"), this);
    btnDown = new QPushButton(QStringLiteral("아래로"), this);
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    // With auto-default off, Enter never fires a focused editing button such as 지우기; it always
    // reaches the default button, 넣기.
    for (QPushButton *b : {btnAdd, btnReplace, btnDelete, btnUp, btnDown, btnClose})
        b->setAutoDefault(false);
    btnInsert->setDefault(true);
    lblMessage = new QLabel(this);
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *edits = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnReplace, btnDelete, btnUp, btnDown})
        edits->addWidget(b);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnInsert);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtSearch);
    layout->addWidget(lstRemarks, 1);
    layout->addWidget(memRemark);
    layout->addLayout(edits);
    layout->addWidget(lblMessage);
    layout->addLayout(bottom);

    // ↑ and ↓ in the search line move in the list, so the hands stay on the keys.
    edtSearch->installEventFilter(this);
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { insertPicked(); });
    connect(lstRemarks, &QListWidget::itemActivated, this, [this] { insertPicked(); });
    // Up and Down move by bank index, i to i±1. Under a search filter, neighbouring rows need not
    // be neighbouring bank entries, so both buttons stay disabled until the search is empty. Up is
    // off at index 0 and Down at the last index.
    connect(lstRemarks, &QListWidget::currentRowChanged, this, [this] {
        const int i = pickedBankIndex();
        btnReplace->setEnabled(i >= 0);
        btnDelete->setEnabled(i >= 0);
        btnUp->setEnabled(i > 0 && edtSearch->text().trimmed().isEmpty());
        btnDown->setEnabled(i >= 0 && i + 1 < m_bank.remarks().size() && edtSearch->text().trimmed().isEmpty());
    });
    connect(btnInsert, &QPushButton::clicked, this, [this] { insertPicked(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        const QString text = memRemark->toPlainText();
        const QString why = m_bank.add(text);
        report(why);
        if (why.isEmpty()) {
            // Clearing the search refills the list through textChanged, so the new remark is
            // shown. The fill that follows then selects the new last remark.
            edtSearch->clear();
            fill(int(m_bank.remarks().size()) - 1);
        }
    });
    connect(btnReplace, &QPushButton::clicked, this, [this] {
        const int i = pickedBankIndex();
        const QString why = m_bank.replace(i, memRemark->toPlainText());
        report(why);
        if (why.isEmpty())
            fill(i);
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        const int i = pickedBankIndex();
        const QString why = m_bank.remove(i);
        report(why);
        if (why.isEmpty())
            fill(qMin(i, int(m_bank.remarks().size()) - 1));
    });
    // Both buttons share one handler that differs only in step. On success the moved remark is
    // selected at its new index, i + step.
    for (auto [button, step] : {std::pair(btnUp, -1), std::pair(btnDown, 1)}) {
        connect(button, &QPushButton::clicked, this, [this, step] {
            const int i = pickedBankIndex();
            const QString why = m_bank.move(i, i + step);
            report(why);
            if (why.isEmpty())
                fill(i + step);
        });
    }
    // A non-empty locked() text is shown from the start, in the same line as the bank's refusals.
    if (!m_bank.locked().isEmpty())
        report(m_bank.locked());
    fill(0);
    edtSearch->setFocus();
}

void TfrmRemarks::fill(int selectBankIndex)
{
    // An explicit index wins; otherwise the current remark is kept. When that remark is filtered
    // out, row stays 0 and the first match is picked.
    const int keep = selectBankIndex >= 0 ? selectBankIndex : pickedBankIndex();
    m_shown = m_bank.matching(edtSearch->text());
    lstRemarks->clear();
    int row = m_shown.isEmpty() ? -1 : 0;
    for (int k = 0; k < m_shown.size(); ++k) {
        const int i = m_shown[k];
        QString label = QString(m_bank.remarks()[i]).replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
        // The first nine have a key of their own in the comment boxes.
        if (i < 9)
            label = QStringLiteral("Ctrl+%1  %2").arg(i + 1).arg(label);
        lstRemarks->addItem(label);
        if (i == keep)
            row = k;
    }
    lstRemarks->setCurrentRow(row);
    btnInsert->setEnabled(row >= 0);
}

int TfrmRemarks::pickedBankIndex() const
{
    const int row = lstRemarks->currentRow();
    // A row of -1, or one beyond m_shown, gives -1. Every caller treats -1 as "nothing picked".
    return row >= 0 && row < m_shown.size() ? m_shown[row] : -1;
}

void TfrmRemarks::insertPicked()
{
    const int i = pickedBankIndex();
    if (i < 0)
        return;
    // m_chosen is set before accept() so that Execute can read it after exec() returns.
    m_chosen = m_bank.remarks()[i];
    accept();
}

void TfrmRemarks::report(const QString &why)
{
    lblMessage->setText(why);
}

bool TfrmRemarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down || ke->key() == Qt::Key_PageUp
            || ke->key() == Qt::Key_PageDown) {
            // Up, Down, PageUp and PageDown go to the list, and returning true keeps them from the
            // line edit. All other keys still type into the search.
            QApplication::sendEvent(lstRemarks, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> TfrmRemarks::Execute(RemarkBank &bank, const QString &selection)
{
    // The dialog is modal and lives on the stack. Closing it by 닫기 or Esc rejects it, which gives
    // nullopt.
    TfrmRemarks dialog(bank, selection, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

RemarkBank &sharedRemarkBank()
{
    // A function-local static is initialised once, so load() runs only on the first call. Later
    // calls return the same bank with any edits made to it.
    static RemarkBank bank = [] {
        RemarkBank b(RemarkBank::defaultPath());
        b.load();
        return b;
    }();
    return bank;
}

RemarkKeys::RemarkKeys(RemarkBank &bank, Keep keep, QObject *parent)
    : QObject(parent)
    , m_bank(bank)
    , m_keep(std::move(keep))
{
}

void RemarkKeys::attach(StorableTextEdit *edit)
{
    edit->installEventFilter(this);
}

void RemarkKeys::insertRemark(StorableTextEdit *edit, const QString &text)
{
    // The syllable being composed is the teacher's: it lands first, where it was composed.
    edit->finishComposition();
    QTextCursor cursor = edit->textCursor();
    // This is the text of the caret's paragraph, from its start up to the caret.
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    static const QRegularExpression runningNumber(QStringLiteral("\\(\\d+\\)$"));
    QString inserted = text;
    // The pattern is anchored at the end, so it matches only when "(n)" ends right at the caret.
    // For example, "(3)|" gives " text", while "(3) |" inserts text as is. Replacing a selection
    // never adds the space.
    if (!cursor.hasSelection() && runningNumber.match(before).hasMatch())
        inserted.prepend(QLatin1Char(' '));
    cursor.insertText(inserted);
    // Setting the cursor back leaves the caret after the inserted text.
    edit->setTextCursor(cursor);
}

void RemarkKeys::insert(StorableTextEdit *edit, const QString &text)
{
    if (edit->isReadOnly() || text.isEmpty())
        return;
    // The composition is finished before the selection is recorded. The composed syllable
    // therefore belongs to the restored text, and an undo keeps it.
    edit->finishComposition();
    const QTextCursor was = edit->textCursor();
    const int start = was.selectionStart();
    const QString replaced = was.selectedText();
    insertRemark(edit, text);
    if (m_keep && !m_keep(edit)) {
        // Back to the text before the remark (the finished syllable stays).
        QTextCursor back = edit->textCursor();
        back.setPosition(start);
        // The range from the recorded selection start to the caret after insertion covers the
        // whole remark, including any leading space. The text it replaced is written back into it.
        back.setPosition(edit->textCursor().position(), QTextCursor::KeepAnchor);
        back.insertText(replaced);
        edit->setTextCursor(was);
    }
}

bool RemarkKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *edit = dynamic_cast<StorableTextEdit *>(watched);
    auto *ke = static_cast<QKeyEvent *>(event);
    // The keypad flag is dropped so that Ctrl with a keypad digit counts as Ctrl with a digit.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    const bool f2 = ke->key() == Qt::Key_F2 && mods == Qt::NoModifier;
    const bool digit = mods == Qt::ControlModifier && ke->key() >= Qt::Key_1 && ke->key() <= Qt::Key_9;
    if (!edit || (!f2 && !digit))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The box takes these keys before any shortcut of the window.
        event->accept();
        return true;
    }
    // In a read-only box the keys are swallowed and do nothing.
    if (edit->isReadOnly())
        return true;
    if (digit) {
        // Key_1 to Key_9 are consecutive, so i runs from 0 to 8. A digit beyond the bank's size is
        // still consumed and inserts nothing.
        const int i = ke->key() - Qt::Key_1;
        if (i < m_bank.remarks().size())
            insert(edit, m_bank.remarks()[i]);
        return true;
    }
    edit->finishComposition();
    const QString selection = edit->textCursor().selectedText();
    if (const std::optional<QString> remark = Dialogs::current().chooseRemark(selection)) {
        // Focus goes back to the box after the dialog closes and before inserting, so the box is
        // the active editor again.
        edit->setFocus();
        insert(edit, *remark);
    }
    return true;
}
