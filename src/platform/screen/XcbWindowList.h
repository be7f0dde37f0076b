#pragma once

#include "platform/screen/WindowList.h"

#include <memory>

namespace vesk {

class XcbConnection;

// Clients from the window manager's _NET_CLIENT_LIST_STACKING with the override-redirect windows above
// them; the root window's children when no window manager runs.
class XcbWindowList : public WindowList {
public:
    explicit XcbWindowList(std::shared_ptr<XcbConnection> connection = {});

    QList<ScreenWindow> windows() override;

private:
    std::shared_ptr<XcbConnection> connection_;
};

} // namespace vesk
