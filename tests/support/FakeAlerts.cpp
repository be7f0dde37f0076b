#include "support/FakeAlerts.h"

namespace vesk::test {

int FakeAlerts::run(const Alert& alert)
{
    shown.append(alert);
    return answers.isEmpty() ? 0 : answers.takeFirst();
}

} // namespace vesk::test
