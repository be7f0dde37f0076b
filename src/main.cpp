#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/FeatureHooks.h"
#include "app/SingleInstance.h"
#include "library/AppModel.h"
#include "library/ImageTools.h"
#include "library/LibraryLock.h"
#include "platform/Alert.h"
#include "platform/ImageInput.h"
#include "platform/MessageBoxAlerts.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/TerminationSignals.h"
#include "platform/X11ConnectionLoss.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QString>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (const auto done = vesk::CommandLine::answer(argc, argv)) return *done;
    vesk::ProcessMemory::configure();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vesk"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const vesk::X11ConnectionLoss connectionLoss;

    // File names are taken as the bytes given: decoded text would lose a name that is not UTF-8.
    QList<QByteArray> rawArguments;
    for (int index = 1; index < argc; ++index) rawArguments.append(QByteArray(argv[index]));
    char* workingDirectory = ::getcwd(nullptr, 0);
    const auto launch = vesk::SingleInstance::requestFor(
        rawArguments, workingDirectory ? QByteArray(workingDirectory) : QFile::encodeName(QDir::currentPath()));
    std::free(workingDirectory);
    for (const QString& refusal : launch.refusals) std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
    vesk::SingleInstance instance(vesk::SingleInstance::defaultSocketPath());
    // A Vesk this launch could not reach (another session, a runtime folder without its socket) may still use
    // the library: two would take each other's running saves for interrupted ones. Taken before listening, so
    // the running Vesk keeps its socket.
    vesk::LibraryLock libraryLock(vesk::AppModel::defaultLibraryFolder());
    switch (instance.handOff(launch.request, libraryLock)) {
    case vesk::SingleInstance::Handoff::delivered:
        return launch.refusals.isEmpty() ? 0 : 1;
    case vesk::SingleInstance::Handoff::refused:
        std::fprintf(stderr, "%s\n", "Vesk is running but did not take these files: there were too many at once. "
                                      "Open fewer files at a time.");
        return 1;
    case vesk::SingleInstance::Handoff::unanswered:
        std::fprintf(stderr, "%s\n", "Vesk is running but did not answer this request; try again once it responds.");
        return 1;
    case vesk::SingleInstance::Handoff::noInstance:
    case vesk::SingleInstance::Handoff::ended:
        break;
    }
    if (libraryLock.state() == vesk::LibraryLock::State::inUse) {
        const QString sentence = libraryLock.inUseSentence();
        std::fprintf(stderr, "%s\n", sentence.toLocal8Bit().constData());
        vesk::MessageBoxAlerts().run(vesk::Alert{QStringLiteral("Vesk is already open"), sentence, {QStringLiteral("Quit")}, {}});
        return 1;
    }
    // Listening before the library is loaded keeps a later launch from opening the library as well.
    const bool listening = instance.listen();

    vesk::ImageInput::raiseAllocationLimit();
    vesk::Platform::installDefaults();
    vesk::installFeatureHooks();
    vesk::AppDelegate delegate;
    vesk::TerminationSignals termination;
    QObject::connect(&termination, &vesk::TerminationSignals::terminationRequested, &delegate,
                     &vesk::AppDelegate::requestTerminateBySystem);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager& manager) {
        if (manager.allowsInteraction() && delegate.shouldTerminate() == vesk::AppDelegate::TerminateReply::cancel) {
            manager.cancel();
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &vesk::AppDelegate::willTerminate);
    QObject::connect(&instance, &vesk::SingleInstance::reopenRequested, &delegate, &vesk::AppDelegate::reopen);
    QObject::connect(&instance, &vesk::SingleInstance::openRequested, &delegate, &vesk::AppDelegate::open);

    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching(launch.testCanvas);
        if (!listening) vesk::AppModel::shared().setStatus(instance.listenFailure());
        delegate.open(vesk::SingleInstance::urlsIn(launch.request));
    });
    const int code = app.exec();
    // The clipboard's last content goes to a clipboard manager now: the process may end below without taking
    // its static objects down, the clipboard among them.
    vesk::Platform::setClipboard(nullptr);
    vesk::ImageTools::endWithoutWaitingForIdleRecognition(code);
    return code;
}
