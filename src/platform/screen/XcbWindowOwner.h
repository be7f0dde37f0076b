#pragma once

#include "platform/screen/XcbConnection.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace vesk {

// The process a window belongs to, the same way wherever a window's owner is asked for.
class XcbWindowOwner {
public:
    // The window's _NET_WM_PID; for a local client that does not set it (Tk, for one), the process the
    // X-Resource extension names; none when neither says.
    static std::optional<qint64> pid(XcbConnection& x, quint32 window);
    // The same with the window's _NET_WM_PID already read (asked for as `askNetWmPid` does).
    static std::optional<qint64> pid(XcbConnection& x, quint32 window, const QByteArray& netWmPid);
    static XcbPropertyRequest askNetWmPid(XcbConnection& x, quint32 window);
};

} // namespace vesk
