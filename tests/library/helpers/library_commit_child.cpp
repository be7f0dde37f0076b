// A process the crash tests stop in the middle of a save.
//   library_commit_child commit <library> <work> <step>  commits the next generation and dies at that checkpoint
//   library_commit_child load <library> <step>           loads (recovering) and dies at that checkpoint
//   library_commit_child loop <library> <work>           loads, prints "ready", then commits generation
//                                                        after generation until killed
// Dying is _exit(3), with no clean-up of any kind; a negative step never dies.
#include "CommitScenario.h"

#include "library/VeskError.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

void dieAt(LibraryStore& store, int step)
{
    store.checkpoint = [step, count = 0](const LibraryStore::Step&) mutable {
        if (count++ == step) ::_exit(3);
    };
}

int run(const QStringList& args)
{
    const QString mode = args.value(1);
    LibraryStore store(args.value(2));
    if (mode == QStringLiteral("load") && args.size() == 4) {
        dieAt(store, args[3].toInt());
        store.load();
        return 0;
    }
    if (mode == QStringLiteral("commit") && args.size() == 5) {
        const int g = test::generationOf(store.load());
        dieAt(store, args[4].toInt());
        test::commitNext(store, g, args[3]);
        return 0;
    }
    if (mode == QStringLiteral("loop") && args.size() == 4) {
        int g = test::generationOf(store.load());
        std::printf("ready\n");
        std::fflush(stdout);
        for (;; ++g) test::commitNext(store, g, args[3]);
    }
    std::fprintf(stderr, "usage: library_commit_child commit|load|loop ...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
