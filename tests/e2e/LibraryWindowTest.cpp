// The library window of the real vesk under a private Xvfb: it lists the library's captures, and a
// double click on a card opens that capture's editor.
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

namespace {

// Writes a library of captures, newest first, the way Vesk keeps it.
void writeLibrary(const QString& folder, const QStringList& titles)
{
    vesk::Files::createPrivateDirectories(folder);
    QList<vesk::CaptureItem> items;
    for (int index = 0; index < titles.size(); ++index) {
        vesk::CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = titles[index];
        item.filename = item.idText() + QStringLiteral(".png");
        item.created = 780000000 - index * 3600;
        item.width = 320;
        item.height = 200;
        QImage image(item.width, item.height, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(index * 100, 160, 220));
        ASSERT_TRUE(image.save(QDir(folder).filePath(item.filename), "png"));
        items.append(item);
    }
    vesk::Files::writeAtomically(QDir(folder).filePath(QStringLiteral("library.json")),
                                 vesk::CaptureItem::encodeIndex(items));
}

// Every widget of the library window built on the folder, as the dump lists them.
std::vector<nlohmann::json> widgetsOf(const QString& folder)
{
    QProcess dump;
    vesk::test::startBuiltProgram(dump, QStringLiteral("widget_dump"),
               {QStringLiteral("library"), QStringLiteral("--library"), folder});
    std::vector<nlohmann::json> widgets;
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return widgets;
    for (const QByteArray& bytes : dump.readAllStandardOutput().split('\n')) {
        if (!bytes.isEmpty()) widgets.push_back(nlohmann::json::parse(bytes.toStdString()));
    }
    return widgets;
}

// The capture cards of the library window built on the folder, in grid order.
std::vector<nlohmann::json> cardsOf(const QString& folder)
{
    std::vector<nlohmann::json> cards;
    std::map<std::string, nlohmann::json> previews;
    for (const nlohmann::json& line : widgetsOf(folder)) {
        if (line["class"] == "vesk::CaptureCard") cards.push_back(line);
        if (line["class"] == "vesk::CapturePreviewButton") previews[line["path"]] = line;
    }
    for (auto& card : cards) card["preview"] = previews[card["path"].get<std::string>() + "/preview"];
    return cards;
}

} // namespace

TEST(LibraryWindow, ListsTheCapturesAndADoubleClickOpensTheEditorOfTheCapture)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const QString library =
        QDir(x.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library"));
    writeLibrary(library, {QStringLiteral("Quarterly chart"), QStringLiteral("Login form"), QStringLiteral("Error dialog")});

    const auto cards = cardsOf(library);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]["capture"]["title"], "Quarterly chart");
    EXPECT_EQ(cards[1]["capture"]["title"], "Login form");
    EXPECT_EQ(cards[2]["capture"]["title"], "Error dialog");

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(window.has_value());

    // The middle of the second card's preview, in the window as the dump laid it out.
    const auto& geometry = cards[1]["preview"]["geometry"];
    ASSERT_EQ(geometry.size(), 4u);
    const int px = geometry[0].get<int>() + geometry[2].get<int>() / 2;
    const int py = geometry[1].get<int>() + geometry[3].get<int>() / 2;
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *window,
                                      QString::number(px), QString::number(py)});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                      QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1")});
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Login form$")).has_value()) << "no editor titled after the capture";

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}

TEST(LibraryWindow, PasteTakesAnotherProgramsPictureAndVesksOwnCopy)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const QString library = x.libraryFolder();
    vesk::Files::createPrivateDirectories(library);
    std::optional<QPoint> paste;
    for (const nlohmann::json& line : widgetsOf(library)) {
        if (line["text"] != "Paste image") continue;
        const auto& g = line["geometry"];
        paste = QPoint(g[0].get<int>() + g[2].get<int>() / 2, g[1].get<int>() + g[3].get<int>() / 2);
    }
    ASSERT_TRUE(paste) << "no Paste image button in the dump";

    // Another program holds a picture on the clipboard, and answers for it however it likes.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 251, y % 241, (x * y) % 239));
    }
    const QString file = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("offered.png"));
    ASSERT_TRUE(picture.save(file, "PNG"));
    QProcess owner;
    owner.setProcessEnvironment(x.environment());
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
    ASSERT_TRUE(owner.waitForStarted());

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(window.has_value());
    const auto pasteOnce = [&](qsizetype count) {
        // Above the editor the last paste opened.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), *window});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *window,
                                          QString::number(paste->x()), QString::number(paste->y())});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        return vesk::test::waitUntil([&] { return x.library().size() == count; }, vesk::test::withoutDeadline);
    };
    ASSERT_TRUE(pasteOnce(1)) << "the other program's picture was not pasted";
    // The editor the paste opens shows in turns of its own after the capture is in: up before the library is
    // raised over it, so it cannot come up over the next click.
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Pasted image$"))) << "the pasted picture's editor did not show";
    EXPECT_EQ(x.library().first().title, QStringLiteral("Pasted image"));
    EXPECT_EQ(QSize(x.library().first().width, x.library().first().height), QSize(1600, 1200));

    // The new capture is on the clipboard now, as Vesk's own: pasted, it comes in again.
    owner.kill();
    owner.waitForFinished();
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        return x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                               QStringLiteral("TARGETS"), QStringLiteral("-o")})
            .value_or(QString())
            .contains(QStringLiteral("image/png"));
    }));
    ASSERT_TRUE(pasteOnce(2)) << "Vesk's own copy was not pasted";
    EXPECT_EQ(QSize(x.library().first().width, x.library().first().height), QSize(1600, 1200));

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}
