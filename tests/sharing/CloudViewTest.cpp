// The cloud window's content on the offscreen platform, on a sharing model connected to the fake service.
#include "CloudViewFixture.h"

#include "sharing/CloudStorageNotice.h"
#include "sharing/CloudView.h"
#include "support/ConnectProxy.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "ui/ContentPlaceholder.h"
#include "ui/PlainLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace vesk::test {
namespace {

// Holds one view on the fixture's model. The base class is built first and destroyed last, so the
// model outlives the view that refers to it.
class CloudViewTest : public CloudViewFixture {
protected:
    QByteArray namedCapture(int n, const QString& name, const QString& mime = QStringLiteral("image/png")) const
    {
        // The name goes into the JSON unescaped, so it must hold no quote or backslash. Passing
        // all four values to one arg() call fills them in a single pass, so a percent sign in a
        // name is not expanded again.
        const QString id = FakeCloudService::captureID(n);
        return QStringLiteral(R"({"id":"%1","name":"%2","mime":"%3","size":1500000,"created_at":1700000000,"shareURL":"%4/s/%1"})")
            .arg(id, name, mime, service.origin().toString())
            .toUtf8();
    }

    QStringList rowNames() const
    {
        QStringList names;
        // Takes the first PlainLabel under each row as its name, in the order the view lists its
        // rows.
        for (QWidget* row : view.captureRows()) names.append(row->findChild<PlainLabel*>()->text());
        return names;
    }

    CloudView view{model};
};

TEST_F(CloudViewTest, WithoutAClientOnlyTheUnavailableFormAndTheStatusShow)
{
    // A null client is what makes a model unavailable. This test uses its own model and view and
    // leaves the fixture's pair alone.
    CloudModel unavailable(nullptr, keychain(), {}, {});
    CloudView alone(unavailable);
    alone.flush();
    // isVisibleTo asks whether the widget would show if the view did, so the check works although
    // this view is never shown.
    EXPECT_TRUE(alone.unavailableForm()->isVisibleTo(&alone));
    EXPECT_EQ(alone.unavailableForm()->titleLabel()->text(), QStringLiteral("Cannot connect to Cloud"));
    EXPECT_EQ(alone.unavailableForm()->descriptionLabel()->text(),
              QStringLiteral("Download the latest Vesk app or contact support@vesk.app. Your local screenshots and recordings remain available."));
    EXPECT_FALSE(alone.connectForm()->isVisibleTo(&alone));
    EXPECT_FALSE(alone.connectedContent()->isVisibleTo(&alone));
    EXPECT_FALSE(alone.refreshButton()->isVisibleTo(&alone));
    EXPECT_FALSE(alone.disconnectButton()->isVisibleTo(&alone));
    EXPECT_EQ(alone.statusLabel()->text(), unavailable.message());
}

TEST_F(CloudViewTest, AKeyTypedIntoTheMaskedFieldConnectsAndTheFormGivesWayToTheAccount)
{
    view.flush();
    EXPECT_TRUE(view.connectForm()->isVisibleTo(&view));
    EXPECT_FALSE(view.refreshButton()->isVisibleTo(&view));
    EXPECT_EQ(view.credentialField()->echoMode(), QLineEdit::Password);
    // With nothing typed there is no key to try, so Connect stays disabled.
    EXPECT_FALSE(view.connectButton()->isEnabled());

    // A refused key: the answer stands right under the key and Connect, in the form's own text.
    view.resize(650, 540);
    // This test needs a shown window: isVisible() is false under a hidden parent, and the
    // positions measured below come from a real layout.
    view.show();
    service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"unauthorized","message":"That key is not valid."})", 401, 1);
    QTest::keyClicks(view.credentialField(), QStringLiteral("wrong"));
    view.flush();
    view.connectButton()->click();
    // Not loading is also true before the attempt begins, so the wait asks for a message too,
    // which shows that the answer has arrived.
    ASSERT_TRUE(eventually([&] { return !model.loading() && !model.message().isEmpty(); }));
    view.flush();
    // Layout changes are posted as events; handling them here lets the widgets reach their final
    // places before they are measured.
    QCoreApplication::processEvents();
    // Positions are mapped into the view's coordinates because the widgets compared may have
    // different parents.
    const auto top = [&](const QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
    const int connectBottom = top(view.connectButton()) + view.connectButton()->height();
    EXPECT_TRUE(view.statusLabel()->isVisible());
    EXPECT_EQ(view.statusLabel()->text(), model.message());
    EXPECT_GE(top(view.statusLabel()), connectBottom);
    // At most 40 pixels below the button: near enough to read as the answer to it, and not at the
    // foot of the window.
    EXPECT_LE(top(view.statusLabel()), connectBottom + 40);
    EXPECT_EQ(view.statusLabel()->foregroundRole(), QPalette::WindowText);
    // Typing adds to what the field holds, so without this the next key would begin with the
    // refused one.
    view.credentialField()->clear();

    service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(10, 100), 200, 1);
    service.answerJson("GET", QStringLiteral("/v1/captures"), page({}), 200, 1);
    QTest::keyClicks(view.credentialField(), key);
    view.flush();
    ASSERT_TRUE(view.connectButton()->isEnabled());
    view.connectButton()->click();
    ASSERT_TRUE(eventually([&] { return model.canShare(); }));
    view.flush();
    // Request 0 carried the refused key. Had the refusal been followed by a captures request,
    // index 1 would still carry that key, so this also shows that the refusal ended the first
    // attempt.
    EXPECT_EQ(service.requests().at(1).headers.value("authorization"), "Bearer " + key.toUtf8()) << "after the refused key";
    EXPECT_TRUE(view.connectedContent()->isVisibleTo(&view));
    EXPECT_FALSE(view.connectForm()->isVisibleTo(&view));
    // The key does not linger in the form once it has been accepted.
    EXPECT_TRUE(view.credentialField()->text().isEmpty());
    EXPECT_TRUE(view.refreshButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.disconnectButton()->isVisibleTo(&view));
    // The page just read holds no captures, so the placeholder stands where the list would be.
    EXPECT_TRUE(view.capturesPlaceholder()->isVisibleTo(&view));
    EXPECT_EQ(view.capturesPlaceholder()->descriptionLabel()->text(), QStringLiteral("Use Upload & copy link from a capture or the editor."));
    // Connected, the status goes back to the foot of the window.
    QCoreApplication::processEvents();
    // The same label now sits below the captures area, and its palette role changes from ordinary
    // text to the fainter placeholder colour.
    EXPECT_GT(top(view.statusLabel()), top(view.capturesPlaceholder()));
    EXPECT_EQ(view.statusLabel()->foregroundRole(), QPalette::PlaceholderText);
}

TEST_F(CloudViewTest, TheStorageWarningStartsAtNinetyPercentAndAFullQuotaFillsTheBar)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({})));
    // The bar counts in thousandths of the quota: 89 of 100 gives 890. It stops at 1000, so 150 of
    // 100 fills it and goes no further. The title changes at 90 and again at 100.
    const struct {
        qint64 used;
        QString title; // empty: no warning
        int bar;
    } cases[] = {
        {89, {}, 890},
        {90, QStringLiteral("Cloud storage is almost full"), 900},
        {100, QStringLiteral("Cloud storage is full"), 1000},
        {150, QStringLiteral("Cloud storage is full"), 1000},
    };
    for (const auto& c : cases) {
        // Each refresh reads both the account and the captures, so each round queues a fresh pair
        // of answers.
        service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(c.used, 100), 200, 1);
        service.answerJson("GET", QStringLiteral("/v1/captures"), page({}), 200, 1);
        awaitTask(model.refresh(false));
        view.flush();
        QLabel* title = view.storageNotice()->warningTitle();
        EXPECT_EQ(title->isVisibleTo(&view), !c.title.isEmpty()) << c.used;
        // The title's text matters only while it is visible, so the 89 case checks visibility
        // alone.
        if (!c.title.isEmpty()) { EXPECT_EQ(title->text(), c.title) << c.used; }
        EXPECT_EQ(view.usageBar()->value(), c.bar) << c.used;
    }
    // The last case leaves 150 of 100 in place for these checks. Unlike the bar, the text is not
    // capped at the quota.
    EXPECT_EQ(view.usageTitle()->text(), QStringLiteral("150 bytes of 100 bytes used"));
    // Sizes are shown in decimal units: fileBytes of 50000000 reads 50 MB, and below, 2500000
    // downloaded bytes read 2.5 MB.
    EXPECT_EQ(view.uploadsLine()->text(), QStringLiteral("3 / 200 uploads this month · 50 MB per file"));
    EXPECT_EQ(view.deliveryLine()->text(), QStringLiteral("Monthly delivery: 2.5 MB / 10 GB · resets each UTC calendar month"));
    // A quota of zero warns even with nothing used, a case where used divided by quota has no
    // value.
    EXPECT_TRUE(CloudStorageNotice::warns(0, 0));

    // This account leaves out the usage object. The monthly counters then read as zero, while the
    // limits still come from the answer.
    service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(5, 100, false), 200, 1);
    service.answerJson("GET", QStringLiteral("/v1/captures"), page({}), 200, 1);
    awaitTask(model.refresh(false));
    view.flush();
    EXPECT_EQ(view.uploadsLine()->text(), QStringLiteral("0 / 200 uploads this month · 50 MB per file"));
    EXPECT_EQ(view.deliveryLine()->text(), QStringLiteral("Monthly delivery: 0 bytes / 10 GB · resets each UTC calendar month"));
}

// Taken up from the keyring at the next start and refreshed: a page whose refresh failed has read nothing, so it
// says why in place of the list (never that the storage is empty), with the sentence naming who failed.
TEST_F(CloudViewTest, APageThatCouldNotReadTheServiceSaysWhyAndNeverThatItIsEmpty)
{
    // Listening on port 0 makes the system pick a free port. Closing the server again leaves a
    // port where a connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    ConnectProxy gateway; // tunnels to the closed port, and so answers 502
    // The service is addressed by this name instead of its IP address, so the expected sentences
    // can name it; hostAddresses below leads the name to this machine.
    const QString host = QLatin1String(TestCertificate::proxiedHost);
    const QString couldNotReach = QStringLiteral("Could not reach Vesk Cloud");
    // The first case uses the port where the service does listen, so its failure can only come
    // from the proxy setting. That setting carries a user and password, which the expected
    // sentence leaves out. The last case reaches the service, so it gets another title and the
    // service's own message.
    const struct {
        const char* what;
        std::optional<QByteArray> proxy; // https_proxy; none for a direct route
        int port;                        // where the service's name leads
        QString title;
        QString sentence;
        bool answered = false; // the service itself answers
    } cases[] = {
        {"a proxy setting that cannot be used", "ftp://alice:s3cret@x", service.origin().port(), couldNotReach,
         QStringLiteral("The proxy setting https_proxy (\"ftp://x\") cannot be used: Vesk reaches proxies by http, https, socks4, socks4a, "
                        "socks5 and socks5h only.")},
        {"a refused connection", std::nullopt, closedPort, couldNotReach, QStringLiteral("The server %1 refused the connection.").arg(host)},
        {"a proxy's 502", gateway.url(), closedPort, couldNotReach,
         QStringLiteral("The proxy server %1 could not reach %2 (status 502).").arg(gateway.name(), host)},
        {"the service's own refusal", std::nullopt, service.origin().port(), QStringLiteral("Could not load your shared captures"),
         QStringLiteral("Try again soon."), true},
    };
    for (const auto& c : cases) {
        // Every variable that could steer the route is set or cleared here, so the settings of the
        // machine running the test cannot change a case. The object lives for one round of the
        // loop.
        const ScopedEnvironment setting({{"https_proxy", c.proxy}, {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt},
                                         {"ALL_PROXY", std::nullopt}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}});
        // Queued only where the request gets through; in the other cases the answer would stay
        // unused and could meet a later request.
        if (c.answered) service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"busy","message":"Try again soon."})", 503, 1);
        const QUrl origin(QStringLiteral("https://%1:%2").arg(host).arg(c.port));
        NetworkSessionConfiguration named = trusting();
        named.hostAddresses.insert(host, QHostAddress::LocalHost);
        const CloudKeychain stored(origin.toString(), QStringLiteral("app.vesk.mac.cloud"), QStringLiteral("Vesk Cloud access key"),
                                   QStringLiteral("cloud access key"), store);
        // The entry must carry exactly the origin, port included, that the restarted model's
        // keychain looks up.
        store->put(QStringLiteral("app.vesk.mac.cloud"), origin.toString(), {QStringLiteral("Vesk Cloud access key"), key.toUtf8()});
        // Nothing here calls connect or restore: the stored key alone must bring this model to the
        // connected state.
        CloudModel restarted(std::make_unique<CloudAPI>(origin, named), stored, {}, {});
        CloudView window(restarted);
        window.show();
        // Connected here means that a key was taken up, not that the service answered, so it holds
        // although the refresh failed in each case.
        ASSERT_TRUE(eventually([&] { return restarted.connected() && !restarted.loading(); })) << c.what;
        window.flush();
        EXPECT_TRUE(window.connectedContent()->isVisibleTo(&window)) << c.what;
        // No account was read, so there are no usage figures to show, and the list gives way to
        // the placeholder.
        EXPECT_FALSE(window.usagePanel()->isVisibleTo(&window)) << c.what;
        EXPECT_FALSE(window.captureList()->isVisibleTo(&window)) << c.what;
        ASSERT_TRUE(window.capturesPlaceholder()->isVisibleTo(&window)) << c.what;
        EXPECT_EQ(window.capturesPlaceholder()->titleLabel()->text(), c.title) << c.what;
        EXPECT_EQ(window.capturesPlaceholder()->descriptionLabel()->text().toStdString(), c.sentence.toStdString()) << c.what;
        // shownText() holds the lines as laid out, so its line breaks are turned back into spaces.
        // A sentence that was shortened to fit would differ from the full one here.
        EXPECT_EQ(window.capturesPlaceholder()->descriptionLabel()->shownText().replace(QLatin1Char('\n'), QLatin1Char(' ')), c.sentence)
            << c.what << ": shown cut short";
        EXPECT_EQ(window.statusLabel()->text(), c.sentence) << c.what;
        // Goes through every visible label, not just the placeholder, so neither a claim of
        // emptiness nor the proxy password can appear elsewhere in the window.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window)) continue;
            EXPECT_FALSE(label->text().contains(QStringLiteral("empty"))) << c.what << ": " << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(QStringLiteral("s3cret"))) << c.what;
        }
        EXPECT_EQ(window.sharingCaption()->text(),
                  QStringLiteral("Deleting a stored capture removes the hosted copy. Your local original stays on this computer."))
            << c.what;
    }

    // Once a refresh reads the service, the list it read replaces the sentence: here an empty one, said as such.
    store->put(QStringLiteral("app.vesk.mac.cloud"), service.origin().toString(), {QStringLiteral("Vesk Cloud access key"), key.toUtf8()});
    service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"busy","message":"Try again soon."})", 503, 1);
    // The fixture's model is told to restore by hand; it finds the key just stored under its own
    // origin, and its refresh meets the 503.
    awaitTask(model.restore());
    view.flush();
    EXPECT_EQ(view.capturesPlaceholder()->titleLabel()->text(), QStringLiteral("Could not load your shared captures"));
    service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(0, 100), 200, 1);
    service.answerJson("GET", QStringLiteral("/v1/captures"), page({}), 200, 1);
    awaitTask(model.refresh(false));
    view.flush();
    EXPECT_TRUE(view.capturesPlaceholder()->isVisibleTo(&view));
    EXPECT_EQ(view.capturesPlaceholder()->titleLabel()->text(), QStringLiteral("No shared captures"));
    EXPECT_EQ(view.capturesPlaceholder()->descriptionLabel()->text(), QStringLiteral("Use Upload & copy link from a capture or the editor."));
}

TEST_F(CloudViewTest, CaptureRowsShowNamesLiterallyAndOfferLinksLoadMoreAndDeleteWithConfirmation)
{
    // The extra text adds a cursor to the page, made of a time and the id of the last capture. Its
    // presence is what offers Load more.
    ASSERT_NO_FATAL_FAILURE(connectWith(
        accountWith(10, 100),
        page({namedCapture(1, QStringLiteral("<b>Bold</b> & <img src=x>")), namedCapture(2, QStringLiteral("Clip"), QStringLiteral("video/mp4"))},
             QStringLiteral(R"(,"nextCursor":"1699999999.%1")").arg(FakeCloudService::captureID(2)).toUtf8())));
    view.flush();
    EXPECT_FALSE(view.capturesPlaceholder()->isVisibleTo(&view));
    ASSERT_EQ(view.captureRows().size(), 2);
    // The markup and the ampersand come back unchanged: names are untrusted text and must not be
    // read as rich text.
    EXPECT_EQ(rowNames(), QStringList({QStringLiteral("<b>Bold</b> & <img src=x>"), QStringLiteral("Clip")}));
    // A row without a symbol gives an empty string, so the comparison below fails with a readable
    // message.
    const auto kindOf = [](QWidget* row) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->property("vesk.symbol").isValid()) return label->property("vesk.symbol").toString();
        }
        return QString();
    };
    // The symbol follows the MIME type: image/png gives photo and video/mp4 gives video.
    EXPECT_EQ(kindOf(view.captureRows()[0]), QStringLiteral("photo"));
    EXPECT_EQ(kindOf(view.captureRows()[1]), QStringLiteral("video"));
    EXPECT_EQ(button(view.captureRows()[0], QStringLiteral("Save a copy to your computer"))->accessibleName(),
              QStringLiteral("Save a copy of <b>Bold</b> & <img src=x>"));

    button(view.captureRows()[1], QStringLiteral("Copy link"))->click();
    const QUrl link(service.origin().toString() + QStringLiteral("/s/") + FakeCloudService::captureID(2));
    // The link reaches this list through the callback given to the model, and opening goes through
    // the fake desktop, so both end in something the test can read.
    EXPECT_EQ(copied, QList<QUrl>({link}));
    button(view.captureRows()[1], QStringLiteral("Open shared capture"))->click();
    EXPECT_EQ(desktop->openedUrls, QList<QUrl>({link}));

    // Load more appends the next page.
    ASSERT_TRUE(view.loadMoreButton()->isVisibleTo(&view));
    service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(10, 100), 200, 1);
    service.answerJson("GET", QStringLiteral("/v1/captures"), page({namedCapture(3, QStringLiteral("Older"))}), 200, 1);
    view.loadMoreButton()->click();
    view.flush();
    // Checked right after the click, while the page is still loading, so a second click cannot ask
    // for the same page twice.
    EXPECT_FALSE(view.loadMoreButton()->isEnabled());
    ASSERT_TRUE(eventually([&] { return !model.loading(); }));
    view.flush();
    // The captures request is the last one sent, and the first page's cursor goes back unchanged
    // as its before parameter.
    EXPECT_EQ(service.requests().last().query, QStringLiteral("before=1699999999.") + FakeCloudService::captureID(2));
    EXPECT_EQ(rowNames().size(), 3);
    // The second page came without a cursor, so there is nothing further to load.
    EXPECT_FALSE(view.loadMoreButton()->isVisibleTo(&view));

    // Cancel in the alert deletes nothing; "Delete share" deletes.
    const qsizetype before = service.requests().size();
    // An answer is the index of a button in the alert: 0 is Cancel and 1 is Delete share.
    alerts->answers = {0};
    button(view.captureRows()[0], QStringLiteral("Delete shared capture"))->click();
    ASSERT_TRUE(eventually([&] { return alerts->shown.size() == 1; }));
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Delete this shared capture?"));
    EXPECT_EQ(alerts->shown[0].buttons, QStringList({QStringLiteral("Cancel"), QStringLiteral("Delete share")}));
    EXPECT_EQ(service.requests().size(), before);

    // A 204 has no body. The account is answered again with 5 used bytes in place of 10, and no
    // new captures page is queued.
    service.answer("DELETE", QStringLiteral("/v1/captures/") + FakeCloudService::captureID(1), {204, {}, {}}, 1);
    service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(5, 100), 200, 1);
    alerts->answers = {1};
    // While the delete runs, no row can be deleted.
    int enabledWhileDeleting = -1;
    // Looks once, at the first signal with loading on, and adds up the delete buttons still
    // enabled. The start value of -1 means not looked yet, so the check for 0 below also fails if
    // the moment never came.
    QObject::connect(&model, &CloudModel::loadingChanged, &view, [&] {
        if (!model.loading() || enabledWhileDeleting >= 0) return;
        view.flush();
        enabledWhileDeleting = 0;
        for (QWidget* row : view.captureRows()) enabledWhileDeleting += button(row, QStringLiteral("Delete shared capture"))->isEnabled();
    });
    button(view.captureRows()[0], QStringLiteral("Delete shared capture"))->click();
    ASSERT_TRUE(eventually([&] { return alerts->shown.size() == 2 && !model.loading(); }));
    EXPECT_EQ(enabledWhileDeleting, 0);
    view.flush();
    // Rows from both pages remain in their order, with only the deleted one gone.
    EXPECT_EQ(rowNames(), QStringList({QStringLiteral("Clip"), QStringLiteral("Older")}));
}

TEST_F(CloudViewTest, RunningUploadsAreRowsInTheOrderOfTheirIDs)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({})));
    // The uploads are added as second, done, first, so the expected order cannot come from
    // insertion. The finished one has the lowest ID and would be row 0 if it were listed.
    const QUuid first(QStringLiteral("{0a000000-0000-4000-8000-000000000000}"));
    const QUuid second(QStringLiteral("{B0000000-0000-4000-8000-000000000000}"));
    const QUuid done(QStringLiteral("{01000000-0000-4000-8000-000000000000}"));
    model.setUpload(second, {QUuid::createUuid(), QStringLiteral("Second"), QStringLiteral("Uploading…"), 0.5, true, std::nullopt});
    model.setUpload(done, {QUuid::createUuid(), QStringLiteral("Done"), QStringLiteral("Link copied."), 1, false, std::nullopt});
    model.setUpload(first, {QUuid::createUuid(), QStringLiteral("<i>First</i>"), QStringLiteral("Preparing your capture…"), 0, true, std::nullopt});
    view.flush();
    ASSERT_EQ(view.uploadRows().size(), 2);
    EXPECT_EQ(view.uploadRows()[0]->findChild<PlainLabel*>()->text(), QStringLiteral("<i>First</i>"));
    EXPECT_EQ(view.uploadRows()[1]->findChild<PlainLabel*>()->text(), QStringLiteral("Second"));
    // The bar runs in thousandths, so a fraction of 0.5 reads 500.
    EXPECT_EQ(view.uploadRows()[1]->findChild<QProgressBar*>()->value(), 500);

    // Cancel cancels the task registered for the item.
    auto task = std::make_shared<CancellableTask>();
    // No real upload runs here, so a task is registered by hand under the item's ID for the button
    // to find.
    model.tasks[second] = task;
    button(view.uploadRows()[1], QStringLiteral("Cancel"))->click();
    EXPECT_TRUE(task->isCancelled());
    model.tasks.clear();
}

TEST_F(CloudViewTest, SavingACopyAsksWhereThenDownloadsWithProgressAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({namedCapture(1, QStringLiteral("Shot")), namedCapture(2, QStringLiteral("Other"))})));
    view.flush();
    QAbstractButton* save = button(view.captureRows()[0], QStringLiteral("Save a copy to your computer"));
    ASSERT_NE(save, nullptr);
    save->click();
    // The click only asks for a place. The fake panel keeps the request open until the test
    // confirms it, so no download has begun yet.
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests[0].title, QStringLiteral("Save a copy"));
    EXPECT_EQ(panels->saveRequests[0].prompt, QStringLiteral("Save copy"));
    // The suffix follows the capture's MIME type, here image/png.
    EXPECT_EQ(panels->saveRequests[0].allowedSuffixes.value(0), QStringLiteral("png"));
    EXPECT_TRUE(panels->saveRequests[0].nameFieldValue.endsWith(QStringLiteral(".png")));

    FakeCloudService::Answer held;
    // The held answer keeps the download unfinished, so the row can be examined while it runs.
    held.hold = true;
    service.answer("GET", QStringLiteral("/v1/captures/%1/file").arg(FakeCloudService::captureID(1)), held, 1);
    QTemporaryDir folder;
    panels->confirmLaterSave(folder.filePath(QStringLiteral("Shot.png")));
    // The download has started by the time the confirmation returns, so no wait is needed.
    ASSERT_EQ(model.downloadingID(), FakeCloudService::captureID(1));
    view.flush();
    // The rows are fetched again after the flush; widgets taken from before it are not relied on.
    QWidget* row = view.captureRows()[0];
    auto* bar = row->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Download progress"));
    EXPECT_EQ(bar->maximumWidth(), 220);
    // In the downloading row, progress and Cancel take the place of the save button.
    EXPECT_EQ(button(row, QStringLiteral("Save a copy to your computer")), nullptr);
    EXPECT_FALSE(button(row, QStringLiteral("Delete shared capture"))->isEnabled());
    // One download runs at a time, so the other row cannot start its own, yet it can still be
    // deleted.
    EXPECT_FALSE(button(view.captureRows()[1], QStringLiteral("Save a copy to your computer"))->isEnabled());
    EXPECT_TRUE(button(view.captureRows()[1], QStringLiteral("Delete shared capture"))->isEnabled());

    button(row, QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(eventually([&] { return !model.downloadTask; }));
    view.flush();
    EXPECT_TRUE(button(view.captureRows()[1], QStringLiteral("Save a copy to your computer"))->isEnabled());
    // A cancelled download leaves no file at the chosen place.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Shot.png"))));
}

} // namespace
} // namespace vesk::test
