#include "capture/HiddenWindows.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Windows a capture brings back while a pop-up menu is open (the status menu, with the row the user is about to
// click) would close it: they come back once it has closed, unless a capture has hidden windows meanwhile.
TEST(HiddenWindowsTest, WindowsComeBackOnceAnOpenMenuHasClosed)
{
    QWidget library;
    library.show();
    QMenu menu;
    menu.addAction(QStringLiteral("Quit Vesk"));
    for (const bool anotherCapture : {false, true}) {
        SCOPED_TRACE(anotherCapture ? "another capture hides windows meanwhile" : "the menu closes");
        HiddenWindows capture;
        capture.hide();
        ASSERT_FALSE(library.isVisible());
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));

        capture.restore();
        EXPECT_TRUE(menu.isVisible()) << "the menu closed under the pointer";
        EXPECT_FALSE(library.isVisible());
        HiddenWindows next;
        if (anotherCapture) next.hide();
        menu.hide();
        QTest::qWait(50);
        EXPECT_NE(library.isVisible(), anotherCapture);
        next.restore();
        EXPECT_TRUE(library.isVisible());
    }
}

} // namespace
} // namespace vesk
