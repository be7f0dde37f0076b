// The editor canvas of the real vesk under a private Xvfb: a tool key and a mouse drag draw a mark, and
// the edit is saved into the capture's editor project when Vesk quits.
#include "editor/document/EditorProject.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "ui/Brand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using vesk::test::waitUntil;
using vesk::test::withoutDeadline;
using vesk::test::XvfbSession;

namespace {

// The editor projects in the library folder.
QStringList editorProjects(const XvfbSession& x)
{
    const QDir library(QDir(x.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library")));
    QStringList paths;
    for (const QString& name : library.entryList({QStringLiteral("*.vesk")}, QDir::Files)) paths.append(library.filePath(name));
    return paths;
}

// The smoke canvas in its editor, ready for input; `zoomNotches` Ctrl+wheel notches first. Then the
// rectangle tool's key and a drag of 200 × 120 points, and Ctrl+Q, which saves the edit as Vesk quits.
// Returns the marks of the saved project.
QList<vesk::Annotation> drawRectangle(int zoomNotches)
{
    XvfbSession x;
    EXPECT_TRUE(x.isRunning());
    QProcess vesk;
    if (!x.startVesk(vesk, {QStringLiteral("--smoke-fixture")})) return {};
    const auto editor = x.waitForWindow(QStringLiteral("^Vesk test canvas$"));
    EXPECT_TRUE(editor.has_value());
    if (!editor) return {};
    const auto xdotool = [&](const QStringList& arguments) { return x.run(QStringLiteral("xdotool"), arguments); };
    EXPECT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *editor}));
    // A zoom asks for a step from the zoom shown: the editor must be laid out in its final size first.
    const std::optional<QRect> frame = x.windowGeometry(*editor);
    EXPECT_TRUE(frame && x.settles(*frame, std::chrono::milliseconds(500), std::chrono::seconds(20)));

    // The picture's dark card grows on screen with every zoom step: a drag starts only once the picture is
    // drawn at its fit, and after each notch once the zoom it asked for is shown.
    int card = 0;
    const auto cardGrew = [&] {
        const int shown = x.pixelsOf(vesk::Brand::ink()).value_or(0);
        if (shown <= card) return false;
        card = shown;
        return true;
    };
    EXPECT_TRUE(waitUntil([&] { return cardGrew() && card > 100000; }, withoutDeadline)) << "the picture was not drawn";

    // The editor is 1180 × 800 with the picture fitted in its middle: the drag stays well inside it.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), *editor, QStringLiteral("440"), QStringLiteral("300")});
    for (int notch = 0; notch < zoomNotches; ++notch) {
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"), QStringLiteral("keyup"),
                 QStringLiteral("ctrl")});
        EXPECT_TRUE(waitUntil(cardGrew, withoutDeadline)) << "notch " << notch + 1 << " did not zoom in";
    }
    EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("r")}));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (const int step : {1, 2, 3, 4}) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), *editor, QString::number(440 + 50 * step),
                 QString::number(300 + 30 * step)});
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    xdotool({QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("ctrl+q")});
    EXPECT_TRUE(vesk::test::ended(vesk)) << "Ctrl+Q did not quit";
    EXPECT_EQ(vesk.exitCode(), 0);

    const QStringList projects = editorProjects(x);
    EXPECT_EQ(projects.size(), 1);
    if (projects.size() != 1) return {};
    QFile file(projects.first());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return vesk::EditorProject::decode(file.readAll()).annotations;
}

} // namespace

TEST(EditorCanvasE2E, ToolKeyAndDragDrawARectangleThatIsSaved)
{
    const QList<vesk::Annotation> marks = drawRectangle(0);
    ASSERT_EQ(marks.size(), 1);
    const vesk::Annotation& rectangle = marks.first();
    EXPECT_EQ(rectangle.tool, vesk::EditTool::rectangle);
    // 200 × 120 points on screen at the fit scale of about 0.76.
    EXPECT_GT(rectangle.end.x() - rectangle.start.x(), 215);
    EXPECT_GT(rectangle.end.y() - rectangle.start.y(), 129);
}

TEST(EditorCanvasE2E, CtrlWheelZoomsIn)
{
    // Each notch asks for 10 % more than the zoom shown: the same drag then covers fewer image pixels than
    // the 264 it covers at the fit scale.
    const QList<vesk::Annotation> marks = drawRectangle(3);
    ASSERT_EQ(marks.size(), 1);
    EXPECT_LT(marks.first().end.x() - marks.first().start.x(), 240);
}
