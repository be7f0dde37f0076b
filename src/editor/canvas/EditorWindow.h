#pragma once

#include "app/VeskWindow.h"
#include "library/CaptureItem.h"

#include <QImage>

namespace vesk {

// The image editor window of one capture, titled with the capture's title. For now it shows the capture's
// image; the canvas, its tools and saving come with the editor.
class EditorWindow : public VeskWindow {
    Q_OBJECT
public:
    EditorWindow(CaptureItem item, QImage image, bool show);

    const CaptureItem& item() const { return item_; }
    // "Vesk · <width> × <height>", shown under the canvas.
    QString subtitle() const;

private:
    CaptureItem item_;
    QImage image_;
};

} // namespace vesk
