/*
 * Builds a model, a document and a window over substituted platform services, each taking what was
 * made before it. Tests act through type() and canvas(), then read the outcome from the document,
 * the fakes or the library item. Teardown runs the other way, window first.
 */
#pragma once

#include "EditorFixtures.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorWindow.h"
#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/AwaitTask.h"
#include "support/FakeAlerts.h"
#include "support/FakeClipboard.h"
#include "support/FakeFilePanels.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::testing {

// A library holding one 400 × 300 screenshot, open in a shown editor window that has the keyboard focus on
// its canvas; alerts, file panels and the clipboard are fakes.
class EditorWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes go in before the model exists, because model->add() below already writes to
        // the clipboard.
        Platform::setAlerts(alerts);
        Platform::setFilePanels(panels);
        Platform::setClipboard(clipboard);
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
        // Answers any picture at once with an empty string; set before the first capture is added.
        model->recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
        const CaptureItem item = test::awaitTask(model->add(solidImage(400, 300), QStringLiteral("Screenshot"), false, std::nullopt));
        doc = std::make_shared<EditorDocument>(solidImage(400, 300), item, std::nullopt, nullptr);
        window = std::make_unique<EditorWindow>(doc, model.get(), false);
        window->show();
        window->activateWindow();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        canvas()->setFocus();
        QApplication::processEvents();
        // Adding the capture put it on the clipboard.
        clipboard->writes = 0;
    }

    void TearDown() override
    {
        // The window holds a raw pointer to the model, so it goes while the model and the fakes
        // are still in place.
        window.reset();
        Platform::setAlerts(nullptr);
        Platform::setFilePanels(nullptr);
        Platform::setClipboard(nullptr);
    }

    QWidget* canvas() const { return window->canvasView()->widget(); }
    // A key typed into whatever has the focus, through the shortcut machinery like a real key.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // An item without a revision counts as 0. The list must not be empty.
    int revision() const { return model->items().front().imageRevision.value_or(0); }
    QString picturePath() const { return root.filePath(QStringLiteral("Library/") + doc->item().filename); }

    // Members are destroyed from the bottom up, so the directory is removed last, after all that
    // uses its files.
    QTemporaryDir root;
    std::shared_ptr<test::FakeAlerts> alerts = std::make_shared<test::FakeAlerts>();
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    std::shared_ptr<test::FakeClipboard> clipboard = std::make_shared<test::FakeClipboard>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<EditorDocument> doc;
    std::unique_ptr<EditorWindow> window;
};

} // namespace vesk::testing
