#pragma once

#include "platform/Alerts.h"

#include <QList>

namespace vesk::test {

// Records every alert and answers each with the next scripted button index (0 once the script runs out).
class FakeAlerts : public Alerts {
public:
    int run(const Alert& alert) override;

    QList<Alert> shown;
    QList<int> answers;
};

} // namespace vesk::test
