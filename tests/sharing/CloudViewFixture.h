/*
 * Puts fakes behind the process-wide Platform setters before each test and takes them out
 * afterwards, so a view under test opens no real dialog, panel or browser. A test queues answers
 * on the service, connects the model through connectWith, builds a view on that model, and then
 * reads what the view did from the fakes and from the copied links. The keyring store is shared
 * between the fixture and its model, so a test can also plant a key and let a model find it.
 */
#pragma once

#include "CloudFixture.h"

#include "platform/Platform.h"
#include "sharing/CloudModel.h"
#include "support/FakeAlerts.h"
#include "support/FakeDesktop.h"
#include "support/FakeFilePanels.h"
#include "support/InMemoryCredentialStore.h"

#include <QAbstractButton>
#include <QWidget>

namespace vesk::test {

// A sharing model on the fake service with an in-memory keyring, and the platform's panels, alerts and
// desktop replaced by fakes, for the sharing views.
class CloudViewFixture : public CloudFixture {
protected:
    void SetUp() override
    {
        Platform::setAlerts(alerts);
        Platform::setFilePanels(panels);
        Platform::setDesktop(desktop);
    }

    void TearDown() override
    {
        // The setters act beyond one test, so the fakes are withdrawn before a later test could
        // see their recorded calls.
        Platform::setAlerts(nullptr);
        Platform::setFilePanels(nullptr);
        Platform::setDesktop(nullptr);
    }

    CloudKeychain keychain() const
    {
        // The service's origin is the account name of the entry; a key put into store is found
        // only under the same origin and service name.
        return CloudKeychain(service.origin().toString(), QStringLiteral("app.vesk.mac.cloud"), QStringLiteral("Vesk Cloud access key"),
                             QStringLiteral("cloud access key"), store);
    }

    static QByteArray accountWith(qint64 used, qint64 quota, bool withUsage = true)
    {
        // The main object is left open so that usage can be joined on before the closing brace.
        // With (10, 100), 100 fills both quotaBytes and storageBytes, because %2 stands in two
        // places.
        const QByteArray usage = withUsage ? R"(,"usage":{"uploads":3,"upload_bytes":5,"requests":7,"download_bytes":2500000})" : "";
        return QStringLiteral(R"({"usedBytes":%1,"quotaBytes":%2,"month":"2026-12","limits":{"storageBytes":%2,"fileBytes":50000000,)"
                              R"("monthlyUploads":200,"monthlyUploadBytes":2,"monthlyRequests":3,"monthlyDownloadBytes":10000000000})")
                   .arg(used)
                   .arg(quota)
                   .toUtf8()
            + usage + "}";
    }

    // Connects with the account and one page of captures.
    void connectWith(const QByteArray& account, const QByteArray& capturesPage)
    {
        service.answerJson("GET", QStringLiteral("/v1/account"), account, 200, 1);
        service.answerJson("GET", QStringLiteral("/v1/captures"), capturesPage, 200, 1);
        awaitTask(model.connect(key));
        // A fatal assertion returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(model.canShare()) << model.message().toStdString();
    }

    // The first button under the widget with this text or tooltip.
    template<typename Button = QAbstractButton>
    static Button* button(const QWidget* within, const QString& label)
    {
        for (Button* candidate : within->findChildren<Button*>()) {
            if (candidate->text() == label || candidate->toolTip() == label) return candidate;
        }
        // Tests also use the null result to show that a button is absent.
        return nullptr;
    }

    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakeFilePanels> panels = std::make_shared<FakeFilePanels>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    QList<QUrl> copied;
    // Declared last because building it reads store through keychain() and its callback writes to
    // copied; members are built in this order and destroyed in reverse.
    CloudModel model{std::make_unique<CloudAPI>(service.origin(), trusting()), keychain(),
                     [this](const QUrl& link) { copied.append(link); }, {}};
};

} // namespace vesk::test
