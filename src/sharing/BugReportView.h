#pragma once

#include <QWidget>

namespace vesk {

class BugReportModel;

// The bug-report form. Empty until bug reports arrive.
class BugReportView : public QWidget {
    Q_OBJECT
public:
    explicit BugReportView(BugReportModel& model, QWidget* parent = nullptr);

private:
    BugReportModel& model_;
};

} // namespace vesk
