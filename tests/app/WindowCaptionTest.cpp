// Captions are the system's own texts, exactly as the window system shows them: the platform
// puts a window's caption together from its title and, when one is set, the application's
// display name, which must therefore never be set.
#include "app/AppMain.h"
#include "platform/Dialogs.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>

namespace {

// The caption that the window system shows for a title, put together as the platform
// plugins do it.
struct PlatformWindow : QPlatformWindow {
    using QPlatformWindow::formatWindowTitle;
};

QString shownCaption(const QString &title)
{
    return PlatformWindow::formatWindowTitle(title, QString::fromUtf8(" \xe2\x80\x94 "));
}

// Opens a real message box through `show`, notes the caption it shows and closes it.
QString captionOfBox(const std::function<void()> &show)
{
    QString caption = QStringLiteral("(no box)");
    QTimer::singleShot(0, [&caption] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            caption = shownCaption(box->windowTitle());
            box->close();
        }
    });
    show();
    return caption;
}

} // namespace

TEST(WindowCaptions, AreTheTextsOfTheSystem)
{
    setUpApplication();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("노을결글마루")) << "the program's title";

    WidgetDialogs boxes;
    EXPECT_EQ(captionOfBox([&] { boxes.notice(QStringLiteral("알림"), QStringLiteral("안내")); }), QStringLiteral("안내"));
    EXPECT_EQ(captionOfBox([&] { boxes.askYesNo(QStringLiteral("저장하시겠습니까"), QStringLiteral("확인")); }),
              QStringLiteral("확인"));
    EXPECT_EQ(captionOfBox([&] { boxes.error(QStringLiteral("오류")); }), QStringLiteral("노을결글마루"))
        << "the error box carries the program's title";

    RecordingDialogs notices; // the missing launch file's notice
    TfrmMain window(QStringLiteral("/nonexistent/launch.txt"));
    EXPECT_EQ(shownCaption(window.windowTitle()), QStringLiteral("새벽뜰"));
}
