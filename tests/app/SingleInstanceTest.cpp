// Later launches hand their request to the running Vesk.
#include "app/SingleInstance.h"
#include "library/LibraryLock.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace vesk;

namespace {

using Handoff = SingleInstance::Handoff;

// A later launch runs in its own process; here its blocking hand-off runs on a worker thread while this
// thread's event loop lets the running instance answer.
Handoff handOff(const QString& socket, const QByteArray& request)
{
    // Calling forward() on this thread would block the event loop that the running instance needs
    // to answer. The socket path and the request are copied into the worker, which builds a
    // SingleInstance of its own.
    auto future = QtConcurrent::run([socket, request] { return SingleInstance(socket).forward(request); });
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

QByteArray localPathOf(const QUrl& url)
{
    // Works on the encoded path so that each byte survives. The encoded form is plain ASCII, so
    // Latin-1 loses nothing, and the decoding gives raw bytes; going through QString would replace
    // bytes that are not UTF-8.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

} // namespace

TEST(SingleInstance, RequestsNameFilesOrReopen)
{
    EXPECT_EQ(SingleInstance::requestFor({}, "/home/u").request, QByteArray("reopen"));
    // This option is no file to open, so the launch still only asks the running Vesk to come
    // forward.
    EXPECT_EQ(SingleInstance::requestFor({"--smoke-fixture"}, "/home/u").request, QByteArray("reopen"));
    // Relative names are joined to the given folder: "shot one.png" becomes "/home/u/shot
    // one.png". The names need not exist, as ordinary names are passed on without refusal.
    const auto launch = SingleInstance::requestFor(
        {"shot one.png", "/tmp/a.png", "file:///tmp/b.png", "caf\xc3\xa9.png", "bad\xff\xfe.png"}, "/home/u");
    EXPECT_TRUE(launch.refusals.isEmpty());
    const auto urls = SingleInstance::urlsIn(launch.request);
    // Must stop the test if it fails, because the list is indexed below.
    ASSERT_EQ(urls.size(), 5);
    EXPECT_EQ(urls.mid(0, 4), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/shot one.png")),
                                           QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                                           QUrl::fromLocalFile(QStringLiteral("/tmp/b.png")),
                                           QUrl::fromLocalFile(QStringLiteral("/home/u/café.png"))}));
    // A name that is not UTF-8 keeps its bytes, not replacement characters.
    EXPECT_TRUE(urls[4].isLocalFile());
    EXPECT_EQ(localPathOf(urls[4]), QByteArray("/home/u/bad\xff\xfe.png"));
    EXPECT_TRUE(SingleInstance::urlsIn("reopen").isEmpty());
}

TEST(SingleInstance, NamesThatLookLikeOptionsOrUrlsAreFilesWhenTheyExistAndRefusedOutLoudOtherwise)
{
    QTemporaryDir folder;
    const QByteArray root = QFile::encodeName(folder.path());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a:")));
    for (const char* name : {"--dash.png", "-d.png", "a:/b.png"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QList<QByteArray> arguments;
        QList<QByteArray> paths; // what is opened, under the folder
        int refusals;
        bool testCanvas = false;
    } cases[] = {
        {{"--dash.png"}, {"/--dash.png"}, 0},
        {{"-d.png", "a://b.png"}, {"/-d.png", "/a://b.png"}, 0},
        {{"--", "--dash.png", "--", "--missing.png"}, {"/--dash.png", "/--", "/--missing.png"}, 0},
        {{"--missing.png", "-x", "--dash.png"}, {"/--dash.png"}, 2},
        {{"https://example.invalid/b.png", "mailto:someone", "file://elsewhere/c.png", "--smoke-fixture"}, {}, 3, true},
        {{"missing.png", "sub/x://y.png"}, {"/missing.png", "/sub/x://y.png"}, 0},
        // After "--" the option's name is a file name like any other.
        {{"--", "--smoke-fixture"}, {"/--smoke-fixture"}, 0},
    };
    for (const auto& example : cases) {
        const auto launch = SingleInstance::requestFor(example.arguments, root);
        EXPECT_EQ(launch.refusals.size(), example.refusals) << example.arguments.join(' ').constData();
        EXPECT_EQ(launch.testCanvas, example.testCanvas) << example.arguments.join(' ').constData();
        QList<QByteArray> opened;
        // Cutting off the folder leaves paths such as "/--dash.png", which can be written in the
        // table although the folder differs from run to run.
        for (const QUrl& url : SingleInstance::urlsIn(launch.request)) opened.append(localPathOf(url).mid(root.size()));
        EXPECT_EQ(opened, example.paths) << example.arguments.join(' ').constData();
        if (example.paths.isEmpty()) {
            // With nothing left to open, the request falls back to reopening, even if arguments
            // were refused.
            EXPECT_EQ(launch.request, QByteArray("reopen"));
        }
    }
    const auto refused = SingleInstance::requestFor({"--missing.png", "https://example.invalid/b.png"}, root).refusals;
    // Refusals come in the order of the arguments, each quoting its argument, with different
    // wording for an unknown option and for a URL.
    EXPECT_EQ(refused, (QStringList{QStringLiteral("Vesk has no option \"--missing.png\" and there is no file of that name."),
                                    QStringLiteral("Vesk opens only files on this computer, so it did not open "
                                                   "\"https://example.invalid/b.png\".")}));
}

TEST(SingleInstance, TheRunningInstanceTakesReopenAndFilesWholeOrRefusesThem)
{
    QTemporaryDir folder;
    const auto socket = folder.filePath(QStringLiteral("vesk.socket"));
    SingleInstance running(socket);
    // With no socket to connect to, the launch learns that it may start itself. This is a
    // different answer from a refusal.
    EXPECT_EQ(handOff(socket, "reopen"), Handoff::noInstance) << "nobody listens yet";
    ASSERT_TRUE(running.listen());

    // The spies watch the running instance, as the request must come out there and not in the
    // launch that sent it.
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    QSignalSpy opened(&running, &SingleInstance::openRequested);
    EXPECT_EQ(handOff(socket, "reopen"), Handoff::delivered);
    EXPECT_EQ(reopened.count(), 1);

    // 600 ordinary paths are far beyond what fits in one small message.
    QList<QByteArray> files;
    for (int index = 0; index < 600; ++index) {
        files.append("/home/someone/Pictures/Screenshots/Summer trip to the mountains/Screenshot 2026-08-14 at 10.42.17 (" + QByteArray::number(index) + ").png");
    }
    ASSERT_GT(SingleInstance::requestFor(files, "/").request.size(), 64 * 1024);
    EXPECT_EQ(handOff(socket, SingleInstance::requestFor(files, "/").request), Handoff::delivered);
    ASSERT_EQ(opened.count(), 1);
    const auto urls = opened.at(0).at(0).value<QList<QUrl>>();
    ASSERT_EQ(urls.size(), 600);
    // Looking at the last path shows that the end of the long request arrived too.
    EXPECT_EQ(localPathOf(urls[599]), files[599]);

    // The requests break one rule each: total size, number of files, and the form of the request
    // itself.
    const struct {
        const char* what;
        QByteArray request;
    } refused[] = {
        {"larger than the limit", "open\nfile:///" + QByteArray(SingleInstance::maximumRequest, 'a')},
        {"too many files", "open" + QByteArray("\nfile:///a.png").repeated(SingleInstance::maximumFiles + 1)},
        {"not a request", "delete everything"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handOff(socket, c.request), Handoff::refused);
    }
    // The counts stay where the accepted requests left them, so a refused request opens nothing,
    // not even the files within the limit.
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(reopened.count(), 1);
}

// A Vesk killed while a thread finishes a disk write: its socket still takes connections without answering,
// and its library lock is held, until the process is gone; then both go at once.
TEST(SingleInstance, ALaunchWaitsForADyingVeskToLetGoAndStarts)
{
    const struct {
        const char* what;
        bool letsGo; // the process ends within the wait
        LibraryLock::State expected;
    } cases[] = {
        {"gone within the wait: this launch starts", true, LibraryLock::State::held},
        {"still going at the end of the wait: in use, said by the caller", false, LibraryLock::State::inUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString socketPath = folder.filePath(QStringLiteral("vesk.socket"));
        const QString library = folder.filePath(QStringLiteral("Library"));
        // This socket listens but nothing ever accepts. The system completes connections into the
        // queue, so a launch connects and then gets no answer, like one meeting a process that is
        // stuck.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listening, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath);
        // The address was zeroed above, so a name shorter than the field stays terminated.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listening, 8), 0);
        auto dying = std::make_unique<LibraryLock>(library);
        ASSERT_EQ(dying->state(), LibraryLock::State::held);

        LibraryLock lock(library);
        // The lock shuts out a second holder even within one process, which is what lets this test
        // play both sides.
        ASSERT_EQ(lock.state(), LibraryLock::State::inUse);
        SingleInstance launch(socketPath);
        launch.patience = std::chrono::milliseconds(100);
        // In the first case the socket closes at 600 ms and the lock goes at about 700 ms, well
        // inside the 10 seconds. In the second the lock stays, so the wait after the end runs out
        // after 300 ms, at about 900 ms.
        launch.patienceAfterEnd = std::chrono::milliseconds(c.letsGo ? 10000 : 300);
        const auto dies = std::chrono::milliseconds(600);
        std::thread ending([&] {
            std::this_thread::sleep_for(dies);
            ::close(listening);
            // The lock goes a moment after the socket, as the process's files are let go one by one.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (c.letsGo) dying.reset();
        });
        const auto started = std::chrono::steady_clock::now();
        // Both cases give the same answer, because no instance took the request. The lock's state
        // afterwards tells the caller whether it may start: handOff() has taken the lock in the
        // first case and not in the second.
        EXPECT_EQ(launch.handOff("reopen", lock), Handoff::noInstance);
        // Measured before the join, so that time spent waiting for the helper thread does not
        // count as the launch's own wait.
        const auto waited = std::chrono::steady_clock::now() - started;
        // The thread uses this iteration's variables by reference, so it must finish before they
        // go. Destroying a thread that was not joined would also end the program.
        ending.join();
        EXPECT_EQ(lock.state(), c.expected);
        // The wait of at least 600 ms is longer than the patience of 100 ms: running out of
        // patience alone must not end the hand-off while the library is still locked.
        EXPECT_GE(waited, dies) << "the launch did not wait for the dying Vesk's answer";
    }
}

TEST(SingleInstance, ASocketThatCannotBeMadeIsSaidWithItsCause)
{
    QTemporaryDir folder;
    const test::SmallDisk readOnly(folder.filePath(QStringLiteral("read-only")), "64k");
    // The last path has a file name of 120 characters. That is fine for a file, but more than a
    // socket address can hold on Linux.
    const struct {
        const char* what;
        QString socket;
        QString cause;
    } cases[] = {
        {"missing folder", folder.filePath(QStringLiteral("missing folder/vesk.socket")), QStringLiteral("its folder does not exist")},
        {"read-only folder", readOnly.path() + QStringLiteral("/vesk.socket"), QStringLiteral("its folder is on a read-only file system")},
        {"long path", folder.filePath(QString(120, QLatin1Char('s'))), QStringLiteral("its path is too long for a socket")},
    };
    // Passes if the disk could not be mounted; if it was mounted, it has to become read-only for
    // its case to mean anything.
    ASSERT_TRUE(!readOnly.mounted() || readOnly.makeReadOnly());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the read-only case depends on the mount, so the other two run even where mounting
        // is not possible.
        if (!readOnly.mounted() && c.socket.startsWith(readOnly.path())) continue;
        SingleInstance running(c.socket);
        EXPECT_FALSE(running.listen());
        // The message carries the full socket path and the cause, and tells the user what will
        // happen at the next launch.
        EXPECT_EQ(running.listenFailure(),
                  QStringLiteral("Vesk could not open its instance socket %1 (%2), so launching Vesk again does not bring this "
                                 "Vesk forward: the new one finds this library in use, says so and stops.").arg(c.socket, c.cause));
    }
}
