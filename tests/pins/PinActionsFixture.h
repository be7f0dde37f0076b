#pragma once

#include "library/Files.h"
#include "library/VeskError.h"
#include "pins/PinController.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {

// A controller without windows on one 1440 x 875 display, with its pins folder in a temporary folder, saves
// without delay and a count of the layout writes.
class PinActionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.saveDelay = std::chrono::milliseconds(0);
        controller.pointer = [] { return QPointF(100, 100); };
        controller.store().writeIndex = [this](const QByteArray& bytes, const QString& path) {
            if (failWrites) throw VeskError(QStringLiteral("The disk is full."));
            ++writes;
            Files::writeAtomically(path, bytes);
        };
    }

    // Lets the pending save run.
    static void settle()
    {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }

    // A new pin of an image of that size; the pin's frame is then set to `frame` when given and written.
    QUuid pin(QSize image = {400, 200}, std::optional<QRectF> frame = std::nullopt)
    {
        QImage picture(image, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const std::optional<QUuid> id = controller.pin(picture, QStringLiteral("Pinned ") + QString::number(++pins));
        EXPECT_TRUE(id);
        if (frame) {
            for (PinnedCapture& p : controller.state.session.pins) {
                if (p.id == *id) p.frame = *frame;
            }
            controller.flush();
            controller.scheduleSave();
            controller.flush();
        }
        writes = 0;
        return *id;
    }

    PinnedCapture record(const QUuid& id) const { return *controller.record(id); }

    QTemporaryDir root;
    QList<PinPlacement::Display> displays = {{QStringLiteral("1"), {0, 0, 1440, 875}, 1}};
    int writes = 0;
    int pins = 0;
    bool failWrites = false;
    PinController controller{root.filePath(QStringLiteral("Pins")), false, [this] { return displays; }};
};

} // namespace vesk::test
