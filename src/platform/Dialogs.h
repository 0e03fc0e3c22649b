#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every modal question, notice, the error box and every file chooser of the program goes
// through the current Dialogs object. The program uses the real dialogs; a test installs a
// RecordingDialogs that answers as told and never blocks.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Information box with an OK button.
    virtual void notice(const QString &text, const QString &caption) = 0;
    // The application's single error box.
    virtual void error(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &caption) = 0;
    // A text to be edited; nothing when cancelled.
    virtual std::optional<QString> editText(const QString &caption, const QString &text) = 0;
    // File to save to; empty when cancelled.
    virtual QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) = 0;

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
    std::optional<QString> editText(const QString &caption, const QString &text) override;
    QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) override;
};

// For tests: records what was shown and answers from what it was told.
class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "notice", "error", "ask", "text", "save"
        QString caption;
        QString text;
    };

    RecordingDialogs() { install(this); }
    ~RecordingDialogs() override { install(nullptr); }

    void notice(const QString &text, const QString &caption) override;
    void error(const QString &text) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    std::optional<QString> editText(const QString &caption, const QString &text) override;
    QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) override;

    QList<Shown> shown;
    // Answers handed out in order; when empty, askYesNo answers defaultYes.
    QList<bool> yesNoAnswers;
    bool defaultYes = false;
    std::optional<QString> textAnswer;
    QString saveAnswer;

    QStringList errors() const;
    QStringList notices() const;
    int count(const QString &kind) const;
};

// The notice box of both workspaces: information icon, caption "안내", OK.
void ShowNotice(const QString &text);
