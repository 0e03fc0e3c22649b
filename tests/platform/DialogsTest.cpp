// The real question box of "저장하시겠습니까", answered as a user answers it: a click on 예 or
// 아니요, Esc, or the box's close button.
#include "TestSupport.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Each case answers the real box one way and checks what askYesNoOrCancel returns: true for 예 or
// Enter on the focused button, false for 아니요, and no value for Esc or the close button, while only
// two buttons are ever visible.
TEST(QuestionBox, EscAndTheCloseButtonCallTheQuestionOff)
{
    struct Case {
        const char *what;
        std::function<void(QMessageBox &)> answer;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"예", [](QMessageBox &b) { QTest::mouseClick(b.button(QMessageBox::Yes), Qt::LeftButton); }, true},
        {"아니요", [](QMessageBox &b) { QTest::mouseClick(b.button(QMessageBox::No), Qt::LeftButton); }, false},
        {"Esc", [](QMessageBox &b) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &b, Qt::Key_Escape); },
         std::nullopt},
        {"the box's close button", [](QMessageBox &b) { b.close(); }, std::nullopt},
        {"Enter on the button that has the focus", [](QMessageBox &b) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &b, Qt::Key_Return); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList visible;
        bool answered = false;
        // A zero timer fires once control reaches an event loop, which here is the modal loop
        // inside askYesNoOrCancel, so by then the box is the active modal widget; the lambda
        // captures the loop's locals by reference, and they live until that call returns.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no question box";
                return;
            }
            // Key clicks go to the focus widget, so the box is made the active window first;
            // otherwise Esc and Enter could land somewhere else.
            box->activateWindow();
            QApplication::setActiveWindow(box);
            if (!QTest::qWaitForWindowActive(box))
                ADD_FAILURE() << "the box never became active";
            for (QAbstractButton *b : box->buttons())
                if (b->isVisible())
                    visible << b->text();
            c.answer(*box);
            answered = true;
        });
        WidgetDialogs real;
        const std::optional<bool> got = real.askYesNoOrCancel(QStringLiteral("저장하시겠습니까"), QStringLiteral("확인"));
        ASSERT_TRUE(answered);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(visible.size(), 2) << "예 and 아니요 only: " << visible.join(u'|').toStdString();
    }
}
