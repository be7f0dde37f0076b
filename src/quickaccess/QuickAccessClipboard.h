#pragma once

#include "library/CaptureItem.h"

#include <QString>

namespace vesk {

class Clipboard;

// Puts a capture on the clipboard: a screenshot as its full-size picture, a recording as its file.
class QuickAccessClipboard {
public:
    // `source` is the capture's file. Throws VeskError with the sentence to show when the file cannot be
    // read or the clipboard refuses it.
    static void copy(const CaptureItem& item, const QString& source, Clipboard& clipboard);
};

} // namespace vesk
