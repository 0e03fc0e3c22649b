/*
 * Routes the program's message boxes, questions, file choices and workspace-registered dialogs
 * through one Dialogs object. current() returns the object given to install() if there is one,
 * otherwise a single WidgetDialogs that shows Qt widgets parented to the active window.
 * RecordingDialogs shows nothing: it appends each request to shown and answers from queued or
 * fixed values, so callers can be checked without a screen. ShowNotice sends a notice through
 * whichever object is current.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Not owned. The installed object must outlive its installation, and install(nullptr) brings back
// the widget implementation.
Dialogs *g_installed = nullptr;

QWidget *dialogParent()
{
    // Null when no window of the application is active, so the box then opens top-level.
    return QApplication::activeWindow();
}
} // namespace

Dialogs &Dialogs::current()
{
    // Built on the first call and shared by every caller that has no replacement installed.
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

void Dialogs::install(Dialogs *d)
{
    g_installed = d;
}

void WidgetDialogs::notice(const QString &text, const QString &caption)
{
    QMessageBox::information(dialogParent(), caption, text, QMessageBox::Ok);
}

void WidgetDialogs::error(const QString &text)
{
    QMessageBox::critical(dialogParent(), QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool WidgetDialogs::askYesNo(const QString &text, const QString &caption)
{
    return QMessageBox::question(dialogParent(), caption, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<bool> WidgetDialogs::askYesNoOrCancel(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
    // Esc and the box's close button call the question off. Without a button of its own for
    // that, the box would take them for No.
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    cancel->hide();
    box.setEscapeButton(cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.exec();
    // Esc or the close button leaves the hidden Cancel as clickedButton. It matches neither test,
    // so the call yields nullopt.
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return true;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return false;
    return std::nullopt;
}

namespace {
// A dialog that belongs to a workspace, registered by it: one of each kind.
template <typename Dialog>
Dialog &registered()
{
    // One instance per dialog type, shared by all WidgetDialogs objects. A later registration
    // replaces the earlier one.
    static Dialog dialog;
    return dialog;
}
} // namespace

void WidgetDialogs::setMarkTextDialog(MarkTextDialog dialog)
{
    registered<MarkTextDialog>() = std::move(dialog);
}

std::optional<Dialogs::MarkText> WidgetDialogs::editMarkText(const QString &text, const QString &point)
{
    // With no dialog registered, the edit counts as called off.
    if (!registered<MarkTextDialog>())
        return std::nullopt;
    return registered<MarkTextDialog>()(text, point);
}

void WidgetDialogs::setRemarkDialog(RemarkDialog dialog)
{
    registered<RemarkDialog>() = std::move(dialog);
}

std::optional<QString> WidgetDialogs::chooseRemark(const QString &selection)
{
    if (!registered<RemarkDialog>())
        return std::nullopt;
    return registered<RemarkDialog>()(selection);
}

QString WidgetDialogs::saveFileName(const QString &caption, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, suggested, filter);
}

void RecordingDialogs::notice(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("notice"), caption, text});
}

void RecordingDialogs::error(const QString &text)
{
    shown.append({QStringLiteral("error"), QString(), text});
}

bool RecordingDialogs::askYesNo(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("ask"), caption, text});
    // Queued answers are used front to back. Once they are used up, every question gets
    // defaultYes.
    if (!yesNoAnswers.isEmpty())
        return yesNoAnswers.takeFirst();
    return defaultYes;
}

std::optional<bool> RecordingDialogs::askYesNoOrCancel(const QString &text, const QString &caption)
{
    // With no cancellable answer queued, askYesNo records the entry itself and takes from
    // yesNoAnswers. For example, queued answers {false} make the next two calls return false, then
    // defaultYes. Either way each question is recorded once.
    if (cancellableAnswers.isEmpty())
        return askYesNo(text, caption);
    shown.append({QStringLiteral("ask"), caption, text});
    return cancellableAnswers.takeFirst();
}

std::optional<Dialogs::MarkText> RecordingDialogs::editMarkText(const QString &text, const QString &point)
{
    shown.append({QStringLiteral("marktext"), point, text});
    return markTextAnswer;
}

// The filter is neither recorded nor used.
QString RecordingDialogs::saveFileName(const QString &caption, const QString &suggested, const QString &)
{
    shown.append({QStringLiteral("save"), caption, suggested});
    return saveAnswer;
}

std::optional<QString> RecordingDialogs::chooseRemark(const QString &selection)
{
    shown.append({QStringLiteral("remark"), QString(), selection});
    return remarkAnswer;
}

QStringList RecordingDialogs::errors() const
{
    QStringList out;
    for (const auto &s : shown)
        if (s.kind == QLatin1String("error"))
            out << s.text;
    return out;
}

QStringList RecordingDialogs::notices() const
{
    QStringList out;
    for (const auto &s : shown)
        if (s.kind == QLatin1String("notice"))
            out << s.text;
    return out;
}

int RecordingDialogs::count(const QString &kind) const
{
    int n = 0;
    for (const auto &s : shown)
        n += s.kind == kind;
    return n;
}

void ShowNotice(const QString &text)
{
    Dialogs::current().notice(text, QStringLiteral("안내"));
}
