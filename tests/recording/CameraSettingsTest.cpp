// The camera overlay settings section, its placement drawing, and the camera preview with its claim.
#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/camera/CameraError.h"
#include "recording/capture/CameraPreviewModel.h"
#include "recording/views/CameraPlacementPreview.h"
#include "recording/views/CameraPreviewView.h"
#include "recording/views/CameraSettings.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeCameraSystem.h"
#include "ui/Switch.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::eventually;

namespace camera_settings_test {

// Fixture that gives a test its own AppModel, stored in a temporary folder, and puts a fake camera
// system into Platform for the section to find. The members go from `root` down because they are
// destroyed in the reverse order: the model before the defaults it was built on, and both before
// the folder that holds their files.
class CameraSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
        Platform::setCameras(cameras);
    }
    void TearDown() override
    {
        Platform::setCameras(nullptr);
        model.reset();
    }

    QStringList pickerRows(const CameraSettings& section) const
    {
        const auto* picker = section.findChild<QComboBox*>(QStringLiteral("cameraDevice"));
        QStringList rows;
        for (int i = 0; i < picker->count(); ++i) rows << picker->itemText(i);
        return rows;
    }
    QString pickedCamera(const CameraSettings& section) const
    {
        return section.findChild<QComboBox*>(QStringLiteral("cameraDevice"))->currentText();
    }
    QString help(const CameraSettings& section) const { return section.findChild<QLabel*>(QStringLiteral("cameraHelp"))->text(); }

    QTemporaryDir root;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<test::FakeCameraSystem> cameras = std::make_shared<test::FakeCameraSystem>();
};

} // namespace camera_settings_test

using camera_settings_test::CameraSettingsTest;

TEST_F(CameraSettingsTest, ShowsTheCameraRowsOnlyWhileTheCameraIsOnAndListsTheCameras)
{
    CameraSettings section(*model);
    section.show();
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("cameraDevice"));
    // isVisibleTo asks whether the row would show if the section did, so the check follows the
    // row's own hidden state and does not depend on a window reaching the screen.
    EXPECT_FALSE(picker->isVisibleTo(&section));
    EXPECT_TRUE(section.findChild<Switch*>(QStringLiteral("cameraEnabled"))->isVisibleTo(&section));

    model->setCameraEnabled(true);
    EXPECT_TRUE(picker->isVisibleTo(&section));
    EXPECT_EQ(pickerRows(section), QStringList{QStringLiteral("System default")});
    EXPECT_EQ(help(section), CameraSettings::helpWithoutCameras());

    // A stored camera that is not connected stays chosen as "Disconnected camera".
    model->setCameraDeviceID(QStringLiteral("usb-Cam-index0"));
    EXPECT_EQ(pickerRows(section), (QStringList{QStringLiteral("System default"), QStringLiteral("Disconnected camera")}));
    EXPECT_EQ(pickedCamera(section), QStringLiteral("Disconnected camera"));

    // Connected and refreshed: its own name takes the row's place, still chosen.
    cameras->devices = {{QStringLiteral("usb-Other-index0"), QStringLiteral("Other")}, {QStringLiteral("usb-Cam-index0"), QStringLiteral("Cam")}};
    // Changing the fake's list tells nobody; the click is what makes the section read it. The
    // stored id then matches a device, so the row for a disconnected camera gives way and three
    // rows remain: the default and the two cameras.
    section.findChild<QPushButton*>(QStringLiteral("cameraRefresh"))->click();
    EXPECT_EQ(pickerRows(section), (QStringList{QStringLiteral("System default"), QStringLiteral("Other"), QStringLiteral("Cam")}));
    EXPECT_EQ(pickedCamera(section), QStringLiteral("Cam"));
    EXPECT_EQ(help(section), CameraSettings::helpWithCameras());

    // Choosing a row writes its id; "System default" writes the empty id.
    picker->setCurrentIndex(1);
    // setCurrentIndex does not send activated, which Qt keeps for a choice by the user, so the
    // test sends it by hand. Row 0 is the default, so row 1 is the first device, usb-Other-index0.
    Q_EMIT picker->activated(1);
    EXPECT_EQ(model->cameraDeviceID(), QStringLiteral("usb-Other-index0"));
    // The combo box is not moved to row 0 first, so the id written has to come from the row the
    // signal carries.
    Q_EMIT picker->activated(0);
    EXPECT_EQ(model->cameraDeviceID(), QString());

    // The list is read again each time the section comes on screen.
    cameras->devices.clear();
    section.hide();
    section.show();
    EXPECT_EQ(pickerRows(section), QStringList{QStringLiteral("System default")});
}

TEST_F(CameraSettingsTest, SizeLabelAndDrawingFollowTheEffectiveSizeWithoutWritingItBack)
{
    model->setCameraEnabled(true);
    CameraSettings section(*model);
    const auto* text = section.findChild<QLabel*>(QStringLiteral("cameraSizeText"));
    const auto* placement = section.findChild<CameraPlacementPreview*>();
    // The shown size is held between 15% and 45%: 0.1 shows as 15% and 0.9 as 45%, while NaN,
    // which no comparison can clamp, falls back to 26%. Two rows pin the conversion to whole
    // percent: 0.29 × 100 comes out just under 29 in double arithmetic, so a plain cut would show
    // 28%, and 0.155 has to show 15%, not 16%.
    for (const auto& [size, shown] : std::vector<std::pair<double, QString>>{
             {0.26, "26%"}, {0.1, "15%"}, {0.45, "45%"}, {0.9, "45%"}, {0.29, "29%"}, {0.155, "15%"}, {NAN, "26%"}}) {
        CameraOverlayOptions options = model->cameraOptions();
        options.size = size;
        model->setCameraOptions(options);
        EXPECT_EQ(text->text(), shown) << size;
        // Shown clamped, stored as it was.
        EXPECT_TRUE(model->cameraOptions().size == size || (std::isnan(size) && std::isnan(model->cameraOptions().size)));
    }
    CameraOverlayOptions options = model->cameraOptions();
    options.size = 0.3;
    options.position = CameraPosition::topLeft;
    model->setCameraOptions(options);
    EXPECT_EQ(placement->accessibleName(), QStringLiteral("Camera appears at top left, 30 percent of the shorter video edge"));

    // The slider writes what the user moves it to.
    auto* slider = section.findChild<QSlider*>(QStringLiteral("cameraSize"));
    // The slider counts whole percent, so 40 is stored as 0.40. The corner set just before must
    // survive, which means the write changes the size inside the current options and does not
    // replace them with defaults.
    slider->setValue(40);
    EXPECT_DOUBLE_EQ(model->cameraOptions().size, 0.40);
    EXPECT_EQ(model->cameraOptions().position, CameraPosition::topLeft);
}

TEST_F(CameraSettingsTest, EverythingIsDisabledWhileARecordingIsPreparedOrUnderWay)
{
    model->setCameraEnabled(true);
    CameraSettings section(*model);
    auto* preview = section.findChild<QPushButton*>(QStringLiteral("cameraPreviewButton"));
    auto* toggle = section.findChild<Switch*>(QStringLiteral("cameraEnabled"));
    EXPECT_TRUE(preview->isEnabled());
    // The first round has preparing on and recording off, the second the reverse, so either flag
    // alone has to disable the controls. The second round also clears preparing, which is why
    // switching recording off afterwards is enough to enable them again.
    for (const bool preparing : {true, false}) {
        model->setPreparingRecording(preparing);
        model->setRecording(!preparing);
        EXPECT_FALSE(preview->isEnabled());
        EXPECT_FALSE(toggle->isEnabled());
        EXPECT_FALSE(section.findChild<QSlider*>()->isEnabled());
    }
    model->setRecording(false);
    EXPECT_TRUE(preview->isEnabled());
}

TEST(CameraPlacementPreview, PutsTheTileInItsCornerOfAScreenAtMost216Wide)
{
    CameraPlacementPreview drawing;
    drawing.resize(400, 120);
    // The box takes the full height and at most 216 of the width, centred: (400 − 216) / 2 = 92 on
    // the left. At 150 wide, further down, the limit is not reached and the box starts at 0.
    EXPECT_EQ(drawing.screenBox(), QRectF(92, 0, 216, 120));
    struct Case {
        CameraPosition position;
        bool right, top;
    };
    for (const Case& c : {Case{CameraPosition::topRight, true, true}, Case{CameraPosition::bottomLeft, false, false},
                          Case{CameraPosition::topLeft, false, true}}) {
        drawing.setOptions({c.position, CameraShape::circle, 0.26, true});
        const QRectF box = drawing.screenBox();
        const QRectF tile = drawing.tileRect();
        EXPECT_EQ(tile.center().x() > box.center().x(), c.right);
        EXPECT_EQ(tile.center().y() < box.center().y(), c.top);
        // The tile is measured against the shorter edge of the box, its height of 120, not its
        // width of 216: 31.2 is rounded to 31.
        EXPECT_DOUBLE_EQ(tile.width(), 31); // round(120 × 0.26)
    }
    drawing.resize(150, 120);
    EXPECT_EQ(drawing.screenBox(), QRectF(0, 0, 150, 120));
    EXPECT_TRUE(drawing.screenBox().contains(drawing.tileRect()));
}

TEST_F(CameraSettingsTest, APreviewHoldsTheCameraUntilItStopsAndReportsWhyItCannotStart)
{
    cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
    {
        CameraPreviewModel preview(*model, cameras);
        EXPECT_EQ(preview.message(), QStringLiteral("Starting camera…"));
        awaitTask(preview.start(QStringLiteral("cam")));
        EXPECT_TRUE(preview.running());
        EXPECT_EQ(preview.message(), CameraPreviewModel::liveMessage());
        // The claim is the preview's id held in the model. A recording asks the model for it, so a
        // preview that did not clear it would keep recordings refused after it had closed.
        EXPECT_EQ(model->cameraPreviewID(), preview.id());
        EXPECT_EQ(CameraPreviewModel::recordingRefusal(*model), QStringLiteral("Close the camera preview before starting a recording."));

        // A second preview is refused and cannot release the first one's claim.
        CameraPreviewModel other(*model, cameras);
        awaitTask(other.start(QStringLiteral("cam")));
        EXPECT_EQ(other.message(), QStringLiteral("Close the other camera preview first."));
        // Closing the refused preview has to compare ids before it clears the claim: the one in
        // the model belongs to the first preview, which is still live.
        awaitTask(other.close());
        EXPECT_EQ(model->cameraPreviewID(), preview.id());

        // Unplugged while live: the reason, the picture gone, the claim released.
        cameras->capture()->fail(std::make_exception_ptr(CameraError(CameraError::Kind::disconnected)));
        ASSERT_TRUE(eventually([&] { return !model->cameraPreviewID(); }));
        EXPECT_FALSE(preview.running());
        EXPECT_EQ(preview.message(), CameraError::sentence(CameraError::Kind::disconnected));
        EXPECT_FALSE(CameraPreviewModel::recordingRefusal(*model));
    }
    struct Case {
        const char* name;
        std::exception_ptr openError;
        QString deviceID;
        QString message;
    };
    for (const Case& c : {
             Case{"no camera", nullptr, QStringLiteral("gone"), CameraError::sentence(CameraError::Kind::notConnected)},
             Case{"no access", std::make_exception_ptr(CameraError(CameraError::Kind::accessDenied)), QString(),
                  CameraError::sentence(CameraError::Kind::accessDenied)},
         }) {
        // The two cases fail at different points. The first has no open error, but the id `gone`
        // is not in the fake's list. The second asks for the default camera with an empty id, and
        // opening it fails with the prepared error.
        cameras->openError = c.openError;
        CameraPreviewModel preview(*model, cameras);
        awaitTask(preview.start(c.deviceID));
        EXPECT_EQ(preview.message(), c.message) << c.name;
        EXPECT_FALSE(preview.running());
        EXPECT_FALSE(model->cameraPreviewID()) << c.name;
    }
}

TEST_F(CameraSettingsTest, ClosingTheSheetWhileTheCameraStartsLeavesItStoppedAndReleased)
{
    cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
    model->setCameraEnabled(true);
    model->setCameraDeviceID(QStringLiteral("cam"));
    CameraSettings section(*model);
    section.show();
    section.findChild<QPushButton*>(QStringLiteral("cameraPreviewButton"))->click();
    // A QPointer turns null when its widget is deleted, so waiting for it to be null waits for the
    // sheet's real end, not just for it to be hidden.
    QPointer<CameraPreviewView> sheet = section.preview();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("cameraPreviewDone")));
    // Escape closes it like Done, before the start has come back.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !sheet; }));
    EXPECT_FALSE(model->cameraPreviewID());
    // Two outcomes are accepted, depending on how far the start had come: no capture was opened,
    // or one was opened and is not started.
    EXPECT_FALSE(cameras->capture() && cameras->capture()->started());

    // Opened again: a new sheet that goes live.
    section.findChild<QPushButton*>(QStringLiteral("cameraPreviewButton"))->click();
    sheet = section.preview();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(eventually([&] { return sheet->model().running(); }));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("cameraPreviewStatus"))->text(), CameraPreviewModel::liveMessage());
    // The picture fills the area; mirrored by the setting (on by default), so the left half shows the right.
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The right half turns green and the left stays red, so mirroring can be told from the
    // colours: in the sheet green has to appear at a quarter of the width and red at three
    // quarters.
    for (int y = 0; y < 36; ++y) {
        for (int x = 32; x < 64; ++x) picture.setPixelColor(x, y, Qt::green);
    }
    cameras->capture()->deliver(picture, media::Time(1, 30));
    auto* surface = sheet->findChild<QWidget*>(QStringLiteral("cameraPreviewSurface"));
    const auto shown = [&](int x) { return surface->grab().toImage().pixelColor(x, surface->height() / 2); };
    ASSERT_TRUE(eventually([&] { return shown(surface->width() / 4) == QColor(Qt::green); }));
    EXPECT_EQ(shown(surface->width() * 3 / 4), QColor(Qt::red));
    sheet->findChild<QPushButton*>(QStringLiteral("cameraPreviewDone"))->click();
    ASSERT_TRUE(eventually([&] { return !sheet; }));
    EXPECT_FALSE(model->cameraPreviewID());
}
