// Another program's window titles in "Pick a window" draw as written, never as markup, and cannot reorder
// themselves.
#include "capture/WindowPicker.h"

#include "support/HostileText.h"
#include "ui/PlainText.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace vesk;

TEST(WindowPickerTest, TitlesOfOtherProgramsShowAsWritten)
{
    QList<ScreenWindow> windows;
    for (const QString& text : test::hostileTexts()) {
        ScreenWindow window;
        window.id = quint32(windows.size() + 1);
        window.title = text;
        windows.append(window);
    }
    WindowPicker picker(windows, QStringLiteral("Pick the window to capture."), [](const std::optional<ScreenWindow>&) {});
    ASSERT_EQ(picker.rows().size(), windows.size());
    for (qsizetype index = 0; index < windows.size(); ++index) {
        const QString text = windows[index].title;
        SCOPED_TRACE(text.toStdString());
        // The row's labels are plain labels; the tool tip says the title whole.
        EXPECT_EQ(test::shownToolTip(picker.rows()[index]->toolTip()), PlainText::shown(text));
    }
}
