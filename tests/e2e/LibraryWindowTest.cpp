// The library window of the real vesk under a private Xvfb: it lists the library's captures, and a
// double click on a card opens that capture's editor.
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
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

// The capture cards of the library window built on the folder, in grid order.
std::vector<nlohmann::json> cardsOf(const QString& folder)
{
    QProcess dump;
    vesk::test::startBuiltProgram(dump, QStringLiteral("widget_dump"),
               {QStringLiteral("library"), QStringLiteral("--library"), folder});
    std::vector<nlohmann::json> cards;
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return cards;
    std::map<std::string, nlohmann::json> previews;
    for (const QByteArray& bytes : dump.readAllStandardOutput().split('\n')) {
        if (bytes.isEmpty()) continue;
        const auto line = nlohmann::json::parse(bytes.toStdString());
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
