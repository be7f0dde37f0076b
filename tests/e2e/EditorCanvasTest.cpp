// The editor canvas of the real vesk under a private Xvfb: a tool key and a mouse drag draw a mark, and
// the edit is saved into the capture's editor project when Vesk quits.
#include "editor/document/EditorProject.h"
#include "support/BuiltProgram.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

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

} // namespace

TEST(EditorCanvasE2E, ToolKeyAndDragDrawARectangleThatIsSaved)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    vesk.setProcessEnvironment(x.environment());
    vesk.setProcessChannelMode(QProcess::ForwardedChannels);
    vesk.start(vesk::test::builtProgram(QStringLiteral("vesk")), {QStringLiteral("--smoke-fixture")});
    ASSERT_TRUE(vesk.waitForStarted(10000));
    const auto editor = x.waitForWindow(QStringLiteral("^Vesk test canvas$"));
    ASSERT_TRUE(editor.has_value());
    const auto xdotool = [&](const QStringList& arguments) { return x.run(QStringLiteral("xdotool"), arguments); };
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *editor}));

    // The editor is 1180 × 800 with the picture fitted in its middle: the drag stays well inside it.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), *editor, QStringLiteral("440"), QStringLiteral("300")});
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("r")}));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (const int step : {1, 2, 3, 4}) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), *editor, QString::number(440 + 50 * step),
                 QString::number(300 + 30 * step)});
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    xdotool({QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("ctrl+q")});
    ASSERT_TRUE(vesk.waitForFinished(20000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(vesk.exitCode(), 0);

    const QStringList projects = editorProjects(x);
    ASSERT_EQ(projects.size(), 1);
    QFile file(projects.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const vesk::EditorProject project = vesk::EditorProject::decode(file.readAll());
    ASSERT_EQ(project.annotations.size(), 1);
    const vesk::Annotation& rectangle = project.annotations.first();
    EXPECT_EQ(rectangle.tool, vesk::EditTool::rectangle);
    // 200 × 120 points on screen at a fit scale a little under 1.
    EXPECT_GT(rectangle.end.x() - rectangle.start.x(), 200);
    EXPECT_GT(rectangle.end.y() - rectangle.start.y(), 120);
}
