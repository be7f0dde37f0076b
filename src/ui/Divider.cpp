/*
 * Makes a divider from a plain QFrame line, coloured through a palette role so that it follows
 * palette changes.
 */
#include "ui/Divider.h"

#include <QFrame>

namespace vesk::Divider {

QFrame* make(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace vesk::Divider
