#pragma once

#include <QtGlobal>

namespace vesk {

// Qt ends the process with exit() once the X server has gone, and exit() destroys the static objects of Qt
// and of Vesk while threads still run on them: a recording's drawing thread, its encoders and writer, the
// sound. While one of these lives, the application ends there instead, destroying nothing, once the movies
// being recorded are complete on the disk for the next start to recover. One at a time, made after the
// application.
class X11ConnectionLoss {
public:
    X11ConnectionLoss();
    ~X11ConnectionLoss();
    X11ConnectionLoss(const X11ConnectionLoss&) = delete;
    X11ConnectionLoss& operator=(const X11ConnectionLoss&) = delete;

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace vesk
