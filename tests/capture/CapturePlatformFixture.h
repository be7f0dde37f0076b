#pragma once

#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeDisplayList.h"
#include "support/FakeRecognizer.h"
#include "support/FakeScreenAccess.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// What a capture controller runs on: the Qt screens as displays, screen access granted, a fake clipboard and
// recogniser, a library model in a temporary folder, and a window of Vesk's own on screen.
class CapturePlatformFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        displays = std::make_shared<FakeDisplayList>();
        displays->setMonitors(FakeDisplayList::fromQtScreens());
        Platform::setDisplayList(displays);
        Platform::setScreenAccess(access);
        Platform::setClipboard(clipboard);
        Platform::setRecognizer(recognizer);
        // The shared window styler keeps the appearance service it was made with: install it once.
        static const auto appearance = std::make_shared<FakeDesktopAppearance>();
        Platform::setDesktopAppearance(appearance);

        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(folder.filePath(QStringLiteral("Library")), *defaults);
        ownWindow.setWindowTitle(QStringLiteral("Vesk"));
        ownWindow.show();
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeDisplayList> displays;
    std::shared_ptr<FakeScreenAccess> access = std::make_shared<FakeScreenAccess>(true);
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    QWidget ownWindow;
};

} // namespace vesk::test
