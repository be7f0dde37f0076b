/*
 * Logs each alert, then answers it from a script unless it was dismissed.
 */
#include "support/FakeAlerts.h"

#include "platform/AlertDismissal.h"

namespace vesk::test {

int FakeAlerts::run(const Alert& alert)
{
    shown.append(alert);
    const auto dismissed = [&] { return alert.dismissal && alert.dismissal->isDismissed(); };
    if (dismissed()) return 0;
    if (whileShown) whileShown(alert);
    // Asked again because whileShown may have dismissed it.
    if (dismissed()) return 0;
    return answers.isEmpty() ? 0 : answers.takeFirst();
}

} // namespace vesk::test
