#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vesk"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));

    const auto arguments = QApplication::arguments().mid(1);
    vesk::SingleInstance instance(vesk::SingleInstance::defaultSocketPath());
    const auto request = vesk::SingleInstance::requestFor(arguments, QDir::currentPath());
    if (instance.forward(request)) return 0;
    instance.listen();

    vesk::ImageInput::raiseAllocationLimit();
    vesk::Platform::installDefaults();
    vesk::AppDelegate delegate;
    vesk::TerminationSignals termination;
    QObject::connect(&termination, &vesk::TerminationSignals::terminationRequested, &delegate,
                     &vesk::AppDelegate::requestTerminate);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager& manager) {
        if (manager.allowsInteraction() && delegate.shouldTerminate() == vesk::AppDelegate::TerminateReply::cancel) {
            manager.cancel();
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &vesk::AppDelegate::willTerminate);
    QObject::connect(&instance, &vesk::SingleInstance::reopenRequested, &delegate, &vesk::AppDelegate::reopen);
    QObject::connect(&instance, &vesk::SingleInstance::openRequested, &delegate, &vesk::AppDelegate::open);

    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching(arguments);
        delegate.open(vesk::SingleInstance::urlsIn(request));
    });
    return app.exec();
}
