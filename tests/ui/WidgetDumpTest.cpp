// The widget-tree dump that end-to-end checks read: it builds a view on a seeded library and prints it.
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs the dump program as a child process and checks what it prints. run() turns each line of
// standard output into one JSON object, and the tests look widgets up through find() or walk the
// lines directly. Arguments name a view first, then options, then actions in the order they must
// happen. A Dump starts with exit code -1, which no test accepts, so a child that never finished
// can't pass for a successful or a refused run.
struct Dump {
    int exitCode = -1;
    QString errors;
    std::vector<nlohmann::json> lines;

    // Returns a copy of the first match in print order, so when several widgets share a text the
    // earliest printed one wins. Only string values can match: a widget without a text property
    // prints null there and is passed over.
    std::optional<nlohmann::json> find(const std::string& key, const std::string& value) const
    {
        for (const auto& line : lines) {
            // The order of the checks matters: operator[] on a const object needs the key to
            // exist, and get<std::string>() throws on null, numbers and booleans.
            if (line.contains(key) && line[key].is_string() && line[key].get<std::string>() == value) return line;
        }
        return std::nullopt;
    }
};

Dump run(const QStringList& arguments)
{
    QProcess process;
    vesk::test::startWithTest(process, vesk::test::builtProgram(QStringLiteral("widget_dump")), arguments);
    Dump dump;
    // After 60 seconds the untouched Dump goes back, with exit code -1 and no error text.
    // Destroying the QProcess then ends a child that is still running.
    if (!process.waitForFinished(60000)) return dump;
    dump.exitCode = process.exitCode();
    dump.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // Splitting after the final newline leaves an empty last piece, which parse() would reject
        // with an exception. Any other text on standard output that isn't JSON throws too, so the
        // program must keep its messages on standard error.
        if (!line.isEmpty()) dump.lines.push_back(nlohmann::json::parse(line.toStdString()));
    }
    return dump;
}

} // namespace

TEST(WidgetDumpTest, PrintsTheLibraryWindowOverTheSeededCaptures)
{
    // Two seeds are titled in order "Screenshot 1" and "<b>Launch</b> notes", as the last seed
    // gets the title that looks like markup. It is added last, so it is the newest.
    const Dump dump = run({QStringLiteral("library"), QStringLiteral("--seed"), QStringLiteral("2")});
    ASSERT_EQ(dump.exitCode, 0) << dump.errors.toStdString();
    ASSERT_FALSE(dump.lines.empty());
    EXPECT_EQ(dump.lines.front()["path"], "library");
    for (const auto& line : dump.lines) {
        for (const char* key : {"path", "class", "text", "toolTip", "accessibleName", "enabled", "checked", "symbol"}) {
            // contains() accepts a null value, so a plain widget passes with null for "checked" or
            // "symbol". Keys such as "trailing", "capture" and "value" are printed for some
            // widgets only and aren't demanded here.
            EXPECT_TRUE(line.contains(key)) << key << " in " << line.dump();
        }
    }
    std::vector<nlohmann::json> cards;
    for (const auto& line : dump.lines) {
        if (line["class"] == "vesk::CaptureCard") cards.push_back(line);
    }
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]["capture"]["title"], "<b>Launch</b> notes") << "newest first, titles as written";
    EXPECT_EQ(cards[1]["capture"]["title"], "Screenshot 1");
    for (const auto& card : cards) {
        // The program waits up to five seconds for thumbnails before it prints, so true here also
        // means they loaded in that time.
        EXPECT_EQ(card["capture"]["thumbnail"], true) << card.dump();
        EXPECT_EQ(card["geometry"].size(), 4u);
    }
    EXPECT_LT(cards[0]["geometry"][0].get<int>(), cards[1]["geometry"][0].get<int>()) << "side by side in one row";
    EXPECT_TRUE(dump.find("text", "2 captures"));
    // The size is that of the pictures the program draws as seeds.
    const auto status = dump.find("text", "Saved 640 × 400 capture.");
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["enabled"], true);
}

TEST(WidgetDumpTest, LibrarySearchAndCategoriesLeaveTheSidebarCountsAlone)
{
    const QString main = QStringLiteral("library/LibraryView#0/mainColumn/");
    const QString sidebar = QStringLiteral("library/LibraryView#0/sidebarColumn/qt_scrollarea_viewport/sidebar/");
    const Dump dump = run({QStringLiteral("library"), QStringLiteral("--seed"), QStringLiteral("2"),
                           "type:" + main + "header/searchField/search=launch", "click:" + sidebar + "QPushButton#3"});
    ASSERT_EQ(dump.exitCode, 0) << dump.errors.toStdString();
    const auto all = dump.find("text", "All captures");
    ASSERT_TRUE(all);
    // With "launch" typed and Favorites chosen, the count still covers both seeded captures:
    // neither the search nor the category narrows it.
    EXPECT_EQ((*all)["trailing"], "2");
    EXPECT_EQ((*all)["checked"], false);
    const auto favourites = dump.find("text", "Favorites");
    ASSERT_TRUE(favourites);
    EXPECT_EQ((*favourites)["checked"], true);
    EXPECT_EQ((*favourites)["trailing"], "0");
    const auto title = dump.find("path", (main + "header/title").toStdString());
    ASSERT_TRUE(title);
    EXPECT_EQ((*title)["text"], "Favorites");
    EXPECT_TRUE(dump.find("path", (main + "header/searchField/clearSearch").toStdString())) << "shown while searching";
    EXPECT_TRUE(dump.find("text", "No Results for “launch”"));
    const auto settings = dump.find("text", "Settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["trailing"], "Ctrl+,");
}

TEST(WidgetDumpTest, PrintsTheEditorWindowAfterActions)
{
    // The resize comes first because each click lands in the middle of its widget as laid out at
    // that moment.
    const Dump dump = run({QStringLiteral("editor"), QStringLiteral("--seed"), QStringLiteral("1"),
                           QStringLiteral("resize:900x600"),
                           QStringLiteral("click:editor/editorView/CanvasScrollView#0/qt_scrollarea_viewport/EditorCanvas#0"),
                           QStringLiteral("click:editor/editorView/markupToolbar/canvas")});
    ASSERT_EQ(dump.exitCode, 0) << dump.errors.toStdString();
    EXPECT_EQ(dump.lines.front()["class"], "vesk::EditorWindow");
    EXPECT_TRUE(dump.find("text", "Vesk · 640 × 400"));
    EXPECT_TRUE(dump.find("class", "vesk::EditorCanvas"));

    // The markup toolbar: the titles under the symbols, the help of the tools and the selected tool.
    for (const char* title : {"Select", "Arrow", "Shapes", "Draw", "Text", "Highlight", "Steps", "Cover", "Crop", "Magnify",
                              "More", "Canvas"}) {
        EXPECT_TRUE(dump.find("text", title)) << title;
    }
    const auto select = dump.find("path", "editor/editorView/markupToolbar/select");
    ASSERT_TRUE(select);
    EXPECT_EQ((*select)["toolTip"], "Move · V");
    EXPECT_EQ((*select)["accessibleName"], "Move");
    EXPECT_EQ((*select)["symbol"], "cursorarrow");
    EXPECT_EQ((*select)["checked"], false);
    const auto arrow = dump.find("path", "editor/editorView/markupToolbar/arrow");
    ASSERT_TRUE(arrow);
    // The earlier click on the canvas must leave the tool as it was, since the dump is taken after
    // all actions.
    EXPECT_EQ((*arrow)["checked"], true) << "a new editor starts with the arrow";
    const auto canvasButton = dump.find("path", "editor/editorView/markupToolbar/canvas");
    ASSERT_TRUE(canvasButton);
    EXPECT_EQ((*canvasButton)["toolTip"], "Background, size and image transforms");
    EXPECT_EQ((*canvasButton)["checked"], true) << "the click opened the inspector";
    const auto inspector = dump.find("path", "editor/editorView/inspector");
    ASSERT_TRUE(inspector);
    // Geometry is x, y, width, height, so index 2 is the width.
    EXPECT_EQ((*inspector)["geometry"][2], 268);

    // The status bar: snapping, the zoom controls and the zoom figure while fitting.
    EXPECT_TRUE(dump.find("text", "Snap"));
    EXPECT_TRUE(dump.find("toolTip", "Zoom in"));
    EXPECT_TRUE(dump.find("toolTip", "Zoom out"));
    EXPECT_TRUE(dump.find("text", "Fit"));
    const auto zoom = dump.find("path", "editor/editorView/statusBar/zoomMenu");
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(QString::fromStdString((*zoom)["text"].get<std::string>()).startsWith(QStringLiteral("Fit · ")))
        << (*zoom).dump();
}

TEST(WidgetDumpTest, RefusesWhatItCannotDo)
{
    struct Case {
        QStringList arguments;
        QString sentence;
    };
    // Each case stops at a different point: choosing the view, finding the widget, and reading the
    // keys. In "key:library=" the widget is found, but nothing follows the equals sign, so the key
    // sequence is empty.
    const Case cases[] = {
        {{QStringLiteral("preferences")},
         QStringLiteral("Unknown view \"preferences\": name library, editor, timeline, recording or settings.")},
        {{QStringLiteral("library"), QStringLiteral("click:library/Nothing#0")},
         QStringLiteral("No widget at \"library/Nothing#0\".")},
        {{QStringLiteral("library"), QStringLiteral("key:library=")}, QStringLiteral("Unknown keys \"\".")},
    };
    for (const auto& c : cases) {
        const Dump dump = run(c.arguments);
        EXPECT_EQ(dump.exitCode, 2) << c.arguments.join(' ').toStdString();
        // Qt's own notices about the offscreen platform may come first.
        EXPECT_EQ(dump.errors.trimmed().split(QLatin1Char('\n')).last().toStdString(), c.sentence.toStdString());
        // Actions run before the first widget is printed, so a refused one leaves standard output
        // empty.
        EXPECT_TRUE(dump.lines.empty());
    }
}

TEST(WidgetDumpTest, PrintsTheTrimControlsOfARecordingAndTypedTimes)
{
    // Without --seed the generated recording lasts 8 seconds, which gives the 8.00 s and 00:08.000
    // below.
    const Dump dump = run({QStringLiteral("timeline")});
    ASSERT_EQ(dump.exitCode, 0) << dump.errors.toStdString();
    ASSERT_FALSE(dump.lines.empty());
    EXPECT_EQ(dump.lines.front()["path"], "timeline");
    for (const char* text : {"Play selection", "8.00 s selected", "1 clip · 8.00 s", "Edits save automatically",
                             "00:00.000", "00:08.000", "Split", "Cut selection", "Remove clip"}) {
        EXPECT_TRUE(dump.find("text", text)) << text;
    }
    const auto end = dump.find("accessibleName", "Trim end");
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)["value"], "00:08.000");
    EXPECT_EQ((*end)["enabled"], true);
    const auto undo = dump.find("accessibleName", "Undo recording edit");
    ASSERT_TRUE(undo);
    EXPECT_EQ((*undo)["symbol"], "arrow.uturn.backward");
    EXPECT_EQ((*undo)["enabled"], false);
    EXPECT_FALSE(dump.find("path", "timeline/zoomLane")) << "no zooms, no lane";

    // A new process starts from an unedited recording. Ctrl+A selects the field's old text so that
    // "2" replaces it, and Return follows the typing to enter it. The start moves to 2 s, leaving
    // 8 - 2 = 6.00 s selected.
    const Dump typed = run({QStringLiteral("timeline"), QStringLiteral("key:timeline/rangeRow/startField=Ctrl+A"),
                            QStringLiteral("type:timeline/rangeRow/startField=2"),
                            QStringLiteral("key:timeline/rangeRow/startField=Return")});
    ASSERT_EQ(typed.exitCode, 0) << typed.errors.toStdString();
    EXPECT_TRUE(typed.find("text", "6.00 s selected"));
    const auto start = typed.find("accessibleName", "Trim start");
    ASSERT_TRUE(start);
    EXPECT_EQ((*start)["value"], "00:02.000");
}
