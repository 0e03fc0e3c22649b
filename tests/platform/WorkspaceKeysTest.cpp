// The keys every workspace shares, and its button pictures as the keyboard reaches them.
#include "platform/ClickableImage.h"
#include "platform/FormControls.h"
#include "platform/WorkspaceFrame.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A WorkspaceFrame with a text box above four picture buttons in a row; every click appends the
// button's accessible name to clicked, which is how the tests see what a key did.
class Frame : public WorkspaceFrame {
public:
    Frame()
    {
        resize(400, 200);
        text = new QPlainTextEdit(this);
        text->setGeometry(0, 0, 400, 100);
        int x = 0;
        // Buttons step 90 pixels and are 80 wide, so they sit at x = 0, 90, 180 and 270 with
        // 10-pixel gaps, all inside the 400-pixel frame.
        for (const char *picture : {"btn_save.png", "btn_print.png", "btn_print_answer.png", "btn_print_correction.png"}) {
            ClickableImage *b = makeButton(this, picture, 0, QStringLiteral(":/assets/x/") + QLatin1String(picture));
            b->setGeometry(x, 120, 80, 24);
            x += 90;
            connect(b, &ClickableImage::clicked, this, [this](ClickableImage *s) { clicked << s->accessibleName(); });
            buttons << b;
        }
    }
    // The overrides report no changes, allow saving and do nothing on close, so the frame never
    // asks anything during a test.
    bool isModified() const override { return false; }
    bool canSave() const override { return true; }
    void saveFromClose() override {}

    QPlainTextEdit *text;
    QList<ClickableImage *> buttons;
    QStringList clicked;
};

class WorkspaceKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.show();
        frame.activateWindow();
        // Key clicks go to the focus widget, which is only meaningful once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.text->setFocus();
    }
    // Looks a button up by its accessible name, which is also what clicked records; returns
    // nullptr when none matches.
    ClickableImage *named(const char *name)
    {
        for (ClickableImage *b : frame.buttons)
            if (b->accessibleName() == QString::fromUtf8(name))
                return b;
        return nullptr;
    }
    Frame frame;
};

TEST_F(WorkspaceKeys, EachKeyClicksItsButtonWhenItIsThere)
{
    struct Case {
        const char *name;
        QKeyCombination key;
        QStringList hidden;   // buttons hidden first
        QStringList disabled; // buttons disabled first
        QStringList clicked;
    };
    const Case cases[] = {
        {"Ctrl+S", Qt::CTRL | Qt::Key_S, {}, {}, {QStringLiteral("임시저장")}},
        {"Ctrl+S, no save button", Qt::CTRL | Qt::Key_S, {QStringLiteral("임시저장")}, {}, {}},
        {"Ctrl+S, save disabled", Qt::CTRL | Qt::Key_S, {}, {QStringLiteral("임시저장")}, {}},
        {"Ctrl+P: the correction print first", Qt::CTRL | Qt::Key_P, {}, {}, {QStringLiteral("첨삭출력")}},
        {"Ctrl+P without it: the print", Qt::CTRL | Qt::Key_P, {QStringLiteral("첨삭출력")}, {},
         {QStringLiteral("출력")}},
        {"Ctrl+Shift+P: the answer print", Qt::CTRL | Qt::SHIFT | Qt::Key_P, {}, {}, {QStringLiteral("답안출력")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one frame, so each one resets every button's visibility and enabled state
        // before applying its own hidden and disabled lists.
        for (ClickableImage *b : frame.buttons) {
            b->setVisible(!c.hidden.contains(b->accessibleName()));
            b->setEnabled(!c.disabled.contains(b->accessibleName()));
        }
        frame.clicked.clear();
        frame.text->setFocus();
        // The key goes to whatever holds the focus, as typing would, so the frame's shortcuts must
        // catch it there.
        QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(frame.clicked, c.clicked);
        // An empty text box shows the shortcut consumed the key instead of passing it on as a
        // character.
        EXPECT_TRUE(frame.text->toPlainText().isEmpty()) << "the key typed nothing";
    }
}

TEST_F(WorkspaceKeys, TabReachesTheButtonsSpaceAndEnterClickAndTheFocusShows)
{
    ClickableImage *save = named("임시저장");
    ASSERT_NE(save, nullptr);
    // The unfocused picture is kept so that drawing the focus can be compared with it.
    const QImage before = save->grab().toImage();

    // A mouse click acts and leaves the focus in the text.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(frame.clicked, QStringList{QStringLiteral("임시저장")});
    // A mouse click must not pull the focus away from the text box.
    EXPECT_EQ(QApplication::focusWidget(), frame.text);

    // Tab goes from the text to the first button (the text box gives Tab up as a focus key here).
    frame.text->setTabChangesFocus(true);
    QTest::keyClick(frame.text, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), save);
    const QImage focused = save->grab().toImage();
    EXPECT_NE(focused, before) << "the focus is drawn";
    // Counts the pixels in column 1 whose grey value is below 96; with a 24-pixel-high button, the
    // focused image needs more than 6 such pixels and the unfocused one none.
    const auto darkAtLeftEdge = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            dark += qGray(image.pixel(1, y)) < 96;
        return dark;
    };
    EXPECT_GT(darkAtLeftEdge(focused), focused.height() / 4) << "a dark frame along the edge";
    EXPECT_EQ(darkAtLeftEdge(before), 0);

    frame.clicked.clear();
    // Space, Return and keypad Enter each click once, for 3 in all; a letter key must not raise
    // the count.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(save, k);
    EXPECT_EQ(frame.clicked.size(), 3);
    QTest::keyClick(save, Qt::Key_A);
    EXPECT_EQ(frame.clicked.size(), 3);
}

} // namespace
