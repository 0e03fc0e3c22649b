/*
 * Tests placeWindow, which fits a wanted size centred on a point into an available screen area.
 * The window is shrunk to the area and moved so its top-left stays inside, or kept as wanted when
 * no area is known.
 */
#include "platform/WindowPlace.h"

#include <gtest/gtest.h>

TEST(WindowPlace, TheWindowFitsTheAvailableAreaWithItsTitleBarInside)
{
    struct Case {
        const char *what;
        QSize wanted;
        QPoint centre;
        QRect available;
        QRect placed;
    };
    const QRect fullHd(0, 0, 1920, 1040);
    const QRect laptop(0, 0, 1366, 728); // 1366 × 768 with a 40-pixel task bar
    // The first case shows how the centre is read: x = 960 − (1018 − 1)/2 = 452 and y = 520 − (758
    // − 1)/2 = 142. The laptop cases then clamp, for example a height of 758 cut to 728 at the
    // area's top.
    const Case cases[] = {
        {"room to spare: centred", {1018, 758}, {960, 520}, fullHd, {452, 142, 1018, 758}},
        {"too high: as high as the area, from its top", {1018, 758}, {683, 364}, laptop, {175, 0, 1018, 728}},
        {"centred too low: moved up", {818, 628}, {683, 700}, laptop, {275, 100, 818, 628}},
        {"centred too far left: moved right", {818, 628}, {100, 364}, laptop, {0, 51, 818, 628}},
        {"too wide and too high", {2000, 900}, {683, 364}, laptop, {0, 0, 1366, 728}},
        {"task bar at the top", {1018, 758}, {683, 400}, QRect(0, 40, 1366, 728), {175, 40, 1018, 728}},
        {"second screen to the right",
         {818, 628},
         {2500, 500},
         QRect(1920, 0, 1280, 1024),
         {2092, 187, 818, 628}},
        {"no screen known: as wanted", {818, 628}, {400, 300}, QRect(), {-9, -14, 818, 628}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeWindow(c.wanted, c.centre, c.available), c.placed);
    }
}
