#pragma once

#include "library/AppModel.h"
#include "pins/PinController.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "quickaccess/QuickAccessController.h"
#include "support/FakeAlerts.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktop.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeFilePanels.h"
#include "support/MediaFixture.h"
#include "support/SolidImage.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::testing {

// A library folder with an application model over it, the desktop services as fakes, a pin controller of
// its own without windows, and a quick access controller over them.
class QuickAccessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setAlerts(alerts);
        Platform::setFilePanels(panels);
        Platform::setClipboard(clipboard);
        Platform::setDesktop(desktop);
        // The shared window styler keeps the appearance service it was made with: install it once.
        static const auto appearance = std::make_shared<test::FakeDesktopAppearance>();
        Platform::setDesktopAppearance(appearance);
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
        pins = std::make_unique<PinController>(root.filePath(QStringLiteral("Pins")), false, [] {
            return QList<PinPlacement::Display>{{QStringLiteral("1"), {0, 0, 1440, 875}, 1}};
        });
        pins->pointer = [] { return QPointF(100, 100); };
        controller = std::make_unique<QuickAccessController>(*model, pins.get());
    }

    void TearDown() override
    {
        controller.reset();
        Platform::setAlerts(nullptr);
        Platform::setFilePanels(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setDesktop(nullptr);
    }

    QString library() const { return model->library(); }
    QString fileOf(const CaptureItem& item) const { return QDir(library()).filePath(item.filename); }

    // A screenshot record whose PNG is in the library folder.
    CaptureItem screenshot(const QString& title, QSize size = {300, 200})
    {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.filename = item.idText() + QStringLiteral(".png");
        item.width = size.width();
        item.height = size.height();
        QDir().mkpath(library());
        test::solid(size.width(), size.height(), Qt::darkCyan).save(fileOf(item));
        return item;
    }

    // A recording record whose MP4 of `frames` frames at 30 per second is in the library folder.
    CaptureItem recording(const QString& title, int frames = 45)
    {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.filename = item.idText() + QStringLiteral(".mp4");
        item.width = 160;
        item.height = 96;
        item.isVideo = true;
        QDir().mkpath(library());
        test::MediaFixture fixture;
        fixture.frames = frames;
        fixture.write(fileOf(item));
        return item;
    }

    QTemporaryDir root;
    std::shared_ptr<test::FakeAlerts> alerts = std::make_shared<test::FakeAlerts>();
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    std::shared_ptr<test::FakeClipboard> clipboard = std::make_shared<test::FakeClipboard>();
    std::shared_ptr<test::FakeDesktop> desktop = std::make_shared<test::FakeDesktop>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PinController> pins;
    std::unique_ptr<QuickAccessController> controller;
};

} // namespace vesk::testing
