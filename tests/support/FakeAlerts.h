#pragma once

#include "platform/Alerts.h"

#include <QList>

#include <functional>

namespace vesk::test {

// Records every alert and answers each with the next scripted button index (0 once the script runs out). An
// alert dismissed before it opens or while it is up answers 0 and takes no scripted answer.
class FakeAlerts : public Alerts {
public:
    int run(const Alert& alert) override;

    QList<Alert> shown;
    QList<int> answers;
    // What happens while an alert is up, before it is answered.
    std::function<void(const Alert&)> whileShown;
};

} // namespace vesk::test
