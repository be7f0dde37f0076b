#include "capture/scrolling/ScrollingCaptureButton.h"

#include "capture/scrolling/ScrollingCapture.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Symbols.h"

namespace vesk {

ScrollingCaptureButton::ScrollingCaptureButton(QWidget* parent)
    : QPushButton(tr("Scrolling capture"), parent)
{
    setObjectName(QStringLiteral("scrollingCapture"));
    Symbols::apply(this, QStringLiteral("arrow.up.and.down.righttriangle.up.righttriangle.down"));
    SidebarButtonStyle::apply(this);
    connect(this, &QPushButton::clicked, this, [] { ScrollingCapture::shared().start(ScrollAxis::vertical, false); });
}

} // namespace vesk
