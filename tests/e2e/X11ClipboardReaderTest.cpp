// Another program's clipboard read over the reader's own X connection, as a paste does, against xclip and
// against an owner that never answers.
#include "platform/X11ClipboardReader.h"
#include "support/RandomBytes.h"
#include "support/SelectionWindow.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

using vesk::Clipboard;
using vesk::X11ClipboardReader;
using vesk::test::XvfbSession;

namespace {

// An owner that sends its picture in pieces of one byte, each a while after the reader asked for it: never
// silent long enough to be taken as not answering. It may first send a burst at full speed.
class TricklingOwner {
public:
    // Takes the clipboard before it returns, so a test may read as soon as the object exists. With
    // the default burst of 0 the first piece is already a single late byte.
    TricklingOwner(const QString& display, std::chrono::milliseconds gap, int burst = 0)
        : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
        , gap_(gap)
        , burst_(burst)
    {
        const char name[] = "CLIPBOARD";
        // The length leaves out the terminating zero: 9 for CLIPBOARD. The result is stored before
        // the thread starts and is not written again, so owned() needs no lock.
        owned_ = vesk::test::ownSelection(c_, name, sizeof name - 1) != XCB_NONE;
        // From here until the join, the thread is the one using the connection.
        thread_ = std::thread([this] { run(); });
    }
    ~TricklingOwner()
    {
        // The thread sees this within about one 10 ms poll. It has to be joined before the
        // disconnect, because run() uses the connection up to its last turn.
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }
    TricklingOwner(const TricklingOwner&) = delete;
    TricklingOwner& operator=(const TricklingOwner&) = delete;

    bool owned() const { return owned_; }
    // When the last piece of the burst went out, once it did.
    std::optional<std::chrono::steady_clock::time_point> burstEnded() const
    {
        const std::lock_guard lock(mutex_);
        return burstEnded_;
    }

private:
    // Plays the owner's side of an incremental transfer. A request for the picture is answered
    // with an INCR marker, and then each deletion of the property by the reader calls for the next
    // piece. An empty piece would end the transfer. None is ever sent, so the reader can't finish
    // and has to give up by its own limits.
    void run()
    {
        const xcb_atom_t targets = vesk::test::atomNamed(c_, "TARGETS");
        const xcb_atom_t png = vesk::test::atomNamed(c_, "image/png");
        const xcb_atom_t incremental = vesk::test::atomNamed(c_, "INCR");
        xcb_window_t reader = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        const QByteArray burstBytes(256 * 1024, 'b');
        int sent = 0;
        // The next byte's time; none while the reader has not asked for it.
        const auto none = std::chrono::steady_clock::time_point::max();
        // The latest possible time stands for no byte due, so the comparison further down needs no
        // separate flag.
        std::chrono::steady_clock::time_point due = none;
        while (!stop_) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                // The top bit only marks events sent by another client, so it is masked off before
                // the type is compared.
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                    xcb_atom_t answer = request->property;
                    if (request->target == targets) {
                        // The list of types on offer has a single entry, image/png.
                        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, request->property, XCB_ATOM_ATOM, 32, 1, &png);
                    } else if (request->target == png) {
                        reader = request->requestor;
                        property = request->property;
                        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                        // Property changes on the reader's window are reported only to clients
                        // that select them. This is done before the request is answered, so the
                        // reader's first deletion can't be missed. The event mask is kept per
                        // client, so the reader's own selection stays as it was.
                        xcb_change_window_attributes(c_, reader, XCB_CW_EVENT_MASK, &events);
                        const auto size = uint32_t(burst_ + 1024 * 1024);
                        // The marker carries a lower bound for the size: 1 MiB more than the
                        // burst, so 17 MiB for a burst of 16 MiB.
                        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, reader, property, incremental, 32, 1, &size);
                    } else {
                        answer = XCB_NONE;
                    }
                    vesk::test::answerRequest(c_, *request, answer);
                } else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    // A deletion says that the reader has taken the last piece. This owner's own
                    // writes are reported here too, as new values, and must not count as a request
                    // for more.
                    if (notify->window == reader && notify->atom == property && notify->state == XCB_PROPERTY_DELETE) {
                        if (sent < burst_) {
                            // A burst of 16 MiB goes out as 64 pieces of 256 KiB, each after the
                            // reader has deleted the one before.
                            const int length = std::min(burst_ - sent, 256 * 1024);
                            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, reader, property, png, 8, uint32_t(length), burstBytes.constData());
                            sent += length;
                            // Reached once at most, since later deletions take the other branch.
                            // Without a burst it is never reached and burstEnded() stays empty.
                            if (sent == burst_) {
                                const std::lock_guard lock(mutex_);
                                burstEnded_ = std::chrono::steady_clock::now();
                            }
                        } else {
                            // The gap runs from the deletion, so the time the reader takes over a
                            // piece adds to the wait.
                            due = std::chrono::steady_clock::now() + gap_;
                        }
                    }
                }
                std::free(event);
            }
            if (std::chrono::steady_clock::now() >= due) {
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, reader, property, png, 8, 1, "x");
                // One byte for each deletion: the next waits until the reader has taken this one.
                due = none;
            }
            // Requests wait in xcb's buffer until flushed; without this the reader might never see
            // the answer or the pieces.
            xcb_flush(c_);
            // Wakes for news from the server, or after 10 ms at the latest, which bounds how late
            // a due byte or the stop is noticed.
            pollfd socket{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&socket, 1, 10);
        }
    }

    xcb_connection_t* c_;
    const std::chrono::milliseconds gap_;
    const int burst_;
    bool owned_ = false;
    mutable std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> burstEnded_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class X11ClipboardReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.isRunning()) << "Xvfb did not start"; }

    // Also called in the middle of a test, to end one owner before the next offer. The X server
    // drops the selection when its owner goes, so the clipboard is then empty.
    void TearDown() override
    {
        if (owner.state() != QProcess::NotRunning) {
            owner.kill();
            owner.waitForFinished();
        }
    }

    // xclip holds the bytes on the clipboard as that type until the test ends.
    void offer(const QByteArray& bytes, const QString& type)
    {
        const QString path = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("offered"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed first, so that every byte is in the file before xclip reads it.
        file.close();
        owner.setProcessEnvironment(x.environment());
        // With -quiet xclip stays in the foreground, so the process held here is the owner itself
        // and killing it gives up the clipboard.
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), type, QStringLiteral("-i"), path});
        ASSERT_TRUE(owner.waitForStarted());
        // A started process need not own the clipboard yet, so the types on offer are asked for
        // until the new one appears. A failed query counts as an empty list and is tried again.
        ASSERT_TRUE(vesk::test::waitUntil([&] {
            return x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                   QStringLiteral("TARGETS"), QStringLiteral("-o")})
                .value_or(QString())
                .contains(type);
        })) << "xclip did not take the clipboard";
    }

    Clipboard::Content read(X11ClipboardReader::Limits limits = {}) const { return X11ClipboardReader::read(x.display(), limits); }

    // Declared before the owner and so destroyed after it: xclip's process is gone before the
    // display it uses.
    XvfbSession x;
    QProcess owner;
};

} // namespace

TEST_F(X11ClipboardReaderTest, TakesAPictureWholeEvenOneTooLargeForOneProperty)
{
    // Larger than the largest request, so it comes in pieces.
    const QByteArray picture = vesk::test::randomBytes(24 * 1024 * 1024, 7);
    offer(picture, QStringLiteral("image/png"));
    const Clipboard::Content content = read();
    EXPECT_TRUE(content.refusal.isEmpty()) << content.refusal.toStdString();
    EXPECT_EQ(content.picture.size(), picture.size());
    EXPECT_TRUE(content.picture == picture);

    // The same 24 MiB picture against a bound of 4 MiB: it is refused as a whole, with no part
    // handed over. The sentence counts a MB as 1024 * 1024 bytes.
    const Clipboard::Content bounded = read({.maxBytes = 4 * 1024 * 1024});
    EXPECT_TRUE(bounded.picture.isEmpty());
    EXPECT_EQ(bounded.refusal, QStringLiteral("The clipboard holds more than 4 MB, too much to paste."));
}

TEST_F(X11ClipboardReaderTest, TakesAnyPictureTypeAndTheFilesNamed)
{
    // These bytes are no valid bitmap, which shows that the reader passes on what it was given
    // without decoding it.
    offer("BM not really", QStringLiteral("image/bmp"));
    EXPECT_EQ(read().picture, QByteArray("BM not really"));
    TearDown();

    // Three lines give two files, in their order: the line starting with # is skipped and %20
    // becomes a space.
    offer("file:///tmp/a%20b.png\r\n# a comment\r\nfile:///tmp/c.png\r\n", QStringLiteral("text/uri-list"));
    Clipboard::Content content = read();
    EXPECT_TRUE(content.picture.isEmpty());
    EXPECT_EQ(content.files, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))}));
    TearDown();

    // Text alone, or nothing at all, is no picture and no refusal either.
    offer("just text", QStringLiteral("UTF8_STRING"));
    content = read();
    EXPECT_TRUE(content.picture.isEmpty() && content.files.isEmpty() && content.refusal.isEmpty());
    TearDown();
    content = read();
    EXPECT_TRUE(content.picture.isEmpty() && content.files.isEmpty() && content.refusal.isEmpty());
}

TEST_F(X11ClipboardReaderTest, AnOwnerThatNeverAnswersIsGivenUpWithASentence)
{
    // An owner that takes the clipboard and then reads no request.
    xcb_connection_t* silent = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(silent), 0);
    const char name[] = "CLIPBOARD";
    // The cast gives both sides of the comparison the same type.
    ASSERT_NE(vesk::test::ownSelection(silent, name, sizeof name - 1), xcb_window_t(XCB_NONE));

    // Nothing comes back on this connection, so only the silence limit, cut to 300 ms here, can
    // end the read.
    const Clipboard::Content content = read({.silence = std::chrono::milliseconds(300)});
    EXPECT_TRUE(content.picture.isEmpty());
    EXPECT_EQ(content.refusal,
              QStringLiteral("The program holding the clipboard did not answer. Copy the picture again, then paste it here."));
    // Kept open until the read is over: closing it sooner would release the selection, and the
    // reader would find an empty clipboard instead of a mute owner.
    xcb_disconnect(silent);
}

TEST_F(X11ClipboardReaderTest, AnOwnerTricklingItsPictureIsGivenUpWithWhatItSent)
{
    // A byte every 150 ms keeps well inside the 2 second silence limit, yet makes about 13 bytes
    // in that time where the slowest rate asks for 2048. Only the rate can end this read.
    const TricklingOwner trickling(x.display(), std::chrono::milliseconds(150));
    ASSERT_TRUE(trickling.owned());
    const Clipboard::Content content = read({.silence = std::chrono::milliseconds(2000), .slowestRate = 1024});
    EXPECT_TRUE(content.picture.isEmpty());
    // The number of bytes depends on timing, so only the text around it is compared.
    EXPECT_TRUE(content.refusal.startsWith(QStringLiteral("The program holding the clipboard sent only ")) &&
                content.refusal.endsWith(QStringLiteral(" bytes in 2 seconds, too slowly to paste. Copy the picture again, then paste it here.")))
        << content.refusal.toStdString();
}

// 16 MB at full speed, then a byte a second: averaged from the start of the read, the burst would have paid for
// a minute of trickling at the slowest rate.
TEST_F(X11ClipboardReaderTest, AnOwnerThatStallsAfterAFastStartIsGivenUpSoonAfterTheStall)
{
    const int burst = 16 * 1024 * 1024;
    // The gap of 1 second is again shorter than the silence limit of 2 seconds, so the stall has
    // to be noticed by the rate.
    const TricklingOwner trickling(x.display(), std::chrono::milliseconds(1000), burst);
    ASSERT_TRUE(trickling.owned());
    const Clipboard::Content content = read({.silence = std::chrono::milliseconds(2000)});
    // Taken right after the read returns, so the checks below don't add to the time measured.
    const auto given = std::chrono::steady_clock::now();
    EXPECT_TRUE(content.picture.isEmpty());
    // The few bytes that trickle in after the burst are too small to change 16.0 at one decimal.
    EXPECT_TRUE(content.refusal.startsWith(QStringLiteral("The program holding the clipboard sent only 16.0 MB in ")) &&
                content.refusal.endsWith(QStringLiteral(" seconds, too slowly to paste. Copy the picture again, then paste it here.")))
        << content.refusal.toStdString();
    const std::optional<std::chrono::steady_clock::time_point> stalled = trickling.burstEnded();
    ASSERT_TRUE(stalled) << "the burst did not end";
    // The silence bound after the stall, with room for a busy machine: far from the minute the burst bought.
    EXPECT_LT(given - *stalled, std::chrono::seconds(20));
}
