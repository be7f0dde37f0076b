#pragma once

#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "support/FakeScrollingSource.h"

#include <QList>

#include <functional>
#include <memory>

namespace vesk::test {

// Gives every capture of a scrolling controller a fake page (400 × 3000 seen through 400 × 600, or turned
// on its side for a horizontal capture) whose selection waits until released, and puts the controller's
// own sources back when it goes away.
class FakeScrollingSources {
public:
    explicit FakeScrollingSources(ScrollingCapture& capture);
    ~FakeScrollingSources();
    FakeScrollingSources(const FakeScrollingSources&) = delete;
    FakeScrollingSources& operator=(const FakeScrollingSources&) = delete;

    // Cancels the running capture, if any, and waits until it has ended; false when it does not end.
    bool end();

    // The source of the latest capture, and the axis of every capture made, in order.
    std::shared_ptr<FakeScrollingSource> source;
    QList<ScrollAxis> axes;

private:
    ScrollingCapture& capture_;
    ScrollingCapture::SourceFactory screenSources_;
    std::function<void()> closeSelector_;
};

} // namespace vesk::test
