#pragma once

#include "platform/screen/ScreenCursor.h"

#include <memory>
#include <mutex>
#include <optional>

#include <xcb/xfixes.h>

namespace vesk {

class XcbConnection;

// The pointer through XFixes GetCursorImage.
class XcbScreenCursor : public ScreenCursor {
public:
    explicit XcbScreenCursor(std::shared_ptr<XcbConnection> connection = {});
    std::optional<CursorImage> current() override;

    // The same in two halves, so that the question travels with another (a grab) instead of after it: ask
    // sends it, answer waits for the reply; a question not answered is forgotten, or its reply stays queued
    // on the connection. None is asked without XFixes.
    std::optional<xcb_xfixes_get_cursor_image_cookie_t> ask();
    std::optional<CursorImage> answer(xcb_xfixes_get_cursor_image_cookie_t question);
    void forget(xcb_xfixes_get_cursor_image_cookie_t question);

private:
    std::shared_ptr<XcbConnection> connection_;
    std::once_flag connected_;
};

} // namespace vesk
