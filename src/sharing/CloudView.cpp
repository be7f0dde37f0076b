#include "sharing/CloudView.h"

namespace vesk {

CloudView::CloudView(QWidget* parent)
    : QWidget(parent)
{
}

} // namespace vesk
