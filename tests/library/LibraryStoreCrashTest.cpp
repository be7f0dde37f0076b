// A save killed at any moment leaves, after the next load, exactly the library before it or after it.
#include "helpers/LibraryStoreFixture.h"

#include "library/Json.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;
using namespace std::chrono_literals;

namespace {

// A process forked from the test that saves or loads and dies with no clean-up of any kind: _exit(3) at the
// checkpoint it was told to die at, 0 when its work is done, 1 when the work failed. A fork shares the test's
// loaded libraries, so it starts in a moment where a fresh program would first spend longer loading them
// than the whole save takes.
class SavingChild {
public:
    // `work` may call `ready` once to tell the test that saving starts now.
    using Work = std::function<void(const std::function<void()>& ready)>;

    explicit SavingChild(const Work& work)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe[0]);
            const int readyPipe = pipe[1];
            int status = 0;
            try {
                work([readyPipe] {
                    if (::write(readyPipe, "r", 1) != 1) ::_exit(1);
                });
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                status = 1;
            }
            ::_exit(status);
        }
        ::close(pipe[1]);
        if (pid_ < 0) {
            ::close(pipe[0]);
            return;
        }
        // The child holds the only writing end: it closes when the child ends.
        pipe_ = pipe[0];
    }

    ~SavingChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pipe_ >= 0) ::close(pipe_);
    }

    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    bool started() const { return pipe_ >= 0; }

    // Whether the child said it is ready within the time.
    bool waitForReady(std::chrono::milliseconds timeout) { return next(timeout) == Event::ready; }

    // The child's exit status once it has ended within the time (128 + the signal if one ended it).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout)
    {
        for (;;) {
            const Event event = next(timeout);
            if (event == Event::timeout) return std::nullopt;
            if (event == Event::ended) break;
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void kill() const { ::kill(pid_, SIGKILL); }

private:
    enum class Event { ready, ended, timeout };

    Event next(std::chrono::milliseconds timeout)
    {
        if (pipe_ < 0) return Event::ended;
        struct pollfd wait = {pipe_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return Event::timeout;
        char byte;
        return ::read(pipe_, &byte, 1) == 1 ? Event::ready : Event::ended;
    }

    pid_t pid_ = -1;
    int pipe_ = -1;
};

// Makes the store die at its step-th checkpoint (counting from 0); a negative step never dies.
void dieAt(LibraryStore& store, int step)
{
    store.checkpoint = [step, count = 0](const LibraryStore::Step&) mutable {
        if (count++ == step) ::_exit(3);
    };
}

class LibraryStoreCrash : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        writeGeneration(library, 0);
    }

    // Runs the work in a child and answers its exit status.
    static int run(const SavingChild::Work& work)
    {
        SavingChild child(work);
        EXPECT_TRUE(child.started());
        const std::optional<int> status = child.waitForExit(60s);
        EXPECT_TRUE(status) << "the child did not end";
        return status.value_or(-1);
    }

    // A child that commits the next generation and dies at that checkpoint.
    int commitDyingAt(int step) const
    {
        const QString folder = work();
        return run([&](const auto&) {
            LibraryStore saving(library);
            const int g = generationOf(saving.load());
            dieAt(saving, step);
            commitNext(saving, g, folder);
        });
    }

    // A child that loads (recovering) and dies at that checkpoint.
    int loadDyingAt(int step) const
    {
        return run([&](const auto&) {
            LibraryStore loading(library);
            dieAt(loading, step);
            loading.load();
        });
    }

    // Loads the library as the next start would and checks that it is wholly one generation: the index
    // bytes, every capture file, no transaction left open, and a recovery notice exactly when an
    // interrupted save was rolled back. Returns that generation.
    int loadConsistent() const
    {
        std::optional<QByteArray> attempted;
        if (Files::kind(at(QStringLiteral(".pending-save/journal.json"))) == Files::Kind::Regular) {
            const auto journal = Json::parse(read(QStringLiteral(".pending-save/journal.json")), QStringLiteral("journal"));
            attempted = Json::base64At(journal, "after");
        }
        LibraryStore next(library);
        QList<CaptureItem> items;
        const std::string failure = failureOf([&] { items = next.load(); });
        EXPECT_EQ(failure, "(no failure)");
        const int g = generationOf(items);
        const Generation expected = generation(std::max(g, 0));
        std::string files;
        for (auto it = expected.files.cbegin(); it != expected.files.cend(); ++it) {
            files += text(it.key()) + "=" + it.value().toStdString() + "\n";
        }
        files += "library.json=" + CaptureItem::encodeIndex(expected.items).toStdString() + "\n";
        Files::removeRecursively(recovery());
        EXPECT_EQ(snapshot(), files) << "generation " << g;
        EXPECT_EQ(next.recoveryNotice().has_value(), attempted && *attempted != CaptureItem::encodeIndex(items));
        return g;
    }
};

} // namespace

TEST_F(LibraryStoreCrash, DeathAtEveryCheckpointLeavesBeforeOrAfter)
{
    // The save reaches four checkpoints: publish a.png, c1.mp4, b.png, then the index; 4 never dies.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE(step);
        Files::removeRecursively(library);
        writeGeneration(library, 0);
        EXPECT_EQ(commitDyingAt(step), step < 4 ? 3 : 0);
        EXPECT_EQ(loadConsistent(), step < 4 ? 0 : 1);
    }
}

TEST_F(LibraryStoreCrash, RecoveryThatDiesIsRepeatedByTheNextLoad)
{
    for (int step = 0; step < 4; ++step) {
        for (int again = 0; again < 3; ++again) {
            SCOPED_TRACE(testing::Message() << "commit step " << step << ", rollback step " << again);
            Files::removeRecursively(library);
            writeGeneration(library, 0);
            EXPECT_EQ(commitDyingAt(step), 3);
            EXPECT_EQ(loadDyingAt(again), 3);
            EXPECT_EQ(loadConsistent(), 0);
        }
    }
}

TEST_F(LibraryStoreCrash, KilledAtRandomMomentsDuringRepeatedSaves)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(0, 80);
    int reached = 0;
    const QString folder = work();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Loads, says it is ready, then commits generation after generation until killed.
        SavingChild child([&](const std::function<void()>& ready) {
            LibraryStore saving(library);
            int g = generationOf(saving.load());
            ready();
            for (;; ++g) commitNext(saving, g, folder);
        });
        // Killed only once saving runs; deaths during the recovery of a load are the matrix's business.
        ASSERT_TRUE(child.waitForReady(30s));
        ASSERT_FALSE(child.waitForExit(std::chrono::milliseconds(delay(random)))) << "the saving loop stopped by itself";
        child.kill();
        ASSERT_EQ(child.waitForExit(60s), 128 + SIGKILL);
        const int g = loadConsistent();
        EXPECT_GE(g, reached);
        reached = g;
    }
}
