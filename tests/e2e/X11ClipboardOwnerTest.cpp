// A picture held on the clipboard by its own X connection and thread: other programs take it whole while the
// thread that offered it does something else, it is given up to the next program that copies, and a
// clipboard manager gets it at the end.
#include "platform/X11ClipboardOwner.h"
#include "platform/X11ClipboardReader.h"
#include "support/BuiltProgram.h"
#include "support/ClipboardManager.h"
#include "support/RandomBytes.h"
#include "support/SelectionWindow.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using vesk::Clipboard;
using vesk::X11ClipboardOwner;
using vesk::X11ClipboardReader;
using vesk::test::XvfbSession;
using vesk::test::atomNamed;

namespace {

xcb_window_t clipboardOwner(xcb_connection_t* c)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, "CLIPBOARD")), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// A reader on a connection of its own that takes a picture sent in pieces one piece at a time, so it can give
// up midway and ask again into the same window and property, as Qt's and GTK's readers and clipboard managers do.
class PieceReader {
public:
    explicit PieceReader(const QString& display)
        : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        property_ = atomNamed(c_, "PIECES");
    }
    ~PieceReader() { xcb_disconnect(c_); }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    xcb_window_t window() const { return window_; }

    // Asks for the picture and takes at most that many pieces of it; what it took, or nothing when refused.
    std::optional<QByteArray> read(int pieces = std::numeric_limits<int>::max())
    {
        xcb_convert_selection(c_, window_, atomNamed(c_, "CLIPBOARD"), atomNamed(c_, "image/png"), property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        // Pieces of a transfer given up before are passed over with the events ahead of the answer.
        bool refused = false;
        waitFor([&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            refused = reinterpret_cast<const xcb_selection_notify_event_t*>(event)->property == XCB_NONE;
            return true;
        });
        if (refused) return std::nullopt;
        QByteArray data;
        const auto [type, first] = take();
        if (type != atomNamed(c_, "INCR")) return first;
        for (int i = 0; i < pieces; ++i) {
            waitFor([&](const xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            const QByteArray piece = take().second;
            if (piece.isEmpty()) return data;
            data += piece;
        }
        return data;
    }

private:
    void waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted)
    {
        while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) {
            const bool found = wanted(event);
            std::free(event);
            if (found) return;
        }
    }

    // The property's type and value, deleted once read.
    std::pair<xcb_atom_t, QByteArray> take()
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (!reply) return {XCB_NONE, {}};
        std::pair<xcb_atom_t, QByteArray> taken{
            reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply))};
        std::free(reply);
        xcb_flush(c_);
        return taken;
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
};

class X11ClipboardOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.isRunning()) << "Xvfb did not start"; }

    // What xclip reads from the clipboard as that type, or nothing when it is refused.
    std::optional<QByteArray> xclipReads(const QString& type) const
    {
        QProcess xclip;
        xclip.setProcessEnvironment(x.environment());
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                                              QStringLiteral("-o")});
        // Blocks this thread, the one that offered the picture, for the whole transfer.
        if (!xclip.waitForFinished(120000) || xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
        return xclip.readAllStandardOutput();
    }

    // Another program copying the words; true once it holds the clipboard.
    bool xclipCopies(const QByteArray& words) const
    {
        QProcess xclip;
        xclip.setProcessEnvironment(x.environment());
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
        if (!xclip.waitForStarted()) return false;
        xclip.write(words);
        xclip.closeWriteChannel();
        return xclip.waitForFinished() && xclip.exitCode() == 0;
    }

    // Offers the content and waits until the X server has answered the offer; true once it made the owner.
    bool offered(X11ClipboardOwner& owner, const QList<X11ClipboardOwner::Format>& formats)
    {
        const quint64 offer = owner.offer(formats);
        return vesk::test::waitUntil([&] { return answered >= offer; }) && taken >= offer;
    }

    // Called back from the owner's thread.
    void settled(quint64 offer, bool made)
    {
        if (made) taken = offer;
        answered = offer;
    }

    // Starts a process that copies a picture of that size through the platform clipboard; its window, once copied.
    xcb_window_t startOwnPaste(qint64 bytes)
    {
        own.setProcessEnvironment(x.environment());
        vesk::test::startBuiltProgram(own, QStringLiteral("clipboard_own_paste"), {QString::number(bytes)});
        const QList<QByteArray> copied = ownPasteSays().split(' ');
        return copied.size() == 2 && copied[0] == "COPIED" ? xcb_window_t(copied[1].toULong()) : xcb_window_t(XCB_NONE);
    }

    // Asks that process to paste, as a key press would, behind what the connection asked before.
    static void askToPaste(xcb_connection_t* c, xcb_window_t copier)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = copier;
        message.type = atomNamed(c, "VESK_PASTE");
        xcb_send_event(c, 0, copier, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }

    // The process's next line, without its end.
    QByteArray ownPasteSays()
    {
        while (!own.canReadLine() && own.waitForReadyRead(30000)) {
        }
        return own.readLine().trimmed();
    }

    void TearDown() override
    {
        if (own.state() == QProcess::NotRunning) return;
        own.closeWriteChannel();
        EXPECT_TRUE(own.waitForFinished(30000)) << "the copying process did not end with its input";
    }

    XvfbSession x;
    QProcess own;
    std::atomic<int> losses{0};
    std::atomic<quint64> answered{0};
    std::atomic<quint64> taken{0};
};

} // namespace

TEST_F(X11ClipboardOwnerTest, ServesALargePictureWholeWhileTheOfferingThreadIsBusy)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    // Far larger than the largest X request, so it goes out in pieces.
    const QByteArray png = vesk::test::randomBytes(40 * 1024 * 1024 + 3, 11);
    ASSERT_TRUE(offered(owner, {{"image/png", png}}));
    EXPECT_TRUE(owner.owns());

    const std::optional<QByteArray> read = xclipReads(QStringLiteral("image/png"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), png.size());
    EXPECT_TRUE(*read == png);
    // This process's own paste reads it over X like any other program.
    const Clipboard::Content pasted = X11ClipboardReader::read(x.display(), {});
    EXPECT_TRUE(pasted.refusal.isEmpty()) << pasted.refusal.toStdString();
    EXPECT_TRUE(pasted.picture == png);

    EXPECT_EQ(xclipReads(QStringLiteral("TARGETS")), QByteArray("image/png\nTARGETS\nMULTIPLE\nTIMESTAMP\n"));
    EXPECT_FALSE(xclipReads(QStringLiteral("UTF8_STRING")));
    // A small picture replaces it and goes out in one piece.
    ASSERT_TRUE(offered(owner, {{"image/png", "small"}}));
    EXPECT_EQ(xclipReads(QStringLiteral("image/png")), QByteArray("small"));
    EXPECT_EQ(losses, 0);
}

TEST_F(X11ClipboardOwnerTest, AReaderThatGaveUpMidTransferGetsTheWholePictureWhenItAsksAgain)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    const QByteArray png = vesk::test::randomBytes(6 * 1024 * 1024 + 5, 3);
    ASSERT_TRUE(offered(owner, {{"image/png", png}}));

    // Asking again on the same window and property, as Qt's and GTK's readers do.
    {
        PieceReader reader(x.display());
        EXPECT_EQ(reader.read(3).value_or(QByteArray()).size(), 3 * 256 * 1024);
        const std::optional<QByteArray> again = reader.read();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->size(), png.size());
        EXPECT_TRUE(*again == png);
    }

    // A reader that gives up and goes away; the X server hands its window's id to the next program that connects.
    xcb_connection_t* watcher = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    std::optional<PieceReader> gone(std::in_place, x.display());
    const xcb_window_t window = gone->window();
    EXPECT_FALSE(gone->read(2).value_or(QByteArray()).isEmpty());
    gone.reset();
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(watcher, xcb_get_window_attributes(watcher, window), nullptr);
        std::free(attributes);
        return attributes == nullptr;
    }));
    PieceReader next(x.display());
    EXPECT_EQ(next.window(), window) << "the X server gave the next reader another window";
    const std::optional<QByteArray> read = next.read();
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == png) << read->size() << " bytes of " << png.size();
    xcb_disconnect(watcher);

    // xclip cut short, then asked again.
    QProcess cut;
    cut.setProcessEnvironment(x.environment());
    cut.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                        QStringLiteral("image/png"), QStringLiteral("-o")});
    ASSERT_TRUE(cut.waitForStarted());
    QThread::msleep(50);
    cut.kill();
    cut.waitForFinished();
    const std::optional<QByteArray> whole = xclipReads(QStringLiteral("image/png"));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == png) << whole->size() << " bytes of " << png.size();
    EXPECT_EQ(losses, 0);
}

TEST_F(X11ClipboardOwnerTest, AProgramTakingTheClipboardWithTheOwnersOwnTimeLeavesTheOwnerKnowingTruly)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    ASSERT_TRUE(offered(owner, {{"image/png", "first"}}));
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    const xcb_window_t owners = clipboardOwner(c);
    ASSERT_NE(owners, xcb_window_t(XCB_NONE));
    // The owner takes the clipboard with the time of a property change on its window: another program seeing
    // that change takes the clipboard with the same time, before or after the owner's request, as it happens.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, owners, XCB_CW_EVENT_MASK, &events);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const xcb_atom_t clipboard = atomNamed(c, "CLIPBOARD");
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const quint64 offer = owner.offer({{"image/png", QByteArray::number(trial)}});
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (time != XCB_CURRENT_TIME) break;
        }
        xcb_set_selection_owner(c, other, clipboard, time);
        xcb_flush(c);
        ASSERT_TRUE(vesk::test::waitUntil([&] { return answered >= offer; }));
        EXPECT_TRUE(vesk::test::waitUntil([&] { return owner.owns() == (clipboardOwner(c) == owners); }, 3000))
            << "owns " << owner.owns() << ", the X server names " << (clipboardOwner(c) == owners ? "it" : "the other");
        if (owner.owns() && trial % 10 == 0) {
            EXPECT_EQ(xclipReads(QStringLiteral("image/png")), QByteArray::number(trial));
        }
    }
    xcb_disconnect(c);
}

TEST_F(X11ClipboardOwnerTest, TheProcesssOwnPasteReadsItsCopyFromMemory)
{
    const xcb_window_t copier = startOwnPaste(40 * 1024 * 1024);
    ASSERT_NE(copier, xcb_window_t(XCB_NONE));
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        return x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                               QStringLiteral("TARGETS"), QStringLiteral("-o")})
            .value_or(QString())
            .contains(QStringLiteral("image/png"));
    }));

    // With the X server held by another client, a paste that asked it anything would wait until the end.
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    xcb_grab_server(c);
    askToPaste(c, copier);
    const QByteArray decided = ownPasteSays();
    const QByteArray pasted = ownPasteSays();
    xcb_ungrab_server(c);
    xcb_disconnect(c);
    EXPECT_EQ(decided.toStdString(), "DECIDED");
    EXPECT_EQ(pasted.toStdString(), "PASTED own own");
}

// Another program copies and a paste is pressed at once, while the owner's thread cannot yet have heard (the
// copying program holds the X server, so the owner cannot ask who holds the clipboard now): the paste takes that
// program's picture, not the process's own earlier copy.
TEST_F(X11ClipboardOwnerTest, APastePressedJustAfterAnotherProgramCopiedTakesThatProgramsPicture)
{
    const xcb_window_t copier = startOwnPaste(1024);
    ASSERT_NE(copier, xcb_window_t(XCB_NONE));
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    ASSERT_TRUE(vesk::test::waitUntil([&] { return clipboardOwner(c) != XCB_NONE; })) << "the copy did not take the clipboard";

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const xcb_atom_t targets = atomNamed(c, "TARGETS");
    const xcb_atom_t png = atomNamed(c, "image/png");
    xcb_grab_server(c);
    xcb_set_selection_owner(c, other, atomNamed(c, "CLIPBOARD"), XCB_CURRENT_TIME);
    askToPaste(c, copier);
    EXPECT_EQ(ownPasteSays().toStdString(), "DECIDED");
    xcb_ungrab_server(c);
    xcb_flush(c);

    // The other program answers the paste's requests until it is done.
    while (!own.canReadLine() && own.state() == QProcess::Running) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                xcb_atom_t answer = request->property;
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, png};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, XCB_ATOM_ATOM, 32, 2, offered);
                } else if (request->target == png) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, png, 8, 6, "theirs");
                } else {
                    answer = XCB_NONE;
                }
                vesk::test::answerRequest(c, *request, answer);
            }
            std::free(event);
        }
        xcb_flush(c);
        own.waitForReadyRead(10);
    }
    EXPECT_EQ(own.readLine().trimmed().toStdString(), "PASTED theirs theirs");
    xcb_disconnect(c);
}

TEST_F(X11ClipboardOwnerTest, AMultipleRequestIsAnsweredPairByPairOrRefusedWholeWhenTooLong)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    ASSERT_TRUE(offered(owner, {{"image/png", "picture"}}));
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const xcb_atom_t pairType = atomNamed(c, "ATOM_PAIR");
    const xcb_atom_t list = atomNamed(c, "PAIRS");
    const xcb_atom_t png = atomNamed(c, "image/png");
    const xcb_atom_t text = atomNamed(c, "UTF8_STRING");
    const xcb_atom_t first = atomNamed(c, "FIRST");
    const xcb_atom_t second = atomNamed(c, "SECOND");
    const auto property = [&](xcb_atom_t name) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    };
    // The property the answer names, or none.
    const auto ask = [&](const std::vector<xcb_atom_t>& pairs) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, list, pairType, 32, uint32_t(pairs.size()), pairs.data());
        xcb_convert_selection(c, window, atomNamed(c, "CLIPBOARD"), atomNamed(c, "MULTIPLE"), list, XCB_CURRENT_TIME);
        xcb_flush(c);
        xcb_atom_t answered = XCB_NONE;
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            if (notify) answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
            std::free(event);
            if (notify) return answered;
        }
        return answered;
    };

    EXPECT_EQ(ask({png, first, text, second}), list);
    EXPECT_EQ(property(first), QByteArray("picture"));
    const QByteArray pairs = property(list);
    ASSERT_EQ(pairs.size(), qsizetype(4 * sizeof(xcb_atom_t)));
    EXPECT_EQ(reinterpret_cast<const xcb_atom_t*>(pairs.constData())[3], xcb_atom_t(XCB_NONE)) << "no text is offered";

    std::vector<xcb_atom_t> many;
    for (int i = 0; i < 65; ++i) many.insert(many.end(), {png, first});
    EXPECT_EQ(ask(many), xcb_atom_t(XCB_NONE));
    xcb_disconnect(c);
}

TEST_F(X11ClipboardOwnerTest, AnotherProgramCopyingTakesTheClipboardOver)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    ASSERT_TRUE(offered(owner, {{"image/png", "picture"}}));

    ASSERT_TRUE(xclipCopies("copied text"));
    ASSERT_TRUE(vesk::test::waitUntil([&] { return !owner.owns(); }));
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(xclipReads(QStringLiteral("UTF8_STRING")), QByteArray("copied text"));

    // Taken back with the next copy.
    ASSERT_TRUE(offered(owner, {{"image/png", "again"}}));
    EXPECT_TRUE(owner.owns());
    EXPECT_EQ(xclipReads(QStringLiteral("image/png")), QByteArray("again"));
}

// As a hostile program might: ask for a picture served in pieces into the owner's own window and leave it
// there, and put a value of another type where the owner notes the times it takes the clipboard with.
TEST_F(X11ClipboardOwnerTest, NoRequestOfAnotherProgramStopsTheNextCopy)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    ASSERT_TRUE(offered(owner, {{"image/png", vesk::test::randomBytes(1024 * 1024, 5)}}));
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    const xcb_window_t owners = clipboardOwner(c);
    ASSERT_NE(owners, xcb_window_t(XCB_NONE));
    xcb_convert_selection(c, owners, atomNamed(c, "CLIPBOARD"), atomNamed(c, "image/png"), atomNamed(c, "TAKEN"), XCB_CURRENT_TIME);
    const xcb_atom_t word = XCB_ATOM_NONE;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, owners, atomNamed(c, "VESK_CLIPBOARD_TIME"), XCB_ATOM_ATOM, 32, 1, &word);
    xcb_flush(c);
    // Past the time a reader may stay silent, after which a transfer to it ends.
    QThread::sleep(6);

    const QByteArray png = vesk::test::randomBytes(2 * 1024 * 1024, 6);
    ASSERT_TRUE(offered(owner, {{"image/png", png}})) << "the copy did not take the clipboard";
    EXPECT_TRUE(owner.owns());
    EXPECT_EQ(clipboardOwner(c), owners);
    const std::optional<QByteArray> read = xclipReads(QStringLiteral("image/png"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == png);
    xcb_disconnect(c);
}

// A copy whose taking of the clipboard the X server never reports (another program destroyed the owner's
// window) is reported as not made, so it can go out another way, and not counted as held.
TEST_F(X11ClipboardOwnerTest, ACopyTheXServerNeverAnswersIsReportedAsNotMade)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; }, [this](quint64 offer, bool made) { settled(offer, made); });
    ASSERT_TRUE(offered(owner, {{"image/png", "first"}}));
    xcb_connection_t* c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    xcb_destroy_window(c, clipboardOwner(c));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);

    EXPECT_FALSE(offered(owner, {{"image/png", "second"}}));
    EXPECT_FALSE(owner.owns());
}

// The copy is made just before the end, before the X server has made the owner the clipboard's.
TEST_F(X11ClipboardOwnerTest, ACopyMadeJustBeforeTheEndReachesTheClipboardManager)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        vesk::test::ClipboardManager manager(x.display());
        ASSERT_TRUE(manager.isRunning());
        const QByteArray png = vesk::test::randomBytes(512 * 1024, quint32(round));
        {
            X11ClipboardOwner owner(x.display(), [] {}, [](quint64, bool) {});
            owner.offer({{"image/png", png}});
        }
        const vesk::test::ClipboardManager::Outcome outcome = manager.finish();
        EXPECT_EQ(outcome.asked, QByteArray("SAVE_TARGETS"));
        EXPECT_TRUE(outcome.saved.picture == png) << outcome.saved.picture.size() << " bytes kept " << outcome.saved.refusal.toStdString();
    }
}

TEST_F(X11ClipboardOwnerTest, AClipboardManagerKeepsThePictureAtTheEnd)
{
    vesk::test::ClipboardManager manager(x.display());
    ASSERT_TRUE(manager.isRunning());
    const QByteArray png = vesk::test::randomBytes(1024 * 1024, 11);
    {
        X11ClipboardOwner owner(x.display(), [] {}, [this](quint64 offer, bool made) { settled(offer, made); });
        EXPECT_TRUE(offered(owner, {{"image/png", png}}));
    }
    // The owner's end waits for the manager's answer, unless it never asked.
    const vesk::test::ClipboardManager::Outcome outcome = manager.finish();
    EXPECT_EQ(outcome.asked, QByteArray("SAVE_TARGETS"));
    EXPECT_TRUE(outcome.saved.refusal.isEmpty()) << outcome.saved.refusal.toStdString();
    EXPECT_TRUE(outcome.saved.picture == png);
}

TEST_F(X11ClipboardOwnerTest, CopiesThroughThePlatformClipboardCountOnceAndTheLastWins)
{
    QProcess copier;
    copier.setProcessEnvironment(x.environment());
    copier.start(vesk::test::builtProgram(QStringLiteral("clipboard_generations")), {});
    ASSERT_TRUE(copier.waitForStarted());
    while (!copier.canReadLine() && copier.waitForReadyRead(30000)) {
    }
    // Once for each copy: Qt's news of the owner taking the clipboard would make a later copy look superseded.
    EXPECT_EQ(copier.readLine().trimmed(), QByteArray("COPIED 2"));
    // The words copied right after the picture replace it.
    EXPECT_EQ(xclipReads(QStringLiteral("UTF8_STRING")), QByteArray("Grüße"));
    EXPECT_FALSE(xclipReads(QStringLiteral("image/png")));

    ASSERT_TRUE(xclipCopies("copied text"));
    ASSERT_TRUE(copier.waitForFinished(30000)) << "another program's copy did not change the generation";
    EXPECT_TRUE(copier.readAll().startsWith("TAKEN ")) << "the copier ended without a report";
}
