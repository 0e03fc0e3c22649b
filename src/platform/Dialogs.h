#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Every modal question, notice, the error box and every file chooser of the program goes
// through the current Dialogs object. The program uses the real dialogs; a test installs a
// RecordingDialogs that answers as told and never blocks.
class Dialogs {
public:
    // What the mark text dialog gives back on "저장": the memo's text and the score text.
    struct MarkText {
        QString text;
        QString point;
    };

    virtual ~Dialogs() = default;

    // Information box with an OK button.
    virtual void notice(const QString &text, const QString &caption) = 0;
    // The application's single error box.
    virtual void error(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &caption) = 0;
    // Yes/No question that can also be called off (Esc, or the box's close button): true for
    // Yes, false for No, nothing when called off.
    virtual std::optional<bool> askYesNoOrCancel(const QString &text, const QString &caption)
    {
        return askYesNo(text, caption);
    }
    // A mark's text and score to be edited; nothing when cancelled.
    virtual std::optional<MarkText> editMarkText(const QString &text, const QString &point) = 0;
    // File to save to; empty when cancelled.
    virtual QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) = 0;
    // A remark from the teacher's bank to insert into a comment (the list can also be edited
    // there; selection is the comment's selected text, offered for adding); nothing when closed.
    virtual std::optional<QString> chooseRemark(const QString &selection) = 0;

    static Dialogs &current();
    // Installs d as the current dialogs (not owned); nullptr goes back to the real ones.
    static void install(Dialogs *d);
};

// The real, modal dialogs.
class WidgetDialogs : public Dialogs {
public:
    void notice(const QString &text, const QString &caption) override;
    void error(const QString &text) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    std::optional<bool> askYesNoOrCancel(const QString &text, const QString &caption) override;
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override;
    QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) override;
    std::optional<QString> chooseRemark(const QString &selection) override;

    // The mark text dialog belongs to the teacher's workspace, which registers it here.
    using MarkTextDialog = std::function<std::optional<MarkText>(const QString &text, const QString &point)>;
    static void setMarkTextDialog(MarkTextDialog dialog);
    // So does the remark list.
    using RemarkDialog = std::function<std::optional<QString>(const QString &selection)>;
    static void setRemarkDialog(RemarkDialog dialog);
};

// For tests: records what was shown and answers from what it was told.
class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "notice", "error", "ask", "marktext", "save"
        QString caption;
        QString text;
    };

    RecordingDialogs() { install(this); }
    ~RecordingDialogs() override { install(nullptr); }

    void notice(const QString &text, const QString &caption) override;
    void error(const QString &text) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    std::optional<bool> askYesNoOrCancel(const QString &text, const QString &caption) override;
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override;
    QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) override;
    std::optional<QString> chooseRemark(const QString &selection) override;

    QList<Shown> shown;
    // Answers handed out in order; when empty, askYesNo answers defaultYes.
    QList<bool> yesNoAnswers;
    // Answers of askYesNoOrCancel (nothing: called off) handed out in order; when empty it
    // answers as askYesNo does.
    QList<std::optional<bool>> cancellableAnswers;
    bool defaultYes = false;
    // The answer of the mark text dialog (nothing: "취소"); the point asked with is recorded
    // as the caption of its entry.
    std::optional<MarkText> markTextAnswer;
    QString saveAnswer;
    // The remark chosen from the list (nothing: closed); the selection offered is recorded as
    // the text of its entry ("remark").
    std::optional<QString> remarkAnswer;

    QStringList errors() const;
    QStringList notices() const;
    int count(const QString &kind) const;
};

// The notice box of both workspaces: information icon, caption "안내", OK.
void ShowNotice(const QString &text);
