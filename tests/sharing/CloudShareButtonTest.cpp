// "Upload & copy link" on the offscreen platform, on a sharing model connected to the fake service.
#include "CloudViewFixture.h"

#include "library/CaptureItem.h"
#include "sharing/CloudShareButton.h"
#include "support/Eventually.h"
#include "ui/Popover.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

// Presses the upload button against a fake service and compares what the user sees, what the model
// records and what was sent. The fixture writes a picture into a temporary library, places a
// button for it in a host window and counts how often the button asks for the cloud window. Tests
// that upload connect first, then set the service's answers, then press, and wait with eventually
// because the upload finishes later. The model keeps uploads by capture id, which is how several
// buttons can follow the same one.
class CloudShareButtonTest : public CloudViewFixture {
protected:
    // The picture is always written as the id plus .png. A given filename changes only what the
    // item claims, so a test can make it point somewhere else.
    CaptureItem storedPicture(const QString& filename = {})
    {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Window shot");
        item.filename = filename.isEmpty() ? item.idText() + QStringLiteral(".png") : filename;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(QDir(library.path()).filePath(item.idText() + QStringLiteral(".png")));
        return item;
    }

    // The host owns the button. With no rendered function the button uploads the library file;
    // with one it uploads the image that function returns.
    CloudShareButton* place(const CaptureItem& item, CloudShareButton::Rendered rendered = {})
    {
        auto* button = new CloudShareButton(model, item, library.path(), std::move(rendered), &host);
        button->showCloud = [this] { ++cloudWindowsShown; };
        host.show();
        return button;
    }

    // A delay holds the receipt back so that a test can look at the upload while it runs. The
    // account and list answers are set as well, for a model that reads them again.
    void answerUploads(int delayMs = 0)
    {
        FakeCloudService::Answer receipt;
        receipt.status = 201;
        receipt.receipt = true;
        receipt.delayMs = delayMs;
        service.answer("POST", QStringLiteral("/v1/captures"), receipt);
        service.answerJson("GET", QStringLiteral("/v1/account"), accountWith(10, 100));
        service.answerJson("GET", QStringLiteral("/v1/captures"), page({}));
    }

    // Counts every POST whatever its path, so a repeated upload shows up as 2.
    qsizetype uploadsSent() const
    {
        return std::count_if(service.requests().begin(), service.requests().end(),
                             [](const FakeCloudService::Request& request) { return request.method == "POST"; });
    }

    QTemporaryDir library;
    // Declared after the library, so the window and its buttons are destroyed before the folder is
    // deleted.
    QWidget host;
    int cloudWindowsShown = 0;
};

TEST_F(CloudShareButtonTest, WithoutAClientTheButtonNeverShows)
{
    CloudModel unavailable(nullptr, keychain(), {}, {});
    auto* button = new CloudShareButton(unavailable, storedPicture(), library.path(), {}, &host);
    host.show();
    // Even an explicit show must not bring the button up when the model has no client.
    button->show();
    EXPECT_FALSE(button->isVisible());
}

TEST_F(CloudShareButtonTest, PressedWhileDisconnectedItOpensTheCloudWindowInsteadOfThePopover)
{
    CloudShareButton* button = place(storedPicture());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Upload & copy link"));
    EXPECT_EQ(button->property("vesk.symbol").toString(), QStringLiteral("icloud.and.arrow.up"));
    // Nothing has connected the model, so the press must lead to the cloud window and leave
    // neither an upload entry nor a request behind.
    button->click();
    EXPECT_EQ(cloudWindowsShown, 1);
    EXPECT_FALSE(button->showing());
    EXPECT_TRUE(model.uploads().empty());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudShareButtonTest, TheLibraryFileUploadsOnceAndThePopoverEndsWithTheLink)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({})));
    const CaptureItem item = storedPicture();
    CloudShareButton* button = place(item);
    // The 300 ms keep the upload running during the checks of the progress bar, the cancel button
    // and the second press.
    answerUploads(300);
    button->click();
    ASSERT_TRUE(button->showing());
    EXPECT_TRUE(button->popover()->findChild<QProgressBar*>()->isVisibleTo(button->popover()));
    EXPECT_TRUE(this->button(button->popover(), QStringLiteral("Cancel upload"))->isVisibleTo(button->popover()));
    // A second press while it runs only shows it.
    button->popover()->close();
    // Closing the popover must not cancel the upload, and pressing again must not start another;
    // the single POST counted below proves both.
    button->click();
    EXPECT_TRUE(button->showing());

    ASSERT_TRUE(eventually([&] { return model.uploads().at(item.id).link.has_value(); }));
    EXPECT_EQ(uploadsSent(), 1);
    const QUrl link = *model.uploads().at(item.id).link;
    // The link is already copied once before any button in the popover is pressed.
    EXPECT_EQ(copied, QList<QUrl>({link}));
    Popover* popover = button->popover();
    EXPECT_FALSE(popover->findChild<QProgressBar*>()->isVisibleTo(popover));
    bool stateShown = false;
    // The label is matched against the model's own message, so this checks that the popover
    // follows the model, not a particular wording.
    for (QLabel* label : popover->findChildren<QLabel*>()) {
        stateShown = stateShown || (label->isVisibleTo(popover) && label->text() == model.uploads().at(item.id).message);
    }
    EXPECT_TRUE(stateShown);
    this->button(popover, QStringLiteral("Open"))->click();
    EXPECT_EQ(desktop->openedUrls, QList<QUrl>({link}));
    this->button(popover, QStringLiteral("Copy link"))->click();
    // One copy from the finished upload and one from this press.
    EXPECT_EQ(copied.size(), 2);

    // The task has ended: cancelling now does nothing.
    this->button(popover, QStringLiteral("Cancel upload"))->click();
    EXPECT_TRUE(model.uploads().at(item.id).link.has_value());

    this->button(popover, QStringLiteral("Manage shared captures"))->click();
    EXPECT_EQ(cloudWindowsShown, 1);
    EXPECT_FALSE(button->showing());
}

TEST_F(CloudShareButtonTest, TheEditorUploadsItsRenderingUnderTheCapturesIDAndNoImageClosesThePopover)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({})));
    const CaptureItem item = storedPicture();
    // A renderer without an image must stop the press before an upload entry is made.
    CloudShareButton* empty = place(item, [] { return std::optional<QImage>(); });
    empty->click();
    EXPECT_FALSE(empty->showing());
    EXPECT_TRUE(model.uploads().empty());

    // The stored picture is 40 by 30, so the size alone tells which of the two was sent.
    QImage edited(64, 48, QImage::Format_ARGB32);
    edited.fill(Qt::red);
    CloudShareButton* editor = place(item, [edited] { return std::optional<QImage>(edited); });
    CloudShareButton* card = place(item);
    answerUploads(300);
    // The editor is pressed first, so its rendering is what goes out. The card has no renderer and
    // would send the file if it started an upload of its own.
    editor->click();
    ASSERT_TRUE(editor->showing());
    editor->popover()->close();
    // The card of the same capture follows the same upload.
    card->click();
    EXPECT_TRUE(card->showing());
    ASSERT_TRUE(eventually([&] { return !model.uploads().at(item.id).busy; }));
    EXPECT_EQ(uploadsSent(), 1);
    QFile stored(QDir(library.path()).filePath(item.filename));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray storedHash = QCryptographicHash::hash(stored.readAll(), QCryptographicHash::Sha256).toHex();
    const auto post = std::find_if(service.requests().begin(), service.requests().end(),
                                   [](const FakeCloudService::Request& request) { return request.method == "POST"; });
    // Different bytes rule out the stored file, and the decoded size then confirms the edited
    // image.
    EXPECT_NE(post->bodySha256, storedHash);
    EXPECT_EQ(QImage::fromData(post->body).size(), QSize(64, 48));
}

TEST_F(CloudShareButtonTest, AFileNameLeadingOutOfTheLibraryIsNotRead)
{
    ASSERT_NO_FATAL_FAILURE(connectWith(accountWith(10, 100), page({})));
    // A picture the index names by a path out of the library folder.
    QTemporaryDir elsewhere;
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // The outside picture really exists and can be decoded, so the refusal can't be explained by a
    // missing or broken file.
    ASSERT_TRUE(picture.save(elsewhere.filePath(QStringLiteral("outside.png"))));
    CloudShareButton* button = place(storedPicture(QDir(library.path()).relativeFilePath(elsewhere.filePath(QStringLiteral("outside.png")))));
    // The service would accept an upload, so the zero POSTs below show that the button's side
    // stopped it.
    answerUploads();
    button->click();
    // The item wasn't kept, so its id is unknown here; the first entry is the one this press made.
    ASSERT_TRUE(eventually([&] { return !model.uploads().empty() && !model.uploads().begin()->second.busy; }));
    EXPECT_EQ(model.uploads().begin()->second.message, QStringLiteral("Could not read this capture."));
    EXPECT_EQ(uploadsSent(), 0);
}

} // namespace
} // namespace vesk::test
