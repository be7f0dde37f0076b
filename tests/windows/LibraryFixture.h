/*
 * Gives a test its own temporary folder with a settings file and a library folder, and builds an
 * AppModel and a ShortcutManager over them. SetUp puts the fake desktop in place before the model
 * is made, and derived fixtures run SetUp before their own steps and TearDown after them. Tests
 * hand the records from screenshot() to the model themselves, then call settle() so that queued
 * events run before they look at the result.
 */
#pragma once

#include "app/ShortcutManager.h"
#include "library/AppModel.h"
#include "library/UuidText.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/FakeDesktop.h"
#include "support/FakeHotKeyRegistrar.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// A model over a temporary library whose records the test writes itself, with the desktop faked.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setDesktop(desktop);
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
        model->recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
        model->onEdit = [this](const CaptureItem& item) { edited.append(item); };
        shortcuts = std::make_unique<ShortcutManager>(*defaults, hotKeys);
    }

    void TearDown() override
    {
        // Released in the reverse order of SetUp. Both were built on *defaults, which lives on
        // until the fixture's own members are destroyed.
        shortcuts.reset();
        model.reset();
        Platform::setDesktop(nullptr);
    }

    QString inLibrary(const QString& name) const { return QDir(model->library()).filePath(name); }

    // A record of a screenshot whose file holds a picture of one colour; no file when the colour is invalid.
    CaptureItem screenshot(const QString& title, QColor colour = Qt::red, QSize size = {80, 50})
    {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.filename = item.idText() + QStringLiteral(".png");
        item.created = 700000000;
        item.width = size.width();
        item.height = size.height();
        if (colour.isValid()) writePicture(item, colour, size);
        return item;
    }

    void writePicture(const CaptureItem& item, QColor colour, QSize size = {80, 50})
    {
        // QImage::save does not create missing folders, so the library folder has to exist first.
        QDir().mkpath(model->library());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(inLibrary(item.filename), "png"));
    }

    static void settle()
    {
        // Handling an event can post another, hence five rounds. A round returns early once
        // nothing is pending.
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir root;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    FakeHotKeyRegistrar hotKeys;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ShortcutManager> shortcuts;
    QList<CaptureItem> edited;
};

} // namespace vesk::test
