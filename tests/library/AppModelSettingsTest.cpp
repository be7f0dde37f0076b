/*
 * Checks how AppModel reads its settings through UserDefaults, writes them back and reports
 * trouble with the file. Each test has a temporary folder of its own, writes raw JSON where it
 * needs some, builds a model on it and looks at the model's properties or at the file on disk. The
 * model receives UserDefaults by reference, so that object has to live as long as the model uses
 * it. The last tests cover a file that cannot be parsed and one that cannot be written.
 */
#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/FakeScreenAccess.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>

using namespace vesk;

namespace {

class AppModelSettings : public ::testing::Test {
protected:
    QString settingsPath() const { return root.filePath(QStringLiteral("config/defaults.json")); }

    // Writes the settings file as raw text, so that tests can store values of a wrong kind or
    // broken JSON. A failed ASSERT leaves only this helper, not the test that called it.
    void store(const QByteArray& json)
    {
        // QFile does not create folders, so the config folder has to exist before the file is
        // opened.
        QDir().mkpath(root.filePath(QStringLiteral("config")));
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Opens the settings file anew for each model. The call replaces the fixture's UserDefaults,
    // so a model from an earlier call must not save or read settings afterwards.
    std::unique_ptr<AppModel> model()
    {
        defaults = std::make_unique<UserDefaults>(settingsPath());
        return std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
    }

    // Reads the file itself instead of asking UserDefaults, so it shows what reached the disk.
    // EXPECT is used because ASSERT cannot return from a function with a result; text that is not
    // JSON makes parse throw and fails the test.
    nlohmann::json storedFile() const
    {
        QFile file(settingsPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return nlohmann::json::parse(file.readAll().toStdString());
    }

    // Declared before defaults and so destroyed after it: the folder is still there when
    // UserDefaults goes away.
    QTemporaryDir root;
    std::unique_ptr<UserDefaults> defaults;
};

// JSON has no type for bytes, so data is stored as an object with a single "$data" key holding
// base64 text. The result is JSON text, ready to be placed after a key.
QByteArray cameraData(const char* json)
{
    return QByteArray(R"({"$data":")") + QByteArray(json).toBase64() + "\"}";
}

// One stored value and what the model makes of it. The key serves as the JSON key and as the name
// of the Qt property, so the two have to match.
struct ReadCase {
    const char* key;
    QByteArray stored; // JSON text of the stored value; empty: the key is absent
    QVariant expected;
};

} // namespace

TEST_F(AppModelSettings, AbsentKeysTakeTheirDefaultsAndTheWelcomeSentence)
{
    // Nothing was stored, so the settings file does not exist, as on a first start.
    auto app = model();
    EXPECT_EQ(app->library(), root.filePath(QStringLiteral("Library")));
    EXPECT_EQ(app->captureDelay(), 0);
    EXPECT_FALSE(app->includeCursor());
    EXPECT_TRUE(app->systemAudio());
    EXPECT_FALSE(app->microphone());
    EXPECT_EQ(app->captureBackground(), QStringLiteral("Midnight"));
    EXPECT_EQ(app->captureBackgroundName(), QStringLiteral("Custom image"));
    EXPECT_EQ(app->windowBackground(), QStringLiteral("None"));
    EXPECT_EQ(app->windowPadding(), 64);
    EXPECT_EQ(app->windowRadius(), 12);
    EXPECT_EQ(app->recordingFPS(), 30);
    EXPECT_EQ(app->cameraOptions(), (CameraOverlayOptions{CameraPosition::bottomRight, CameraShape::circle, 0.26, true}));
    EXPECT_EQ(app->quickAccessCorner(), QuickAccessCorner::bottomRight);
    EXPECT_EQ(app->quickAccessDisplay(), QStringLiteral("pointer"));
    // Format, scale and quality are three separate keys in the file; the model puts them together
    // here.
    EXPECT_EQ(app->exportOptions(), (ImageExportOptions{ImageExportFormat::png, ImageExportScale::full, 0.9}));
    EXPECT_EQ(app->status(), QStringLiteral("Everything stays on your computer."));
    EXPECT_EQ(app->category(), QStringLiteral("All captures"));
    EXPECT_EQ(app->recordingTake(), 1);
    EXPECT_EQ(app->recordingRestartCountdown(), std::nullopt);
    EXPECT_EQ(app->cameraPreviewID(), std::nullopt);
    EXPECT_EQ(app->recordingElapsed(), RecordingElapsed{});
    EXPECT_EQ(app->frozenCaptureStatus(), QStringLiteral("Freezing your displays…"));
    EXPECT_EQ(app->recordingSource(), QStringLiteral("Screen recording"));
}

TEST_F(AppModelSettings, EachKeyIsReadInItsOwnStyle)
{
    const QVariant defaultCamera = QVariant::fromValue(CameraOverlayOptions{});
    // Each field differs from the default, so a field that was lost while decoding would show.
    const CameraOverlayOptions squareLeft{CameraPosition::topLeft, CameraShape::rounded, 0.4, false};
    // The same stored value can count for one key and not for another: 1 turns on includeCursor,
    // but 0 leaves systemAudio at its default of true. A whole 60.0 is accepted as a frame rate,
    // while 29.5 and 1e12, which is too big for an int, give 30. Camera options are taken whole or
    // not at all: one missing field brings back the default for the rest too.
    const ReadCase cases[] = {
        // Integer reading: numbers truncated, Booleans as 1 or 0, leading digits of a text.
        {"captureDelay", "5", 5}, {"captureDelay", "2.9", 2}, {"captureDelay", "\"7 s\"", 7},
        {"captureDelay", "true", 1}, {"captureDelay", "\"soon\"", 0},
        // Flag reading: absent false; numbers and texts read as the user defaults read them.
        {"includeCursor", "", false}, {"includeCursor", "\"YES\"", true}, {"includeCursor", "1", true},
        {"includeCursor", "\"no\"", false}, {"microphone", "true", true}, {"cleanDesktop", "\"0\"", false},
        {"editableRecordingCursor", "2", true}, {"cameraEnabled", "[]", false},
        // Typed: only a value of exactly the type counts; anything else is the default.
        {"systemAudio", "false", false}, {"systemAudio", "\"false\"", true}, {"systemAudio", "0", true},
        {"showMenuBar", "false", false}, {"windowShadow", "null", true},
        {"windowPadding", "80", 80.0}, {"windowPadding", "12.5", 12.5}, {"windowPadding", "\"80\"", 64.0},
        {"windowRadius", "false", 12.0},
        {"recordingFPS", "60", 60}, {"recordingFPS", "60.0", 60}, {"recordingFPS", "29.5", 30},
        {"recordingFPS", "\"60\"", 30}, {"recordingFPS", "1e12", 30},
        // Text: a number reads as its decimal text; other types give the default.
        {"captureBackground", "\"Mint\"", QStringLiteral("Mint")}, {"captureBackground", "5", QStringLiteral("5")},
        {"captureBackground", "true", QStringLiteral("Midnight")}, {"quickAccessDisplay", "2", QStringLiteral("2")},
        {"cameraDeviceID", "0.5", QStringLiteral("0.5")}, {"windowBackground", "{}", QStringLiteral("None")},
        // Enumerations by exact text.
        {"quickAccessCorner", "\"topLeft\"", QVariant::fromValue(QuickAccessCorner::topLeft)},
        {"quickAccessCorner", "\"middle\"", QVariant::fromValue(QuickAccessCorner::bottomRight)},
        {"quickAccessCorner", "\"topleft\"", QVariant::fromValue(QuickAccessCorner::bottomRight)},
        {"exportFormat", "\"jpeg\"", QVariant::fromValue(ImageExportFormat::jpeg)},
        {"exportFormat", "\"JPEG\"", QVariant::fromValue(ImageExportFormat::png)},
        {"exportScale", "\"half\"", QVariant::fromValue(ImageExportScale::half)},
        {"exportScale", "\"quarter\"", QVariant::fromValue(ImageExportScale::quarter)},
        {"exportScale", "\"Half\"", QVariant::fromValue(ImageExportScale::full)},
        // Typed, then clamped.
        {"jpegQuality", "0", 0.1}, {"jpegQuality", "5", 1.0}, {"jpegQuality", "0.5", 0.5},
        {"jpegQuality", "\"0.5\"", 0.9},
        // Data holding the options' JSON; anything that does not decode is the default.
        {"cameraOptions", cameraData(R"({"position":"topLeft","shape":"rounded","size":0.4,"mirrored":false})"),
         QVariant::fromValue(squareLeft)},
        {"cameraOptions", cameraData(R"({"position":"topLeft","shape":"rounded","size":0.4})"), defaultCamera},
        {"cameraOptions", cameraData(R"({"position":"left","shape":"rounded","size":0.4,"mirrored":false})"), defaultCamera},
        {"cameraOptions", cameraData("not json"), defaultCamera},
        {"cameraOptions", R"("{\"position\":\"topLeft\"}")", defaultCamera},
    };
    for (const auto& c : cases) {
        // The file holds only the key under test, so no other setting can influence the case. An
        // empty stored text writes an empty object, which stands for an absent key.
        store(c.stored.isEmpty() ? QByteArray("{}") : "{\"" + QByteArray(c.key) + "\":" + c.stored + "}");
        auto app = model();
        // Reading by property name lets one loop cover settings of different types; enumerations
        // and options are compared as the QVariant made from them.
        EXPECT_EQ(app->property(c.key), c.expected) << c.key << " stored as " << c.stored.constData();
    }
}

TEST_F(AppModelSettings, SaveWritesEveryKeyInItsKindAndReadsBackTheSame)
{
    // The file starts with a key that AppModel does not own, a quality above its limit and a
    // corner that does not exist. Saving must keep the first and write repaired values for the
    // other two.
    store(R"({"interfaceAppearance":"dark","jpegQuality":7,"quickAccessCorner":"middle"})");
    {
        auto app = model();
        app->saveSettings();
        const auto written = storedFile();
        EXPECT_EQ(written.size(), 29u); // the 28 settings and the key of another owner
        EXPECT_EQ(written["interfaceAppearance"], "dark");
        // The stored 7 was clamped to 1.0 on loading, and the clamped value is what gets written.
        EXPECT_EQ(written["jpegQuality"], 1.0);
        EXPECT_EQ(written["quickAccessCorner"], "bottomRight");
        // The kind matters as much as the value: a padding written as text, for example, would be
        // read back as the default 64.
        EXPECT_TRUE(written["captureDelay"].is_number_integer());
        EXPECT_TRUE(written["recordingFPS"].is_number_integer());
        EXPECT_TRUE(written["windowPadding"].is_number_float());
        EXPECT_TRUE(written["systemAudio"].is_boolean());
        EXPECT_EQ(written["exportScale"], "full");
        // Compared byte for byte, so the order of the fields inside the encoded options is fixed
        // as well.
        EXPECT_EQ(*defaults->data(QStringLiteral("cameraOptions")),
                  QByteArray(R"({"position":"bottomRight","shape":"circle","size":0.26,"mirrored":true})"));
        struct stat info {};
        // The mask drops the file type and keeps the permission bits: the owner may read and
        // write, nobody else may do either.
        ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // Values such as delay 3 against 0 or padding 32.5 against 64 differ from the defaults, so
        // a setting lost on the way shows up as its default below.
        app->setCaptureDelay(3);
        app->setIncludeCursor(true);
        app->setSystemAudio(false);
        app->setMicrophone(true);
        app->setCleanDesktop(true);
        app->setShowMenuBar(false);
        app->setCaptureBackground(QStringLiteral("Custom image"));
        app->setCaptureBackgroundName(QStringLiteral("beach.heic"));
        app->setWindowBackground(QStringLiteral("Sunset"));
        app->setWindowPadding(32.5);
        // Zero is a real radius and has to survive; it must not be taken for a missing value and
        // become 12.
        app->setWindowRadius(0);
        app->setWindowShadow(false);
        app->setHideNotificationBanners(false);
        app->setRecordingFPS(45); // written as it stands, though the recorder uses 30 for it
        app->setShowRecordingClicks(false);
        app->setEditableRecordingCursor(true);
        app->setCameraEnabled(true);
        app->setCameraDeviceID(QStringLiteral("usb-0000:00:14.0-1"));
        app->setCameraOptions({CameraPosition::topRight, CameraShape::rounded, 0.3, false});
        app->setAutoCopy(false);
        app->setOpenEditor(false);
        app->setShowRecordingQuickAccess(false);
        app->setQuickAccessCorner(QuickAccessCorner::topLeft);
        app->setQuickAccessDisplay(QStringLiteral("DP-1"));
        app->setExportFormat(ImageExportFormat::jpeg);
        app->setExportScale(ImageExportScale::quarter);
        app->setJpegQuality(0.55);
        app->setShowCaptureMagnifier(false);
        app->saveSettings();
    }
    // The first model ended with the block above, so model() can replace the UserDefaults it was
    // using.
    auto reread = model();
    EXPECT_EQ(reread->captureDelay(), 3);
    EXPECT_TRUE(reread->includeCursor());
    EXPECT_FALSE(reread->systemAudio());
    EXPECT_TRUE(reread->microphone());
    EXPECT_TRUE(reread->cleanDesktop());
    EXPECT_FALSE(reread->showMenuBar());
    EXPECT_EQ(reread->captureBackground(), QStringLiteral("Custom image"));
    EXPECT_EQ(reread->captureBackgroundName(), QStringLiteral("beach.heic"));
    EXPECT_EQ(reread->windowBackground(), QStringLiteral("Sunset"));
    EXPECT_EQ(reread->windowPadding(), 32.5);
    EXPECT_EQ(reread->windowRadius(), 0);
    EXPECT_FALSE(reread->windowShadow());
    EXPECT_FALSE(reread->hideNotificationBanners());
    EXPECT_EQ(reread->recordingFPS(), 45);
    EXPECT_FALSE(reread->showRecordingClicks());
    EXPECT_TRUE(reread->editableRecordingCursor());
    EXPECT_TRUE(reread->cameraEnabled());
    EXPECT_EQ(reread->cameraDeviceID(), QStringLiteral("usb-0000:00:14.0-1"));
    EXPECT_EQ(reread->cameraOptions(), (CameraOverlayOptions{CameraPosition::topRight, CameraShape::rounded, 0.3, false}));
    EXPECT_FALSE(reread->autoCopy());
    EXPECT_FALSE(reread->openEditor());
    EXPECT_FALSE(reread->showRecordingQuickAccess());
    EXPECT_EQ(reread->quickAccessCorner(), QuickAccessCorner::topLeft);
    EXPECT_EQ(reread->quickAccessDisplay(), QStringLiteral("DP-1"));
    // Checks three saved keys at once, since the options are assembled from format, scale and
    // quality.
    EXPECT_EQ(reread->exportOptions(), (ImageExportOptions{ImageExportFormat::jpeg, ImageExportScale::quarter, 0.55}));
    EXPECT_FALSE(reread->showCaptureMagnifier());
}

TEST_F(AppModelSettings, CameraOptionsThatCannotBeEncodedKeepTheStoredOnes)
{
    store("{\"cameraOptions\":" + cameraData(R"({"position":"topLeft","shape":"rounded","size":0.4,"mirrored":false})") + "}");
    auto app = model();
    // JSON has no way to write NaN, so these options cannot be encoded. The stored options have to
    // stay, rather than be replaced by something unreadable.
    app->setCameraOptions({CameraPosition::bottomLeft, CameraShape::circle, std::nan(""), true});
    app->setCaptureDelay(9);
    app->saveSettings();
    auto reread = model();
    EXPECT_EQ(reread->cameraOptions().position, CameraPosition::topLeft);
    // One setting that cannot be encoded must not stop the others from being saved in the same
    // call.
    EXPECT_EQ(reread->captureDelay(), 9);
}

TEST_F(AppModelSettings, ScreenAccessComesFromThePreflightCheck)
{
    // The fake is set before model() is called, and each check builds a new model, so no earlier
    // answer can be reused.
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    EXPECT_TRUE(model()->screenAccess());
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(false));
    EXPECT_FALSE(model()->screenAccess());
    // Without a fake the platform's own check answers again.
    Platform::setScreenAccess(nullptr);
    // The tests run without a display: the X11 check finds none.
    EXPECT_FALSE(model()->screenAccess());
}

TEST_F(AppModelSettings, PublishedChangesAreAnnounced)
{
    auto app = model();
    int announced = 0;
    QObject::connect(app.get(), &AppModel::statusChanged, [&] { ++announced; });
    app->setStatus(QStringLiteral("Copied to clipboard."));
    // Setting the same text again must not emit the signal, so the count stays at one.
    app->setStatus(QStringLiteral("Copied to clipboard."));
    EXPECT_EQ(announced, 1);
    // setProperty returns true only for a declared property that can be written; an unknown name
    // would be stored as a dynamic property and return false.
    EXPECT_TRUE(app->setProperty("recordingTake", 3));
    EXPECT_EQ(app->recordingTake(), 3);
}

TEST_F(AppModelSettings, AnUnreadableSettingsFileIsKeptAsideAndTold)
{
    // The comma before the closing brace makes this invalid JSON. Its autoCopy is false while the
    // default is true, so a partly used file would show.
    const QByteArray broken = R"({"autoCopy": false, "captureDelay": 5,})";
    store(broken);
    auto app = model();
    EXPECT_TRUE(app->autoCopy()) << "the defaults are used";
    // The part of the name in brackets varies, so the kept file is found by pattern. There must be
    // exactly one, which is asserted before it is used.
    const QStringList kept = QDir(root.filePath(QStringLiteral("config"))).entryList({QStringLiteral("defaults (unreadable *).json")});
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = root.filePath(QStringLiteral("config/") + kept[0]);
    EXPECT_EQ(app->status(), QStringLiteral("The settings file could not be read, so Vesk uses its default settings; the old file was kept at %1.")
                                 .arg(keptPath));
    // Saving now writes a new settings file under the usual name; the kept copy must come through
    // it unchanged, byte for byte.
    app->saveSettings();
    QFile copy(keptPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keptPath).constData(), &info), 0);
    // This wider mask also covers the set-user, set-group and sticky bits, so none of those may be
    // set on the copy either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(storedFile()["autoCopy"], true);
}

TEST_F(AppModelSettings, SettingsThatCannotBeSavedSayWhyAndWhatToDo)
{
    const QString config = root.filePath(QStringLiteral("config"));
    // The config folder becomes a small file system of its own, so it can be filled without
    // touching the real disk. Where it cannot be mounted, the test is skipped.
    const test::SmallDisk disk(config, "256k");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QString lost = QStringLiteral("so changes last only until Vesk quits");
    const struct {
        const char* what;
        // The largest size in bytes that UserDefaults may write. At 64 the full set of settings
        // cannot fit, so the second case fails without any spoiling.
        qint64 limit;
        std::function<void()> spoil;
        QString sentence;
    } cases[] = {
        {"a full disk", UserDefaults::byteLimit, [&] { disk.fill(); },
         QStringLiteral("Vesk cannot save your settings because the disk is full, %1; free some space, then change a "
                        "setting again.").arg(lost)},
        // The real limit is 16 MB; the rule is the same.
        {"a file that would pass the size limit", 64, [] {},
         QStringLiteral("Vesk cannot save your settings because %1 has grown too large to rewrite, %2; move that file "
                        "aside to start again from the default settings.").arg(settingsPath(), lost)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the filler and without a settings file; otherwise the full disk
        // of the first case would also decide the second.
        QFile::remove(QDir(config).filePath(QStringLiteral("filler")));
        QFile::remove(settingsPath());
        // Built here instead of through model(), which cannot pass a limit. The model of the
        // previous round is already gone when its UserDefaults is replaced.
        defaults = std::make_unique<UserDefaults>(settingsPath(), c.limit);
        AppModel made(root.filePath(QStringLiteral("Library")), *defaults);
        // The spy starts after the model is built, so it counts only what saving announces.
        QSignalSpy told(&made, &AppModel::statusChanged);
        // Spoiling comes after loading, so the model starts normally and only the write can fail.
        c.spoil();
        made.setAutoCopy(false);
        made.saveSettings();
        EXPECT_EQ(made.status(), c.sentence);
        EXPECT_EQ(made.settingsProblem(), c.sentence);
        // The second save fails for the same reason, but the user has already been told, so no
        // further change of status may follow.
        made.saveSettings();
        EXPECT_EQ(told.count(), 1) << "told once";
    }
}
