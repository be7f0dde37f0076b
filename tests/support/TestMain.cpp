// Runs every test inside a QApplication on the offscreen platform, with the user's folders pointed at a
// temporary root so no test touches a real home folder.
#include "app/FeatureHooks.h"
#include "ui/FocusIndicator.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Deletes what a test scheduled with deleteLater once it has ended, as the application's event loop would.
// Without it the last test's objects outlive the QApplication: a network session's HTTP thread, for one,
// would still run while the process tears down Qt's globals.
class DeferredDeletes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vesk-test-XXXXXX"));
    if (!root.isValid()) return 2;
    const auto folder = [&](const char* name) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFile::encodeName(path);
    };
    ::setenv("XDG_DATA_HOME", folder("data").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", folder("config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", folder("cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder("runtime").constData(), 1);
    ::setenv("TMPDIR", folder("tmp").constData(), 1);
    // A test may run itself again with a screens configuration for the offscreen platform (OffscreenScreens).
    const QByteArray screens = qgetenv("VESK_TEST_SCREENS");
    const QByteArray platform = screens.isEmpty() ? QByteArray("offscreen") : "offscreen:configfile=" + screens;
    ::setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    vesk::installFeatureHooks();
    // As the application does at launch.
    vesk::FocusIndicator::install();
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
    return RUN_ALL_TESTS();
}
