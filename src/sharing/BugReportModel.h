#pragma once

#include <QObject>

namespace vesk {

// The bug-report form's model. Empty until bug reports arrive.
class BugReportModel : public QObject {
    Q_OBJECT
public:
    static BugReportModel& shared();
};

} // namespace vesk
