#include "library/AppModel.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));

    vesk::ImageInput::raiseAllocationLimit();
    vesk::Platform::installDefaults();
    vesk::TerminationSignals termination;
    QObject::connect(&termination, &vesk::TerminationSignals::terminationRequested, &app, &QApplication::quit);

    // Reads the settings and loads the library; every setting is written back when the application ends.
    vesk::AppModel& model = vesk::AppModel::shared();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, &vesk::AppModel::saveSettings);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vesk"));
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel(model.status(), &window);
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    window.resize(960, 640);
    window.show();

    return app.exec();
}
