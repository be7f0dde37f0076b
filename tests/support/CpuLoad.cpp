/*
 * Keeps chosen cores busy with a stress-ng child process from construction to destruction, and
 * picks cores for such a load from those the test may use.
 */
#include "support/CpuLoad.h"

#include "support/ChildProcess.h"

#include <QStringList>

#include <sched.h>

namespace vesk::test {

CpuLoad::CpuLoad(const QString& cores, int workers)
{
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Terminated, stress-ng stops its workers itself.
    startWithTest(process_, QStringLiteral("taskset"),
                  {QStringLiteral("-c"), cores, QStringLiteral("stress-ng"), QStringLiteral("--cpu"), QString::number(workers),
                   QStringLiteral("--quiet")},
                  SIGTERM);
    // Waits for the start, so that running() is meaningful straight after construction.
    process_.waitForStarted(60000);
}

CpuLoad::~CpuLoad()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString ownCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // An empty string means the affinity could not be read. With cores 2, 3 and 6 allowed, a count
    // of 2 gives "2,3".
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    QStringList cores;
    for (int core = 0; core < CPU_SETSIZE && cores.size() < count; ++core) {
        if (CPU_ISSET(core, &allowed)) cores.append(QString::number(core));
    }
    return cores.join(QLatin1Char(','));
}

} // namespace vesk::test
