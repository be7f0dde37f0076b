#pragma once

#include <QtGlobal>

#include <optional>

namespace vesk {

class XcbConnection;

// The process a window belongs to, the same way wherever a window's owner is asked for.
class XcbWindowOwner {
public:
    // The window's _NET_WM_PID; for a local client that does not set it (Tk, for one), the process the
    // X-Resource extension names; none when neither says.
    static std::optional<qint64> pid(XcbConnection& x, quint32 window);
};

} // namespace vesk
