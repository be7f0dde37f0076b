#pragma once

#include "library/CaptureItem.h"

#include <QToolButton>

namespace vesk {

// The compact "Upload & copy link" control of one library record. Until uploads from the library land it
// only takes its place on the card, disabled.
class CloudShareButton : public QToolButton {
    Q_OBJECT
public:
    explicit CloudShareButton(const CaptureItem& item, QWidget* parent = nullptr);

    void setItem(const CaptureItem& item) { item_ = item; }
    const CaptureItem& item() const { return item_; }

private:
    CaptureItem item_;
};

} // namespace vesk
