/*
 * Exercises the store that keeps pins on disk as one pins.json index plus a PNG per pin, named by
 * its id. The caller holds the session: add and remove take the current one and return the next,
 * while the store remembers what it last saw of the index. A load therefore comes before any
 * change, and a failed load or an outside edit makes later saves refuse. Each test works in its
 * own temporary folder, and errors are compared by the exact sentence the user would read.
 */
#include "pins/PinStore.h"

#include "library/UuidText.h"
#include "support/ErrorSentence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

const QString invalidIndexSentence = QStringLiteral("The saved pin layout is invalid and has been left untouched.");
const QString invalidRecords = QStringLiteral("The saved pin layout contains invalid records. Its files have been left untouched.");
const QString changedOutside = QStringLiteral("Saved pins changed outside Vesk. Reopen Vesk before changing them.");
const QString pinImageUnreadable =
    QStringLiteral("This pin's image is missing or unreadable. The library capture has not been changed.");

// Every call makes a new id, so two pins from here never clash unless a test copies the id across.
// The frame is the same whatever the size, which validation accepts.
PinnedCapture pinOf(int width = 1920, int height = 1080)
{
    return PinnedCapture{QUuid::createUuid(), QStringLiteral("Screenshot"), width, height, QRectF(420, 268.75, 600, 337.5),
                         QStringLiteral("1"), 1.0, false, false};
}

// Takes its size from the pin, because add refuses a picture whose dimensions differ from the
// record.
QImage imageOf(const PinnedCapture& pin)
{
    QImage image(pin.width, pin.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

class PinStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(directory).filePath(name); }
    QString png(const PinnedCapture& pin) const { return path(uuidText(pin.id) + QStringLiteral(".png")); }

    // Replaces the whole content of an existing file. The folder must exist already, and a failed
    // open ends only this helper, not the test that called it.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives empty bytes when the index is missing, so a before and after comparison also works for
    // a deleted file.
    QByteArray index() const
    {
        QFile file(path(QStringLiteral("pins.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in this order and each needs the one above: the folder path comes from the
    // temporary root, and the store from that path.
    QTemporaryDir root;
    QString directory = root.filePath(QStringLiteral("Vesk/Pins"));
    PinStore store{directory};
};

TEST_F(PinStoreTest, AMissingIndexLoadsEmptyInAPrivateFolderAndAPinRoundTrips)
{
    EXPECT_EQ(store.load(), PinSession());
    // In Qt's permission flags the last two hex digits are the group's and everyone else's, so
    // 0x0077 covers all access except the owner's.
    EXPECT_EQ(QFileInfo(directory).permissions() & 0x0077, 0) << "nobody else may read pinned screenshots";

    const PinnedCapture pin = pinOf();
    const PinSession added = store.add(pin, imageOf(pin), PinSession());
    // The bytes are compared exactly: compact JSON with keys in alphabetical order, the frame as
    // [[x, y], [width, height]], and an opacity of 1.0 written as 1.
    EXPECT_EQ(index(), QByteArray(R"({"hidden":false,"pins":[{"displayID":"1","frame":[[420,268.75],[600,337.5]],"height":1080,)"
                                  R"("hidden":false,"id":")")
                           + uuidText(pin.id).toLatin1()
                           + R"(","locked":false,"opacity":1,"title":"Screenshot","width":1920}],"version":1})");
    EXPECT_EQ(QImage(png(pin)).size(), QSize(1920, 1080));

    // A second store has nothing in memory, so equality here proves that the files alone carry the
    // session.
    PinStore reopened(directory);
    EXPECT_EQ(reopened.load(), added);
}

TEST_F(PinStoreTest, TheIndexIsReadOnlyAsARegularFileOfAtMostAMillionBytes)
{
    QDir().mkpath(directory);
    const QByteArray empty = R"({"hidden":false,"pins":[],"version":1})";
    // Trailing spaces keep the JSON valid, so size is the only thing that differs between this
    // file and the refused one below.
    writeFile(QStringLiteral("pins.json"), empty + QByteArray(1'000'000 - empty.size(), ' '));
    EXPECT_EQ(store.load(), PinSession()) << "exactly 1,000,000 bytes";

    // The layouts run in order and each clears away the one before: an index one byte too long, a
    // directory of that name, then a link. The link's target is a valid index, so it is refused
    // for being a link and not for its content.
    const std::function<void()> layouts[] = {
        [&] { writeFile(QStringLiteral("pins.json"), empty + QByteArray(1'000'001 - empty.size(), ' ')); },
        [&] {
            QFile::remove(path(QStringLiteral("pins.json")));
            QDir(directory).mkdir(QStringLiteral("pins.json"));
        },
        [&] {
            QDir(directory).rmdir(QStringLiteral("pins.json"));
            writeFile(QStringLiteral("elsewhere.json"), empty);
            QFile::link(path(QStringLiteral("elsewhere.json")), path(QStringLiteral("pins.json")));
        },
    };
    for (const auto& layout : layouts) {
        layout();
        // A fresh store per layout ties the refused save to this load's failure. Saving after a
        // failed load would replace a layout the user might still recover.
        PinStore refused(directory);
        EXPECT_EQ(test::errorSentence([&] { refused.load(); }), invalidIndexSentence);
        EXPECT_EQ(test::errorSentence([&] { refused.save(PinSession()); }),
                  QStringLiteral("Saved pins could not be read. Their files have been preserved at ") + directory
                      + QStringLiteral("."));
    }
}

TEST_F(PinStoreTest, ReadsAreStrictAboutKeysButIgnoreUnknownOnes)
{
    const QString id = uuidText(QUuid::createUuid()).toLower();
    // The extra text lands directly after the last key, so it must start with its own comma. All
    // three values are filled in by one arg call, which keeps a percent sign in one of them from
    // being taken for a placeholder.
    const auto layout = [&](const QString& pinExtra, const QString& version = QStringLiteral("1")) {
        return QStringLiteral(R"({"hidden":true,"pins":[{"displayID":"","frame":[[0,0],[120,80]],"height":10,"hidden":false,)"
                              R"("id":"%1","locked":true,"opacity":0.5,"title":"t","width":10%2}],"version":%3})")
            .arg(id, pinExtra, version)
            .toUtf8();
    };
    QDir().mkpath(directory);
    writeFile(QStringLiteral("pins.json"), layout(QStringLiteral(R"(,"colour":"red")")));
    const PinSession loaded = store.load();
    ASSERT_EQ(loaded.pins.size(), 1);
    EXPECT_EQ(uuidText(loaded.pins[0].id), id.toUpper()) << "ids are read in either case";
    EXPECT_TRUE(loaded.hidden);
    EXPECT_TRUE(loaded.pins[0].locked);

    writeFile(QStringLiteral("pins.json"), layout(QString(), QStringLiteral("2")));
    EXPECT_EQ(test::errorSentence([&] { PinStore(directory).load(); }), invalidRecords);
    // A missing key is reported by name, unlike the unsupported version above, which gets the
    // general sentence.
    writeFile(QStringLiteral("pins.json"), QByteArray(layout(QString())).replace(R"("locked":true,)", ""));
    EXPECT_EQ(test::errorSentence([&] { PinStore(directory).load(); }),
              QStringLiteral("The required value \"locked\" is missing."));
}

TEST_F(PinStoreTest, ValidationKeepsEveryRecordWithinItsLimits)
{
    struct Case {
        const char* name;
        std::function<void(PinnedCapture&)> change;
        bool valid;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    // Most limits come as a pair, the last accepted value beside the first refused one. 32,000 x
    // 3,750 is exactly 120,000,000 pixels, and one more row makes 120,032,000. The 300 emoji take
    // 600 UTF-16 units, so the title limit counts whole characters and not the string's length.
    for (const Case& c : std::initializer_list<Case>{
             {"title of 300", [](auto& p) { p.title = QString(300, 'a'); }, true},
             {"title of 301", [](auto& p) { p.title = QString(301, 'a'); }, false},
             {"title of 300 emoji", [&](auto& p) { p.title = emoji.repeated(300); }, true},
             {"display id of 200", [](auto& p) { p.displayID = QString(200, '1'); }, true},
             {"display id of 201", [](auto& p) { p.displayID = QString(201, '1'); }, false},
             {"empty display id", [](auto& p) { p.displayID.clear(); }, true},
             {"120 megapixels", [](auto& p) { p.width = 32'000, p.height = 3'750; }, true},
             {"one row more", [](auto& p) { p.width = 32'000, p.height = 3'751; }, false},
             {"no width", [](auto& p) { p.width = 0; }, false},
             {"opacity 0.15", [](auto& p) { p.opacity = 0.15; }, true},
             {"opacity 0.1499", [](auto& p) { p.opacity = 0.1499; }, false},
             {"opacity 1.0001", [](auto& p) { p.opacity = 1.0001; }, false},
             {"frame 32,000 wide", [](auto& p) { p.frame.setWidth(32'000); }, true},
             {"frame 32,000.5 wide", [](auto& p) { p.frame.setWidth(32'000.5); }, false},
             {"frame at 10,000,000", [](auto& p) { p.frame.moveLeft(10'000'000); }, false},
         }) {
        SCOPED_TRACE(c.name);
        PinSession session;
        session.pins.append(pinOf());
        c.change(session.pins[0]);
        EXPECT_EQ(test::errorSentence([&] { PinStore::validate(session); }), c.valid ? QString() : invalidRecords);
    }

    PinSession many;
    for (int i = 0; i < 20; ++i) many.pins.append(pinOf(10, 10));
    // Called bare because twenty pins are allowed: an exception here would fail the test.
    PinStore::validate(many);
    many.pins.append(pinOf(10, 10));
    EXPECT_EQ(test::errorSentence([&] { PinStore::validate(many); }), invalidRecords) << "21 pins";
    PinSession twins;
    twins.pins = {pinOf(), pinOf()};
    // Only the id is shared, as pinOf gave each of the two its own.
    twins.pins[1].id = twins.pins[0].id;
    EXPECT_EQ(test::errorSentence([&] { PinStore::validate(twins); }), invalidRecords) << "the same id twice";
}

TEST_F(PinStoreTest, AnIndexChangedOutsideIsNeverOverwritten)
{
    // The replacement index has to be valid, since the second round's new store loads it before
    // the file is deleted.
    const std::function<void()> outside[] = {
        [&] { writeFile(QStringLiteral("pins.json"), R"({"hidden":true,"pins":[],"version":1})"); },
        [&] { QFile::remove(path(QStringLiteral("pins.json"))); },
    };
    for (const auto& change : outside) {
        PinStore fresh(directory);
        fresh.load();
        fresh.save(PinSession()); // the file now exists, as this store wrote it
        change();
        const QByteArray before = index();
        // The same session was saved a moment ago without trouble, so only the outside change can
        // cause the refusal.
        EXPECT_EQ(test::errorSentence([&] { fresh.save(PinSession()); }), changedOutside);
        EXPECT_EQ(index(), before);
    }

    PinStore first(directory);
    QFile::remove(path(QStringLiteral("pins.json")));
    first.load();
    // The new file says just what an empty session would, yet its mere appearance since the load
    // is enough to refuse.
    writeFile(QStringLiteral("pins.json"), R"({"hidden":false,"pins":[],"version":1})");
    EXPECT_EQ(test::errorSentence([&] { first.save(PinSession()); }), changedOutside) << "created since a load found none";
}

TEST_F(PinStoreTest, AddRefusesBeforeWritingAndLeavesNoPictureBehindAFailedSave)
{
    store.load();
    PinSession full;
    for (int i = 0; i < 20; ++i) full.pins.append(pinOf(10, 10));
    const PinnedCapture pin = pinOf(10, 10);
    // The twenty pins were never saved: the limit is judged from the session passed in.
    EXPECT_EQ(test::errorSentence([&] { store.add(pin, imageOf(pin), full); }),
              QStringLiteral("You can keep up to 20 pins. Close a pin before adding another; its library capture stays safe."));
    EXPECT_EQ(test::errorSentence([&] { store.add(pin, imageOf(pinOf(11, 10)), PinSession()); }),
              QStringLiteral("The pin dimensions do not match its image."));
    EXPECT_FALSE(QFile::exists(png(pin)));

    // The content is no PNG, which shows that a file of that name is enough to block the id.
    writeFile(uuidText(pin.id) + QStringLiteral(".png"), "taken");
    EXPECT_EQ(test::errorSentence([&] { store.add(pin, imageOf(pin), PinSession()); }),
              QStringLiteral("A saved pin already uses this identifier."));
    // Without this the next add would stop at the identifier check and never reach the index
    // write.
    QFile::remove(png(pin));

    // Stands in for the index write and fails it. The error must reach the caller unchanged, with
    // no picture left that no index mentions.
    store.writeIndex = [](const QByteArray&, const QString&) { throw VeskError(QStringLiteral("The disk is full.")); };
    EXPECT_EQ(test::errorSentence([&] { store.add(pin, imageOf(pin), PinSession()); }), QStringLiteral("The disk is full."));
    EXPECT_FALSE(QFile::exists(png(pin)));
}

TEST_F(PinStoreTest, AddingWhileAllAreHiddenShowsOnlyTheNewPin)
{
    store.load();
    PinSession hidden;
    hidden.hidden = true;
    hidden.pins = {pinOf(10, 10), pinOf(10, 10)};
    const PinnedCapture pin = pinOf(10, 10);
    const PinSession added = store.add(pin, imageOf(pin), hidden);
    // The session's hidden flag would cover the new pin too, so it is turned off and its meaning
    // moves into each older pin's own flag.
    EXPECT_FALSE(added.hidden);
    ASSERT_EQ(added.pins.size(), 3);
    EXPECT_TRUE(added.pins[0].hidden && added.pins[1].hidden);
    EXPECT_EQ(added.pins[2], pin);
}

TEST_F(PinStoreTest, RemoveWritesTheIndexThenDeletesThePicture)
{
    store.load();
    const PinnedCapture pin = pinOf(10, 10);
    const PinSession added = store.add(pin, imageOf(pin), PinSession());
    int writes = 0;
    // Replaced only after the add, so the count covers removals alone. It still writes the file,
    // as a real save would.
    store.writeIndex = [&](const QByteArray& bytes, const QString& path) {
        ++writes;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    EXPECT_EQ(store.remove(QUuid::createUuid(), added), added);
    EXPECT_EQ(writes, 0) << "an unknown id writes nothing";
    EXPECT_EQ(store.remove(pin.id, added), PinSession());
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(QFile::exists(png(pin)));
}

TEST_F(PinStoreTest, PreviewsAreBoundedAndRefuseAMissingOrMismatchedPicture)
{
    store.load();
    const PinnedCapture wide = pinOf(9000, 10);
    store.add(wide, imageOf(wide), PinSession());
    // A width request is held between 1 and 8192 pixels and the height follows: 10 x 8192 / 9000
    // is about 9.1, giving 9.
    EXPECT_EQ(store.preview(wide, 100'000).size(), QSize(8192, 9));
    EXPECT_EQ(store.preview(wide, 0).width(), 1);
    EXPECT_EQ(store.preview(wide, 4500).size(), QSize(4500, 5));

    PinnedCapture mismatched = wide;
    // One pixel off the stored width of 9000 is enough: the picture must match the record exactly.
    mismatched.width = 8999;
    EXPECT_EQ(test::errorSentence([&] { store.preview(mismatched, 100); }), pinImageUnreadable);
    EXPECT_EQ(test::errorSentence([&] { store.preview(pinOf(), 100); }), pinImageUnreadable) << "no picture at all";
}

} // namespace
} // namespace vesk
