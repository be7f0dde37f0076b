// Window keeping, the single windows, editor opening and files handed to Vesk.
#include "app/ShellTest.h"

#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/ExportOptionsView.h"
#include "editor/tools/ExportSelection.h"
#include "platform/MessageBoxAlerts.h"
#include "platform/SystemColorPanel.h"
#include "platform/SystemFilePanels.h"
#include "platform/WindowFit.h"
#include "support/AwaitTask.h"
#include "support/HeicFixture.h"
#include "support/MediaFixture.h"
#include "support/OffscreenScreens.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "videoeditor/views/VideoEditorView.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/VeskWindow.h"
#include "ui/WindowRegistry.h"
#include "windows/CaptureGrid.h"
#include "windows/LibraryBanners.h"
#include "windows/LibraryHeader.h"
#include "windows/LibraryView.h"
#include "windows/OnboardingView.h"
#include "windows/ShortcutChip.h"
#include "windows/SettingsView.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace vesk;

namespace {

// Adds nothing to its base but a suite name, which the test filters given to runWithScreens go by.
// The tests here take delegate, alerts and settle() from the base fixture.
class Windows : public test::ShellTest {};

// Run again by EveryWindowFitsWideSmallAndScaledScreens, on one screen of the offscreen platform.
class WindowsOnScreen : public Windows {
protected:
    // GTEST_SKIP returns from SetUp, so in an ordinary run the base set-up is not done and
    // GoogleTest leaves out the test body. It still calls TearDown afterwards.
    void SetUp() override
    {
        if (!test::underScreens()) GTEST_SKIP();
        Windows::SetUp();
    }
};

// Run by TheColourPanelOpensOnTheScreenThatAsks, on two screens of the offscreen platform side by side.
class WindowsOnTwoScreens : public WindowsOnScreen {};

// A new QImage holds uninitialised pixels, so it is filled before use. Tests that compare sizes
// pass unequal sides, which makes a swapped width and height show.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// The window with its frame on the screen.
QRect frameOnScreen(const QWidget& window)
{
    // pos() of a top-level window counts its frame while size() does not, so the frame's margins
    // are added to the size alone. At (100, 100), a 300 × 200 window with margins of 1 pixel, and
    // 30 at the top, gives a rectangle of 302 × 231 at (100, 100).
    return QRect(window.pos(), window.size().grownBy(WindowFit::frame(window)));
}

} // namespace

TEST_F(Windows, TheRegistryDropsEveryEntryOfAClosedWindowAndReleasesIt)
{
    auto& registry = WindowRegistry::shared();
    // Compared as a difference, since the registry is shared by the whole process and may already
    // hold windows when the test starts.
    const auto before = registry.windows().size();
    QPointer<VeskWindow> window = new VeskWindow;
    registry.keep(window);
    // Kept twice on purpose: the registry does not merge duplicates, so removal has to take out
    // both entries and not just the first one found.
    registry.keep(window);
    EXPECT_EQ(registry.windows().count(window), 2);

    window->show();
    window->close();
    // Closing removes nothing at once. The entries are expected to go later, while events are
    // handled, so code that runs right after close() can still find the window.
    EXPECT_EQ(registry.windows().count(window), 2);
    settle();
    // deleteLater() waits as a DeferredDelete event, which processEvents() does not deliver at the
    // loop level it was posted from. It is sent by hand here so that the QPointer is null in the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(registry.windows().size(), before);
}

TEST_F(Windows, ALongStatusSentenceNeverWidensTheLibraryWindow)
{
    delegate->showLibrary();
    const QPointer<VeskWindow> library = delegate->mainWindow;
    ASSERT_TRUE(library);
    const int width = library->width();
    // The run of 400 letters has no place to break a line, so wrapping could not keep a label that
    // asks for its full text width from pushing the window wider.
    const QString sentence = QStringLiteral("Could not save this capture. Recovery files: /home/someone/.local/share/Vesk/Library/Recovery/")
                             + QString(400, QLatin1Char('x')) + QStringLiteral(". No space left on device.");
    AppModel::shared().setStatus(sentence);
    QCoreApplication::processEvents();
    PlainLabel* status = nullptr;
    // Found by its exact text, so this also proves that the label keeps the full sentence even
    // where it cannot show all of it.
    for (PlainLabel* label : library->findChildren<PlainLabel*>()) {
        if (label->text() == sentence) status = label;
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->toolTip(), PlainText::toolTip(sentence));
    EXPECT_EQ(library->width(), width);
    // The width alone could still be unchanged because a new layout has not been applied yet. The
    // size hint shows whether the layout would ask for more.
    EXPECT_LE(library->minimumSizeHint().width(), width);
    // Deleted by hand so that the next test does not find this window still held by the delegate
    // or on the screen.
    delete library.data();
}

TEST_F(Windows, SingleWindowsAreCreatedOnceWithTheirTitles)
{
    delegate->showLibrary();
    const QPointer<VeskWindow> library = delegate->mainWindow;
    ASSERT_TRUE(library);
    EXPECT_EQ(library->windowTitle(), QStringLiteral("Vesk"));
    library->close();
    delegate->showLibrary();
    // Compared with the pointer taken before close(), so a second library window made by
    // showLibrary() would fail here. The closed one has to be shown again.
    EXPECT_EQ(delegate->mainWindow, library);
    EXPECT_TRUE(library->isVisible());

    delegate->showCloud();
    delegate->showBugReport();
    EXPECT_EQ(delegate->cloudWindow->windowTitle(), QStringLiteral("Vesk · Cloud"));
    EXPECT_EQ(delegate->bugReportWindow->windowTitle(), QStringLiteral("Vesk · Report a bug"));
    for (auto* window : {delegate->mainWindow.data(), delegate->cloudWindow.data(), delegate->bugReportWindow.data()}) {
        delete window;
    }
}

TEST_F(Windows, EveryWindowFitsWideSmallAndScaledScreens)
{
    // Stops a run that is already on given screens from starting further runs of its own.
    if (test::underScreens()) GTEST_SKIP();
    // Sizes are those left after scaling. The 1280 × 800 monitor at a dpr of 2 becomes 640 × 400,
    // and with an 80-pixel panel 720 pixels of height remain, which makes 360.
    const char* screens[] = {
        R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})",
        R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1280,"height":800,"logicalDpi":96,"dpr":1}]})",
        R"({"screens":[{"name":"netbook","x":0,"y":0,"width":1024,"height":600,"logicalDpi":96,"dpr":1}]})",
        // A 1280 × 800 monitor at twice the scale.
        R"({"screens":[{"name":"scaled","x":0,"y":0,"width":640,"height":400,"logicalDpi":96,"dpr":2}]})",
        // The free area of the same monitor above an 80-pixel bottom panel.
        R"({"screens":[{"name":"scaled above a panel","x":0,"y":0,"width":640,"height":360,"logicalDpi":96,"dpr":2}]})",
    };
    for (const char* screen : screens) {
        const auto run = test::runWithScreens(QString::fromLatin1(screen), QStringLiteral("WindowsOnScreen.*"));
        EXPECT_EQ(run.exitCode, 0) << screen << "\n" << run.output.toStdString();
        // The exit code is also 0 when tests are skipped or the filter matches none, so the count
        // is checked too. It has to be changed whenever a WindowsOnScreen test is added or
        // removed. The suite on two screens does not match this filter.
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 5 tests."))) << run.output.toStdString();
    }
}

TEST_F(Windows, TheColourPanelOpensOnTheScreenThatAsks)
{
    if (test::underScreens()) GTEST_SKIP();
    // The second screen begins at x 1920, where the first one ends, and is smaller, so a panel
    // placed by the wrong screen's geometry lands visibly elsewhere.
    const auto run = test::runWithScreens(
        QStringLiteral(R"({"screens":[)"
                       R"({"name":"wide","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1},)"
                       R"({"name":"netbook","x":1920,"y":0,"width":1024,"height":600,"logicalDpi":96,"dpr":1}]})"),
        QStringLiteral("WindowsOnTwoScreens.*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // GoogleTest writes "1 test." in the singular. A skipped test is not counted as passed, so
    // this fails if the suite's SetUp skips.
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.output.toStdString();
}

TEST_F(WindowsOnTwoScreens, TheColourPanelOpensOnTheScreenThatAsksAndWhereItWasLeftThere)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    // One plain window per screen, in the order of the screens, so that askers[1] stands on
    // screens[1]. The vector owns them until the test ends.
    std::vector<std::unique_ptr<QWidget>> askers;
    for (QScreen* screen : screens) {
        auto asker = std::make_unique<QWidget>();
        asker->setGeometry(QRect(screen->availableGeometry().topLeft() + QPoint(60, 80), QSize(300, 200)));
        asker->show();
        askers.push_back(std::move(asker));
    }
    SystemColorPanel colours;
    // Makes the asker the active window, then opens the panel and returns it. show() is given no
    // window or screen, so the asker has to be active before the call. Returns null when
    // activation does not come or no panel is visible, which the ASSERT after each call turns into
    // a failure.
    const auto askFrom = [&](QWidget& asker) -> QWidget* {
        asker.activateWindow();
        if (!test::eventually([&] { return QApplication::activeWindow() == &asker; })) return nullptr;
        colours.show(QStringLiteral("Custom color"), Qt::red, [](const QColor&) {});
        QCoreApplication::processEvents();
        // The panel is not handed out by show(), so it is looked for among the visible top-level
        // widgets. It is looked up anew after each opening, because nothing here promises that the
        // same dialog is used again.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QColorDialog*>(widget) && widget->isVisible()) return widget;
        }
        return nullptr;
    };
    // Whole on that screen, across its middle (placed before the frame's height is known).
    const auto centred = [](const QWidget& panel, const QScreen& screen) {
        const QRect area = screen.availableGeometry();
        const QRect frame = frameOnScreen(panel);
        // Only the horizontal middle is compared, with 4 pixels to spare. For a free area from x
        // 1920 to 2943 the middle is 2431, so a frame centred anywhere from 2427 to 2435 passes.
        return area.contains(frame) && std::abs(frame.center().x() - area.center().x()) <= 4;
    };

    // Begins with the second screen, since a panel that simply opened on the first one would pass
    // there by chance.
    QWidget* panel = askFrom(*askers[1]);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->screen(), screens[1]);
    EXPECT_TRUE(centred(*panel, *screens[1])) << panel->x() << "," << panel->y();

    // Moved by the user and closed, it opens there again for the same screen.
    const QPoint left = screens[1]->availableGeometry().topLeft() + QPoint(30, 40);
    // A place well away from the middle, so that the remembered position cannot be mistaken for
    // the centred one. The events are handled before close() so that the move has arrived by then.
    panel->move(left);
    QCoreApplication::processEvents();
    panel->close();
    panel = askFrom(*askers[1]);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->pos(), left);

    // Asked for from the other screen, it opens there.
    panel->close();
    // The place remembered for the second screen must not be used here: the panel has to be
    // centred on the first screen, as on a first opening.
    panel = askFrom(*askers[0]);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->screen(), screens[0]);
    EXPECT_TRUE(centred(*panel, *screens[0])) << panel->x() << "," << panel->y();
    panel->close();
}

TEST_F(WindowsOnScreen, FitTheFreeAreaWithTheirFrames)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The editor needs a capture that is in the library, so adding it is awaited before anything
    // is opened.
    const auto item = test::awaitTask(AppModel::shared().add(picture(40, 30), QStringLiteral("Fitting"), false, std::nullopt));
    delegate->showLibrary();
    delegate->showCloud();
    delegate->showBugReport();
    delegate->edit(item);
    // The size each window asks for where nothing limits it. These numbers have to follow the
    // windows' own sizes when those are changed.
    const struct {
        VeskWindow* window;
        QSize given;
    } windows[] = {
        {delegate->mainWindow, QSize(1190, 790)},
        {delegate->cloudWindow, QSize(760, 640)},
        {delegate->bugReportWindow, QSize(570, 610)},
        {delegate->editors.at(item.id).window, QSize(1180, 800)},
    };
    for (const auto& [window, given] : windows) {
        ASSERT_TRUE(window);
        SCOPED_TRACE(window->windowTitle().toStdString());
        QCoreApplication::processEvents();
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        // Sized before the window manager's frame is known, with room left for a title bar.
        const QSize room = WindowFit::room(*window);
        // boundedTo limits each side by itself. In a room of 1024 × 570, a given 760 × 640 becomes
        // 760 × 570: the width stays and only the height gives way.
        EXPECT_EQ(inner.size(), given.boundedTo(room)) << "the given size is kept where there is room";
        // The larger of the layout's least size and the one set on the window, side by side. If it
        // exceeded the room, the layout could push the window past the free area again.
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), room.width());
        EXPECT_LE(least.height(), room.height());
        // Holds only if both sides fit. Where one of them was cut, scrolling is allowed and is not
        // checked here.
        if (given.boundedTo(room) == given) {
            EXPECT_FALSE(WindowFit::scrolls(*window)) << "nothing scrolls where there is room";
        }
    }
    for (auto* window : {delegate->mainWindow.data(), delegate->cloudWindow.data(), delegate->bugReportWindow.data()}) {
        delete window;
    }
    // The editor is not one of the delegate's single windows; it is reached through the entry kept
    // under the capture's id.
    delete delegate->editors.at(item.id).window.data();
}

// The library lays out within the window the free area gives it, with an empty library and with captures:
// nothing scrolls it sideways, and the header, the permission banner, the onboarding view and the capture
// count each fit the width they get.
TEST_F(WindowsOnScreen, TheLibraryLaysOutWithinTheFreeAreaWithAndWithoutCaptures)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    AppModel& model = AppModel::shared();
    for (const CaptureItem& item : model.items()) model.remove(item);
    // Removal may end after remove() returns, so the test waits for the empty list. Otherwise the
    // first pass could meet captures left by earlier tests.
    ASSERT_TRUE(test::eventually([&] { return model.items().isEmpty(); }));
    // Without screen access the permission banner is expected, which is why the table below wants
    // enableCapture in both passes.
    model.setScreenAccess(false);
    delegate->showLibrary();
    const QPointer<VeskWindow> library = delegate->mainWindow;
    ASSERT_TRUE(library);
    auto* view = library->findChild<LibraryView*>();
    ASSERT_TRUE(view);
    // Whole in the window, once the page it is on has scrolled to it.
    const auto wholeInWindow = [&](QWidget* part) {
        for (QWidget* above = part->parentWidget(); above; above = above->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(above)) page->ensureWidgetVisible(part, 0, 0);
        }
        return part->isVisible() && library->rect().contains(QRect(part->mapTo(library, QPoint()), part->size()));
    };
    // The empty pass has to come first, because the second one adds a capture and nothing removes
    // it again.
    for (const bool captures : {false, true}) {
        SCOPED_TRACE(captures ? "with captures" : "empty");
        if (captures) test::awaitTask(model.add(picture(40, 30), QStringLiteral("Fitting"), false, std::nullopt));
        // Brings the view up to date at once, so the checks that follow need not wait for a
        // refresh of its own.
        view->refreshNow();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->content() == view->emptyState(), !captures);
        EXPECT_TRUE(area.contains(library->frameGeometry()));
        EXPECT_FALSE(WindowFit::scrolls(*library));
        EXPECT_LE(view->width(), library->width());
        const QSize least = library->minimumSizeHint().expandedTo(library->minimumSize());
        EXPECT_LE(least.width(), WindowFit::room(*library).width());
        EXPECT_LE(least.height(), WindowFit::room(*library).height());
        // The content's own least size wherever the free area has room for it.
        EXPECT_EQ(view->minimumSize().width(), std::min(LibraryView::minimumContentSize.width(), WindowFit::room(*library).width()));
        // The least height may differ from the content's own in one case: when the window already
        // needs the whole height of the room. A view that gave up height with room to spare fails
        // here.
        EXPECT_TRUE(view->minimumSize().height() == LibraryView::minimumContentSize.height()
                    || least.height() == WindowFit::room(*library).height());
        // Two ways of being too wide: a part squeezed below the width its layout needs, and a part
        // whose right edge lies beyond the window's.
        for (QWidget* part : {static_cast<QWidget*>(view->header()), static_cast<QWidget*>(view->banners()), view->content()}) {
            SCOPED_TRACE(part->objectName().toStdString());
            EXPECT_LE(part->minimumSizeHint().width(), part->width());
            EXPECT_LE(part->mapTo(library, QPoint(part->width(), 0)).x(), library->width());
        }
        // Names the parts by object name and tells in which pass each must be visible. False means
        // that visibility is not checked, not that the part must be hidden.
        const struct {
            const char* name;
            bool empty;
            bool withCaptures;
        } shown[] = {{"searchField", true, true},     {"import", true, true},          {"enableCapture", true, true},
                     {"onboardingTitle", true, false}, {"takeScreenshot", true, false}, {"importImage", true, false},
                     {"captureCount", false, true}};
        for (const auto& [name, empty, withCaptures] : shown) {
            SCOPED_TRACE(name);
            auto* part = view->findChild<QWidget*>(QLatin1String(name));
            // Asked in both passes, so every named part has to exist even while the other content
            // is shown. Building one of them only when needed would fail here.
            ASSERT_TRUE(part);
            if (captures ? withCaptures : empty) {
                EXPECT_TRUE(wholeInWindow(part));
            }
        }
        if (!captures) {
            for (ShortcutChip* chip : view->emptyState()->chips()) EXPECT_TRUE(wholeInWindow(chip));
        }
        // The banner's sentences wrap only where the row leaves them less than their width on one line.
        const auto* enable = view->banners()->findChild<QWidget*>(QStringLiteral("enableCapture"));
        for (const QLabel* sentence : view->banners()->findChildren<QLabel*>()) {
            if (!sentence->wordWrap() || !sentence->isVisible()) continue;
            SCOPED_TRACE(sentence->text().toStdString());
            const QFontMetrics metrics(sentence->font());
            // The distance from the sentence's left edge to the button's, both in window
            // coordinates because the two may have different parents. It includes the spacing
            // between them, hence the strict comparison below.
            const int room = enable->mapTo(library, QPoint()).x() - sentence->mapTo(library, QPoint()).x();
            if (metrics.horizontalAdvance(sentence->text()) < room) {
                // With a line spacing of 17 pixels, two lines take 34, so a label of less than
                // that height has not wrapped.
                EXPECT_LT(sentence->height(), 2 * metrics.lineSpacing());
            }
        }
    }
    // The model is shared by all tests in the process, so the access taken away above is given
    // back.
    model.setScreenAccess(true);
    delete library.data();
}

TEST_F(WindowsOnScreen, AnEditorKeepsThePlaceItWasMovedToWhenItsContentComes)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto item = test::awaitTask(AppModel::shared().add(picture(40, 30), QStringLiteral("Placed"), false, std::nullopt));
    const struct {
        const char* what;
        bool overTheCorner;
    } cases[] = {{"moved by the user, whole on the screen", false}, {"left hanging over the bottom-right corner", true}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        // Opened with a title and no document, as an editor stands while its capture is still
        // loading. The document follows in open(), after the window has been moved.
        EditorWindow window(item.title, nullptr);
        window.show();
        const QRect before = frameOnScreen(window);
        // The place is worked out from the space left over, so the window has to be whole on the
        // screen to begin with.
        ASSERT_TRUE(area.contains(before));
        const QSize free = area.size() - before.size();
        // A third of the free space keeps the window whole: a 900 × 540 frame in 1024 × 600 leaves
        // 124 × 60, which puts it at (41, 20). The other case starts 100 pixels before the last
        // pixel on each axis, at (923, 499), so most of the window hangs outside.
        const QPoint place = example.overTheCorner ? area.bottomRight() - QPoint(100, 100)
                                                   : area.topLeft() + QPoint(free.width() / 3, free.height() / 3);
        window.move(place);
        QCoreApplication::processEvents();

        window.open(std::make_shared<EditorDocument>(picture(40, 30), item, std::nullopt, nullptr));
        QCoreApplication::processEvents();
        const QRect after = frameOnScreen(window);
        // The content must not resize the window, or a change of place could come from its growth
        // and not from the correction.
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(area.contains(after)) << after.x() << "," << after.y();
        if (example.overTheCorner) {
            // Both far edges meet exactly. A window that was centred anew or sent to the top-left
            // corner would also be whole on the screen, but fails this.
            EXPECT_EQ(after.bottomRight(), area.bottomRight()) << "moved only as far as brings it onto the screen";
        } else {
            EXPECT_EQ(after.topLeft(), place) << "kept where the user put it";
        }
    }
}

// A one-line label draws its text centred in its room; its glyphs, descenders and accents included, stay
// inside that room and inside what its parents show of it.
TEST_F(WindowsOnScreen, HeadingsAndLabelsKeepWholeGlyphs)
{
    delegate->showLibrary();
    QWidget* library = delegate->mainWindow;
    auto* view = library->findChild<LibraryView*>();
    ASSERT_TRUE(view);
    view->setSettings(true);
    QCoreApplication::processEvents();
    // The settings sheet is a dialog below the library window, so it can be found as its child
    // once the events are handled.
    auto* sheet = library->findChild<QDialog*>();
    ASSERT_TRUE(sheet);
    for (const SettingsPage page : allSettingsPages) {
        sheet->findChild<SettingsView*>()->setPage(page);
        QCoreApplication::processEvents();
        for (QWidget* window : {library, static_cast<QWidget*>(sheet)}) {
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                // The sum below holds for a single line of plain text. Wrapped, multi-line and
                // rich text is laid out differently, and hidden or empty labels and those with a
                // picture draw no such line.
                if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || label->text().contains(QLatin1Char('\n'))
                    || !label->pixmap().isNull() || Qt::mightBeRichText(label->text())) {
                    continue;
                }
                const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
                const QFontMetricsF metrics(label->font());
                // Measured from the baseline: the top is negative for what rises above it and the
                // bottom positive for descenders. It is the box of these very letters, not of the
                // font as a whole.
                const QRectF ink = metrics.boundingRect(label->text());
                // Where the baseline falls when the line is centred. In a room of 20 pixels from
                // 0, a font 16 high with an ascent of 12 starts at (20 - 16) / 2 = 2 and has its
                // baseline at 14. Ink from -12 to 4 then covers 2 to 18.
                const qreal baseline = room.top() + (room.height() - QFontMetrics(label->font()).height()) / 2 + metrics.ascent();
                // Half a pixel is allowed at both ends. QRect::bottom() is one less than the real
                // lower edge, so 1.5 below it is the same half pixel as 0.5 above the top.
                EXPECT_TRUE(baseline + ink.top() >= room.top() - 0.5 && baseline + ink.bottom() <= room.bottom() + 1.5)
                    << rawValue(page).toStdString() << ": \"" << label->text().toStdString() << "\" draws from "
                    << baseline + ink.top() << " to " << baseline + ink.bottom() << " in a room from " << room.top()
                    << " to " << room.bottom() + 1;
            }
        }
    }
    // The sheet is closed before the library window, its parent, is deleted and takes it along.
    sheet->reject();
    delete library;
}

TEST_F(WindowsOnScreen, TheDialogsQtProvidesFitTheFreeAreaAndScrollOnlyWhatDoesNotFit)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ExportSelection selection(ImageExportOptions{});
    ExportOptionsView options(&selection, QSize(1280, 800));
    SystemFilePanels panels;
    SystemColorPanel colours;
    // A path of this length has no break in its last part, so it tests the width, while the
    // message repeated 30 times below tests the height.
    const Alert longPath{QStringLiteral("Your pin layout could not be saved"),
                         QStringLiteral("Could not write /home/someone/.local/share/Vesk/Pins/") + QString(400, QLatin1Char('x'))
                             + QStringLiteral(".json: No space left on device."),
                         {QStringLiteral("Keep Vesk open"), QStringLiteral("Quit without saving layout")}};
    const Alert longMessage{QStringLiteral("Your edit could not be saved"),
                            QStringLiteral("The capture could not be written to the library, and its recovery files are kept. ").repeated(30),
                            {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"), QStringLiteral("Discard this edit")}};
    // What Qt's own dialogs take where nothing limits them.
    const auto alertSize = [](const Alert& alert) {
        QMessageBox plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setText(alert.message);
        plain.setInformativeText(alert.informativeText);
        for (const QString& button : alert.buttons) plain.addButton(button, QMessageBox::ActionRole);
        plain.show();
        return plain.size();
    };
    // Needed for its size hint alone. It is not shown, so the search for a visible dialog passes
    // over it although it lives as long as the test.
    QColorDialog plainColours;
    plainColours.setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);

    // Each row opens one dialog and gives the size it takes where nothing limits it. keeps names a
    // widget that has to be inside the dialog while it is open, or is null.
    const struct {
        const char* what;
        std::function<void()> open;
        QSize own;
        QWidget* keeps = nullptr;
    } dialogs[] = {
        {"open panel",
         [&] { panels.chooseFiles(FilePanels::OpenRequest::picture(QStringLiteral("Add"), QStringLiteral("Choose an image to add."))); },
         QSize(860, 540)},
        {"save panel with the export options",
         [&] {
             panels.chooseSaveLocation({QStringLiteral("Export capture"), QStringLiteral("Screenshot.png"), QStringLiteral("PNG image"),
                                        {QStringLiteral("png")}, &options});
         },
         QSize(860, 540), &options},
        {"colour panel", [&] { colours.show(QStringLiteral("Custom color"), Qt::red, [](const QColor&) {}); }, plainColours.sizeHint()},
        {"alert naming a long path", [&] { MessageBoxAlerts().run(longPath); }, alertSize(longPath)},
        {"alert with a long message", [&] { MessageBoxAlerts().run(longMessage); }, alertSize(longMessage)},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.what);
        bool inspected = false;
        // Modal dialogs are looked at from their own event loop, the colour panel once it is shown.
        QTimer::singleShot(0, [&] {
            inspected = true;
            QDialog* shown = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QDialog*>(widget) && widget->isVisible()) shown = qobject_cast<QDialog*>(widget);
            }
            ASSERT_TRUE(shown);
            // Laid out as it is shown.
            QCoreApplication::processEvents();
            const QSize room = WindowFit::room(*shown);
            EXPECT_TRUE(area.contains(frameOnScreen(*shown))) << shown->x() << "," << shown->y() << " " << shown->width() << "x" << shown->height();
            // One that keeps a fixed size is whole on the screen at that size.
            if (shown->minimumSize() != shown->maximumSize()) {
                const QSize least = shown->minimumSizeHint().expandedTo(shown->minimumSize());
                EXPECT_LE(least.width(), room.width());
                EXPECT_LE(least.height(), room.height());
            }
            if (dialog.own.boundedTo(room) == dialog.own) {
                EXPECT_EQ(shown->size(), dialog.own) << "its own size where there is room";
                EXPECT_FALSE(WindowFit::scrolls(*shown)) << "nothing scrolls where there is room";
            } else {
                // Each side must reach the smaller of its own size and the room. For 860 × 540 in
                // a room of 640 × 360 that is the whole room; for 700 × 900 in 1024 × 570 it is at
                // least 700 × 570.
                EXPECT_GE(shown->width(), std::min(dialog.own.width(), room.width())) << "no narrower than it must be";
                EXPECT_GE(shown->height(), std::min(dialog.own.height(), room.height())) << "no shorter than it must be";
            }
            // Looks among the direct children alone, so a scroll area deeper in the dialog's
            // content is not taken for this one. A dialog without it needs no check.
            if (const auto* scroller = shown->findChild<QScrollArea*>(QStringLiteral("fittedContent"), Qt::FindDirectChildrenOnly)) {
                EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "nothing is cut at the side";
            }
            if (dialog.keeps) {
                EXPECT_EQ(dialog.keeps->window(), shown) << "the options area stays in the panel";
            }
            // Ends the modal event loop. Without it open() would not return and the test would
            // hang.
            shown->reject();
        });
        dialog.open();
        QCoreApplication::processEvents();
        // Catches a dialog that returned without running the timer, in which case none of the
        // checks above would have been made.
        EXPECT_TRUE(inspected);
    }
}

TEST_F(Windows, EditingOpensOneWindowPerCaptureAndForgetsItWhenClosed)
{
    const auto item = test::awaitTask(AppModel::shared().add(picture(40, 30), QStringLiteral("Editable"), false, std::nullopt));
    delegate->edit(item);
    // The second call must find the entry for this capture's id and add neither a window nor an
    // observer.
    delegate->edit(item);
    ASSERT_EQ(delegate->editors.size(), 1u);
    const QPointer<VeskWindow> window = delegate->editors.at(item.id).window;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editable"));
    EXPECT_EQ(delegate->editorObservers.count(item.id), 1u);

    window->close();
    // The entries are checked after events have been handled, since the delegate may forget a
    // closed window later than close() returns. The observer has to go with the editor, or it
    // would pile up with each opening.
    settle();
    EXPECT_TRUE(delegate->editors.empty());
    EXPECT_TRUE(delegate->editorObservers.empty());

    // Opening it again makes a new window.
    delegate->edit(item);
    ASSERT_EQ(delegate->editors.size(), 1u);
    EXPECT_NE(delegate->editors.at(item.id).window, window);
    delete delegate->editors.at(item.id).window.data();
}

TEST_F(Windows, ARecordingOpensInOneRecordingEditorWhoseModelEndsWithTheWindow)
{
    // Made by hand and not added to the model: the editor is opened from the item and the file
    // alone. The file name is built from the id, and the recording is written under that name in
    // the library folder, where the model's path is expected to point.
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Walkthrough");
    item.filename = item.idText() + QStringLiteral(".mp4");
    item.width = 160;
    item.height = 96;
    item.isVideo = true;
    const QString video = test::MediaFixture().write(QDir(AppModel::shared().library()).filePath(item.filename));

    delegate->edit(item);
    delegate->edit(item);
    ASSERT_EQ(delegate->recordingEditors.size(), 1u);
    EXPECT_TRUE(delegate->editors.empty());
    const QPointer<VeskWindow> window = delegate->recordingEditors.at(item.id);
    auto* editor = qobject_cast<RecordingEditorWindow*>(window.data());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Vesk · Recording editor"));
    EXPECT_EQ(editor->view().item(), item);
    EXPECT_EQ(editor->model().path(), video);
    // The range has no value until the recording has been read, which happens after the window is
    // shown, so it is waited for.
    ASSERT_TRUE(test::eventually([&] { return editor->model().range().has_value(); })) << "the shown editor loads its recording";

    window->close();
    // The model must be closed as soon as close() returns, not when the window is destroyed. It is
    // read before settle(), after which the editor pointer may no longer be valid.
    EXPECT_TRUE(editor->model().closed());
    settle();
    EXPECT_TRUE(delegate->recordingEditors.empty());
    EXPECT_TRUE(delegate->editorObservers.empty());
}

TEST_F(Windows, ACaptureWhoseImageIsGoneOpensNothing)
{
    const auto item = test::awaitTask(AppModel::shared().add(picture(10, 10), QStringLiteral("Gone"), false, std::nullopt));
    const QString file = QDir(AppModel::shared().library()).filePath(item.filename);
    // Only the file goes; the capture stays listed, so edit() is called with an item that looks
    // complete.
    ASSERT_TRUE(QFile::remove(file));
    delegate->edit(item);
    EXPECT_TRUE(delegate->editors.empty());
    EXPECT_TRUE(delegate->editorObservers.empty());
    // A pipe in its place is not waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    delegate->edit(item);
    EXPECT_TRUE(delegate->editors.empty());
    // The pipe is taken out again so that nothing reading the shared library folder later comes
    // upon it.
    QFile::remove(file);
}

TEST_F(Windows, OpenedFilesAddTheirImagesTitledAfterTheFile)
{
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(picture(12, 8).save(path("first.png")));
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    ASSERT_TRUE(picture(6, 6).save(path("release.v2.png"), "PNG"));

    auto& model = AppModel::shared();
    model.setOpenEditor(false);
    const auto before = model.items().size();
    // Four addresses, of which two are local images. The text file and the web address must add
    // nothing and must not stop the image that comes after them.
    delegate->open({QUrl::fromLocalFile(path("first.png")), QUrl::fromLocalFile(path("notes.txt")),
                    QUrl(QStringLiteral("https://example.invalid/x.png")), QUrl::fromLocalFile(path("release.v2.png"))});
    ASSERT_TRUE(test::eventually([&] { return !model.addingImageFiles(); }));
    ASSERT_EQ(model.items().size(), before + 2);
    // The newest capture comes first, so the last file opened is at index 0. Just the last suffix
    // is cut from the title: release.v2.png becomes release.v2, not release.
    EXPECT_EQ(model.items().at(0).title, QStringLiteral("release.v2"));
    EXPECT_EQ(model.items().at(1).title, QStringLiteral("first"));
    EXPECT_EQ(model.items().at(1).width, 12);

    // HEIC and HEIF, which the launcher entry offers, open as import reads them.
    const auto heic = test::heicWithOrientation(picture(10, 4));
    // The checks above have already run by now, but the test is reported as skipped where the
    // fixture cannot be made.
    if (!heic) GTEST_SKIP() << "no HEVC encoder to make the fixture";
    // The same bytes under both endings, so a difference between the two results could come from
    // the name alone.
    for (const char* name : {"holiday.heic", "scan.heif"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*heic);
    }
    delegate->open({QUrl::fromLocalFile(path("holiday.heic")), QUrl::fromLocalFile(path("scan.heif"))});
    ASSERT_TRUE(test::eventually([&] { return !model.addingImageFiles(); }));
    ASSERT_EQ(model.items().size(), before + 4);
    EXPECT_EQ(model.items().at(1).title, QStringLiteral("holiday"));
    EXPECT_EQ(model.items().at(0).title, QStringLiteral("scan"));
    // The sides are unequal so that a picture turned by a quarter, 4 × 10, would be noticed.
    EXPECT_EQ(QSize(model.items().at(0).width, model.items().at(0).height), QSize(10, 4));
}

TEST_F(Windows, AnEditorThatCannotSaveAsksBeforeItCloses)
{
    const auto item = test::awaitTask(AppModel::shared().add(picture(20, 20), QStringLiteral("Cropping"), false, std::nullopt));
    auto document = std::make_shared<EditorDocument>(picture(20, 20), item, std::nullopt, nullptr);
    EditorWindow window(document, nullptr, false);
    // An unfinished crop refuses the save.
    document->setTool(EditTool::crop);

    EXPECT_FALSE(window.prepareToClose()) << "a hidden editor refuses without asking";
    EXPECT_TRUE(alerts->shown.isEmpty());

    window.show();
    // Answers are button indexes, used one for each alert: 0 is "Keep editing", which refuses the
    // close, and 2 is "Discard this edit", which allows it although nothing was saved.
    alerts->answers = {0, 2};
    EXPECT_FALSE(window.prepareToClose());
    EXPECT_TRUE(window.prepareToClose());
    // Exactly two alerts for the two visible attempts; the attempt while hidden added none.
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Your edit could not be saved"));
    EXPECT_EQ(alerts->shown[0].informativeText, QStringLiteral("Apply or cancel the crop before saving or closing."));
    EXPECT_EQ(alerts->shown[0].buttons, (QStringList{QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"),
                                                     QStringLiteral("Discard this edit")}));

    // The window keeps the document's info line in sight.
    QStringList shownTexts;
    // All labels are gathered because the info line is known here by its text alone. It has to
    // carry the same sentence as the alert.
    for (const PlainLabel* label : window.findChildren<PlainLabel*>()) shownTexts.append(label->text());
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("Apply or cancel the crop before saving or closing.")));

    // Once the crop is over, closing saves and needs no answer.
    document->setTool(EditTool::select);
    EXPECT_TRUE(window.prepareToClose());
    // Still the two from before: a save that succeeds must not ask, and there is no third answer
    // prepared for it.
    EXPECT_EQ(alerts->shown.size(), 2);
}
