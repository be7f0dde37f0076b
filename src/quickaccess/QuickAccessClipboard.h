#pragma once

#include "library/CaptureItem.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// Puts a capture on the clipboard: a screenshot as its full-size picture, a recording as its file.
class QuickAccessClipboard {
public:
    // `source` is the capture's file. Gives the sentence the panel shows for the copy, or nothing when a later
    // change of the clipboard took over before the picture was ready.
    static QCoro::Task<std::optional<QString>> copy(CaptureItem item, QString source);
};

} // namespace vesk
