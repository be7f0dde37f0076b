#pragma once

#include "capture/scrolling/ScrollAxis.h"

#include <QObject>

namespace vesk {

// The scrolling capture. For now it announces what it is asked to do; capturing and joining frames come
// with the scrolling capture itself.
class ScrollingCapture : public QObject {
    Q_OBJECT
public:
    static ScrollingCapture& shared();

    // Whether a capture started; none can start yet.
    bool start(ScrollAxis axis, bool automatic);
    // Ends the running capture, saving the joined image when `save` is true.
    void finish(bool save);

Q_SIGNALS:
    void startRequested(vesk::ScrollAxis axis, bool automatic);
    void finishRequested(bool save);
};

} // namespace vesk
