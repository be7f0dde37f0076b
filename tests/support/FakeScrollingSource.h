#pragma once

#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingFrameSource.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

namespace vesk::test {

// A document seen through a viewport that scrolls along the axis: each frame is the part of the document
// under the viewport, and every automatic step moves it `step` pixels on, up to the document's end.
class FakeScrollingSource : public QObject, public ScrollingFrameSource {
    Q_OBJECT
public:
    FakeScrollingSource(QImage document, QSize viewport, ScrollAxis axis);

    QCoro::Task<> prepare() override;
    QCoro::Task<QImage> nextFrame() override;
    void advance() override;
    void cleanup() override;
    std::optional<QRectF> region() const override;
    bool canAdvance() const override { return hasTarget; }
    bool regionChosen() const override { return chosen; }

    // Scrolls by hand, clamped to the document.
    void scrollBy(int pixels);
    // Lets a held preparation or frame go on.
    void release();
    // A held preparation ends as a cancelled selection.
    void cancelSelection();

    int step = 150;
    bool hasTarget = true;
    bool holdPrepare = false;
    // Whether the user let go of the region: a held preparation goes on to set the capture up.
    bool chosen = false;
    bool holdFrames = false;
    // Handed out before any view of the document, first to last.
    QList<QImage> queuedFrames;
    // Each frame request first fails with the next of these sentences.
    QStringList frameFailures;
    // When set, every step fails with this sentence.
    QString stepFailure;

    int offset = 0;
    int frames = 0;
    int steps = 0;
    int cleanups = 0;
    bool waiting = false;
    int holds = 0; // preparations and frames held so far

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> hold();

    const QImage document_;
    const QSize viewport_;
    const ScrollAxis axis_;
    bool prepared_ = false;
    bool selectionCancelled_ = false;
};

} // namespace vesk::test
