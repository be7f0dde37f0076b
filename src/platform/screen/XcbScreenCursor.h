#pragma once

#include "platform/screen/ScreenCursor.h"

#include <memory>

namespace vesk {

class XcbConnection;

// The pointer through XFixes GetCursorImage.
class XcbScreenCursor : public ScreenCursor {
public:
    explicit XcbScreenCursor(std::shared_ptr<XcbConnection> connection = {});
    std::optional<CursorImage> current() override;

private:
    std::shared_ptr<XcbConnection> connection_;
};

} // namespace vesk
