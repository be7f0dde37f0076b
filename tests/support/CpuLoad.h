#pragma once

#include <QProcess>
#include <QString>

namespace vesk::test {

// A CPU load for as long as it lives: stress-ng's busy workers on the given cores (taskset's list), so that a
// program pinned to the same cores gets only a share of them, as on a busy machine.
class CpuLoad {
public:
    CpuLoad(const QString& cores, int workers);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// The first `count` of the cores this test may run on, as taskset lists them: a program pinned there stays
// within the cores the test was given, beside whatever else runs on the others.
QString ownCores(int count);

} // namespace vesk::test
