#include "sharing/BugReportView.h"

namespace vesk {

BugReportView::BugReportView(BugReportModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
}

} // namespace vesk
