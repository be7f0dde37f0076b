// The bug-report form on the offscreen platform, bound to a model posting to the fake service.
#include "BugReportFixture.h"

#include "platform/Platform.h"
#include "sharing/BugReportView.h"
#include "support/Eventually.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktop.h"
#include "support/FocusVisibility.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace vesk::test {
namespace {

// Drives the bug-report form by key presses, clicks and direct edits, then compares what it shows
// with the model behind it and the requests the fake service recorded. Text goes from the editors
// into the model, and a send ends either in a notice above kept text or in a receipt that swaps
// the form for a thank-you. Answers have to be queued before the send that uses them, and because
// sending is asynchronous the tests wait on the model before checking the outcome. The view is a
// member of the derived fixture, so it is destroyed before the model it refers to.
class BugReportViewTest : public BugReportFixture {
protected:
    BugReportView view{model};
};

// Qt gives a disabled widget no keyboard focus, and Send is disabled while the description is
// empty, so the form is filled before the controls are examined.
TEST_F(BugReportViewTest, TheKeyboardFocusShowsOnEveryControlInBothAppearances)
{
    fill(QStringLiteral("Editor froze"), QStringLiteral("me@example.com"));
    view.resize(570, 610);
    view.show();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Theme::setScheme(&view, scheme);
        view.setPalette(Theme::palette(scheme));
        const QStringList unseen = controlsWithoutVisibleFocus(&view);
        // The list is empty when each control passes; otherwise the message names the appearance
        // and puts the failing controls one to a line.
        EXPECT_TRUE(unseen.isEmpty()) << (scheme == ColorScheme::dark ? "dark" : "light") << ":\n"
                                      << unseen.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(BugReportViewTest, TheCounterShowsTheUntrimmedLengthAndSendingFollowsTheRules)
{
    view.show();
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("0/2,000 characters"));
    EXPECT_FALSE(view.sendButton()->isEnabled());
    EXPECT_EQ(view.sendButton()->text(), QStringLiteral("Send report"));

    // Real key events take the path a user's typing takes, while the later setPlainText calls
    // replace the whole text at once. Both have to reach the counter and the Send button.
    QTest::keyClicks(view.descriptionEditor(), QStringLiteral("Editor froze"));
    EXPECT_EQ(model.message(), QStringLiteral("Editor froze"));
    EXPECT_TRUE(view.sendButton()->isEnabled());
    // "Editor froze" is 12 characters and the three line breaks make 15, so trailing white space
    // counts.
    view.descriptionEditor()->setPlainText(QStringLiteral("Editor froze\n\n\n"));
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("15/2,000 characters"));

    // One character past the limit: the text stays in the editor and the counter shows the excess,
    // but Send goes off.
    view.descriptionEditor()->setPlainText(QString(2001, QLatin1Char('a')));
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("2001/2,000 characters"));
    EXPECT_FALSE(view.sendButton()->isEnabled());

    // The description is made acceptable again first, so the email field is the one thing left
    // that can disable Send.
    view.descriptionEditor()->setPlainText(QStringLiteral("Editor froze"));
    QTest::keyClicks(view.emailField(), QString(255, QLatin1Char('e')));
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // Ctrl+Return does nothing while sending is not allowed.
    QTest::keyClick(view.descriptionEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(model.sending());
}

TEST_F(BugReportViewTest, AFailureShowsTheNoticeAndKeepsTheTextThenAnAcceptedReportThanks)
{
    view.show();
    view.descriptionEditor()->setPlainText(QStringLiteral("Pins lose their place."));
    view.emailField()->setText(QStringLiteral("me@example.com"));
    FakeCloudService::Answer refused;
    refused.status = 500;
    refused.body = R"({"message":"Try <b>later</b>."})";
    refused.delayMs = 100;
    // The final 1 uses this refusal up after one request, so the retry below can get a different
    // answer.
    service.answer("POST", path, refused, 1);

    // Qt matches window shortcuts in the active window, so without activation Ctrl+Return might do
    // nothing and the later checks would mislead.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(view.descriptionEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(view.sendButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(view.sendButton()->isEnabled());
    EXPECT_TRUE(view.sendingIndicator()->isVisible());
    EXPECT_FALSE(view.noticeLabel()->isVisible());

    ASSERT_TRUE(eventually([&] { return !model.sending(); }));
    EXPECT_TRUE(view.noticeLabel()->isVisible());
    // The tags in the service's message must appear as typed. Plain text format keeps QLabel from
    // detecting and rendering them as markup, and the form adds its own sentence after the
    // message.
    EXPECT_EQ(view.noticeLabel()->text(), QStringLiteral("Try <b>later</b>. Your report is still here so you can retry."));
    EXPECT_EQ(view.noticeLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.descriptionEditor()->toPlainText(), QStringLiteral("Pins lose their place."));
    EXPECT_EQ(view.emailField()->text(), QStringLiteral("me@example.com"));
    EXPECT_FALSE(view.sendingIndicator()->isVisible());
    EXPECT_EQ(view.sendButton()->text(), QStringLiteral("Send report"));

    acceptNextReport();
    view.sendButton()->click();
    // The old notice disappears on the click itself, before the new answer has arrived.
    EXPECT_FALSE(view.noticeLabel()->isVisible());
    // The receipt is an optional that is dereferenced below, so the test must stop here if none
    // came.
    ASSERT_TRUE(eventually([&] { return model.receipt().has_value(); }));
    EXPECT_TRUE(view.thankYou()->isVisible());
    EXPECT_FALSE(view.form()->isVisible());
    EXPECT_EQ(view.thanksLabel()->text(),
              QStringLiteral("Thank you. Your reference is %1. If you left an email, we can reply there.").arg(*model.receipt()));
    EXPECT_TRUE(view.thanksLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Starting another report empties the description and its counter but keeps the email address.
    view.anotherButton()->click();
    EXPECT_TRUE(view.form()->isVisible());
    EXPECT_TRUE(view.descriptionEditor()->toPlainText().isEmpty());
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("0/2,000 characters"));
    EXPECT_EQ(view.emailField()->text(), QStringLiteral("me@example.com"));
}

TEST_F(BugReportViewTest, AFormOpenedAgainShowsTheModelAndTheMailLinkAddressesSupport)
{
    // The model is filled before the second view exists, so that view has to read its starting
    // text from the model when it is built.
    model.setMessage(QStringLiteral("Typed before the window closed."));
    model.setEmail(QStringLiteral("me@example.com"));
    BugReportView reopened(model);
    EXPECT_EQ(reopened.descriptionEditor()->toPlainText(), model.message());
    EXPECT_EQ(reopened.emailField()->text(), model.email());

    auto desktop = std::make_shared<FakeDesktop>();
    Platform::setDesktop(desktop);
    QPushButton* mail = nullptr;
    for (QPushButton* button : reopened.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Email support instead")) mail = button;
    }
    ASSERT_NE(mail, nullptr);
    mail->click();
    ASSERT_EQ(desktop->openedUrls.size(), 1);
    // Fully encoded, the square brackets of the subject read %5B and %5D and its spaces %20.
    EXPECT_EQ(desktop->openedUrls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@vesk.app?subject=%5BVesk%5D%20Bug%20report"));
    // This view is never shown, so isVisible() would be false whatever the form did. isHidden()
    // tells whether the label itself is hidden.
    EXPECT_TRUE(reopened.noticeLabel()->isHidden());

    // A desktop without a mail program: the address is shown and copied instead.
    auto clipboard = std::make_shared<FakeClipboard>();
    Platform::setClipboard(clipboard);
    desktop->opensLinks = false;
    mail->click();
    // The platform is reset before the checks, and the local shared pointer keeps the fake
    // clipboard alive so its text can still be read.
    Platform::setDesktop(nullptr);
    Platform::setClipboard(nullptr);
    EXPECT_EQ(clipboard->storedText, QStringLiteral("support@vesk.app"));
    EXPECT_FALSE(reopened.noticeLabel()->isHidden());
    EXPECT_EQ(reopened.noticeLabel()->text(), QStringLiteral("No email app could open the link. support@vesk.app is copied to the clipboard."));
    EXPECT_EQ(reopened.descriptionEditor()->toPlainText(), model.message());
}

} // namespace
} // namespace vesk::test
