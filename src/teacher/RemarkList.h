#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class RemarkBank;
class StorableTextEdit;

// The searchable list of the teacher's remarks (F2 in a comment): type to narrow the list,
// ↑/↓ to pick, Enter or "넣기" inserts the picked remark where the caret was. Below the list the
// remark being written: "추가" adds it to the bank (it starts as the comment's selected text),
// "고치기" puts it in place of the picked one, "지우기", "위로" and "아래로" edit and reorder the bank.
// What the bank refuses is said in the line under the buttons; nothing pops up.
class TfrmRemarks : public QDialog {
    Q_OBJECT
public:
    TfrmRemarks(RemarkBank &bank, const QString &selection, QWidget *parent = nullptr);

    QLineEdit *edtSearch;
    QListWidget *lstRemarks;
    QPlainTextEdit *memRemark;
    QPushButton *btnInsert;
    QPushButton *btnAdd;
    QPushButton *btnReplace;
    QPushButton *btnDelete;
    QPushButton *btnUp;
    QPushButton *btnDown;
    QPushButton *btnClose;
    QLabel *lblMessage;

    // The remark chosen by "넣기" (or Enter), once the dialog is accepted.
    QString chosen() const { return m_chosen; }

    // Shows the list modally over the active window; the remark chosen, nothing when closed.
    static std::optional<QString> Execute(RemarkBank &bank, const QString &selection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(int selectBankIndex = -1);
    int pickedBankIndex() const;
    void insertPicked();
    void report(const QString &why);

    RemarkBank &m_bank;
    QList<int> m_shown; // bank positions of the rows shown
    QString m_chosen;
};

// The bank of the user who runs the program, read at its first use.
RemarkBank &sharedRemarkBank();

// The keys of the remark bank in a comment box: F2 opens the list (TfrmRemarks, through the
// Dialogs seam), Ctrl+1 … Ctrl+9 insert the bank's first nine remarks. A remark lands once, at
// the caret: a syllable being composed is finished first. Right after a running number "(n)"
// the remark follows it with a space. Installed as an event filter on the box.
class RemarkKeys : public QObject {
    Q_OBJECT
public:
    // Asked after a remark went into a box: false takes it out again (the box's own limit said
    // no); true when the box keeps it (its owner counts the change).
    using Keep = std::function<bool(StorableTextEdit *edit)>;

    RemarkKeys(RemarkBank &bank, Keep keep, QObject *parent = nullptr);

    // Takes the keys of this comment box.
    void attach(StorableTextEdit *edit);

    // Inserts text at the box's caret as the keys do.
    static void insertRemark(StorableTextEdit *edit, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insert(StorableTextEdit *edit, const QString &text);

    RemarkBank &m_bank;
    Keep m_keep;
};
