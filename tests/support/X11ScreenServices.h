#pragma once

#include "platform/screen/XcbConnection.h"

#include <QString>

#include <memory>

namespace vesk::test {

// The real X11 screen services of one X server (displays, windows, stills, cursor) in the Platform registry
// for as long as this lives.
class X11ScreenServices {
public:
    explicit X11ScreenServices(const QString& display);
    ~X11ScreenServices();
    X11ScreenServices(const X11ScreenServices&) = delete;
    X11ScreenServices& operator=(const X11ScreenServices&) = delete;

    const std::shared_ptr<XcbConnection> connection;
};

} // namespace vesk::test
