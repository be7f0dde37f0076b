#include "styles/CaptureStylesSection.h"

namespace vesk {

CaptureStylesSection::CaptureStylesSection(EditorDocument&, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace vesk
