#include "sharing/CloudShareButton.h"

#include "ui/Symbols.h"

namespace vesk {

CloudShareButton::CloudShareButton(const CaptureItem& item, QWidget* parent)
    : QToolButton(parent)
    , item_(item)
{
    setAutoRaise(true);
    Symbols::apply(this, QStringLiteral("icloud.and.arrow.up"), 12);
    setToolTip(tr("Upload & copy link"));
    setAccessibleName(tr("Upload & copy link"));
    setEnabled(false);
}

} // namespace vesk
