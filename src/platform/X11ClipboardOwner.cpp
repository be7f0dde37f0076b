#include "platform/X11ClipboardOwner.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vesk {

namespace {

using Clock = std::chrono::steady_clock;

// Small enough that no single write keeps the X server from other clients for long.
constexpr qsizetype piece = 256 * 1024;
// A reader that stops taking pieces for this long has gone away.
constexpr std::chrono::seconds silentReader{5};
// How long a clipboard manager may take to keep the picture at the end.
constexpr std::chrono::seconds handOverBound{5};
// How long the X server may take to answer an offer's property change before the offer counts as refused, so
// the copy goes out another way rather than hang on a change whose news never comes.
constexpr std::chrono::seconds settleBound{3};
// A MULTIPLE request listing more pairs than this is refused whole.
constexpr int maxPairs = 64;
// A reader being served is watched for its deletions of each piece and for its window's end.
constexpr uint32_t readerEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// X server time wraps around every 49.7 days: a time counts as earlier when it lies less than half that behind.
bool earlier(xcb_timestamp_t time, xcb_timestamp_t than)
{
    return int32_t(time - than) < 0;
}

// An incremental transfer under way: the next piece goes out when the reader deletes the last one.
struct Outgoing {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray data;
    qsizetype sent;
    Clock::time_point deadline;
};

} // namespace

class X11ClipboardOwner::Server {
public:
    Server(const QString& display, std::function<void()> lost, std::function<void(quint64, bool)> settled)
        : x_(display)
        , lost_(std::move(lost))
        , settled_(std::move(settled))
        , clipboard_(x_.atom("CLIPBOARD"))
        , manager_(x_.atom("CLIPBOARD_MANAGER"))
        , saveTargets_(x_.atom("SAVE_TARGETS"))
        , targets_(x_.atom("TARGETS"))
        , timestamp_(x_.atom("TIMESTAMP"))
        , multiple_(x_.atom("MULTIPLE"))
        , atomPair_(x_.atom("ATOM_PAIR"))
        , incremental_(x_.atom("INCR"))
        , stamp_(x_.atom("VESK_CLIPBOARD_TIME"))
    {
        // A property change on it gives a server time to take the clipboard with.
        window_ = x_.createPropertyWindow();
        xcb_flush(x_.get());
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw PlatformError(QStringLiteral("Could not set up the clipboard."));
        thread_ = std::thread([this] { run(); });
    }

    ~Server()
    {
        {
            const std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake();
        thread_.join();
        xcb_destroy_window(x_.get(), window_);
        xcb_flush(x_.get());
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    quint64 offer(const QList<X11ClipboardOwner::Format>& formats)
    {
        quint64 ask = 0;
        {
            const std::lock_guard lock(mutex_);
            ask = ++asked_;
            if (!stopped_) {
                offered_ = formats;
                owns_ = true;
                wake();
                return ask;
            }
        }
        settled_(ask, false);
        return ask;
    }

    bool owns() const { return owns_; }
    xcb_window_t window() const { return window_; }

private:
    void wake() const { [[maybe_unused]] const ssize_t written = ::write(wake_[1], "w", 1); }

    void run()
    {
        xcb_connection_t* c = x_.get();
        std::optional<Clock::time_point> handOverEnd;
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (asked_ > requested_) {
                    requested_ = asked_;
                    requestedAt_ = Clock::now();
                    pending_ = std::exchange(offered_, {});
                    // A replacement, not an addition: another client's value of another type cannot make it fail.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, stamp_, XCB_ATOM_INTEGER, 8, 0, nullptr);
                }
                // A copy made just before the end goes to the manager once the X server has made it the
                // clipboard's, or refused it: asked before, the manager would keep what was there.
                if (quitting_ && !handOverEnd && done_ >= requested_) {
                    if (!owns_ || !askManager()) return;
                    handOverEnd = Clock::now() + handOverBound;
                }
            }
            xcb_flush(c);
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) handle(event.get());
            if (xcb_connection_has_error(c)) {
                quint64 unanswered = 0;
                {
                    const std::lock_guard lock(mutex_);
                    stopped_ = true;
                    owns_ = false;
                    if (asked_ > done_) unanswered = asked_;
                }
                if (unanswered > 0) settled_(unanswered, false);
                return;
            }
            const Clock::time_point now = Clock::now();
            if (handOverEnd && (handedOver_ || !owns_ || now >= *handOverEnd)) return;
            std::optional<Clock::time_point> until = handOverEnd;
            if (const std::optional<Clock::time_point> unsettled = settleBy()) {
                if (now >= *unsettled) {
                    giveUpOffer();
                    continue;
                }
                until = std::min(until.value_or(*unsettled), *unsettled);
            } else if (!handOverEnd && quitting()) {
                // The offer the end waited for is answered.
                continue;
            }
            endTransfers([&](const Outgoing& transfer) { return transfer.deadline <= now; });
            xcb_flush(c);

            for (const Outgoing& transfer : transfers_) until = std::min(until.value_or(transfer.deadline), transfer.deadline);
            const int timeout = until ? int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(*until - now).count())) : -1;
            pollfd waits[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(waits, 2, timeout);
            char drained[64];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
        }
    }

    bool quitting()
    {
        const std::lock_guard lock(mutex_);
        return quitting_;
    }

    // When the offer still waiting for the X server counts as refused; none while none waits.
    std::optional<Clock::time_point> settleBy()
    {
        const std::lock_guard lock(mutex_);
        if (done_ >= requested_) return std::nullopt;
        return requestedAt_ + settleBound;
    }

    // The offer goes out another way; news of its property change coming later takes nothing.
    void giveUpOffer()
    {
        quint64 ask = 0;
        {
            const std::lock_guard lock(mutex_);
            pending_.clear();
            ask = requested_;
            done_ = requested_;
            if (ask == asked_) owns_ = false;
        }
        settled_(ask, false);
    }

    // Asks a running clipboard manager to keep the content; false when none runs.
    bool askManager()
    {
        xcb_connection_t* c = x_.get();
        XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager_), nullptr));
        if (!owner || owner->owner == XCB_NONE) return false;
        xcb_convert_selection(c, window_, manager_, saveTargets_, XCB_NONE, ownTime_);
        return true;
    }

    void handle(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == window_ && notify->atom == stamp_) {
                take(notify->time);
            } else if (notify->state == XCB_PROPERTY_DELETE) {
                sendNextPiece(notify->window, notify->atom);
            }
            break;
        }
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (clear->selection != clipboard_ || stillOwned(clear->time)) break;
            data_.clear();
            if (owns_.exchange(false)) lost_();
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            // The X server may give the window's id to a new reader, which must not meet this one's transfer.
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            std::erase_if(transfers_, [&](const Outgoing& transfer) { return transfer.requestor == gone; });
            break;
        }
        case XCB_SELECTION_NOTIFY:
            if (reinterpret_cast<const xcb_selection_notify_event_t*>(event)->selection == manager_) handedOver_ = true;
            break;
        default:
            break;
        }
    }

    void take(xcb_timestamp_t time)
    {
        xcb_connection_t* c = x_.get();
        QList<X11ClipboardOwner::Format> formats;
        quint64 ask = 0;
        {
            const std::lock_guard lock(mutex_);
            // An earlier time stamp's property change already took it with the latest content.
            if (done_ >= requested_) return;
            formats = std::exchange(pending_, {});
            ask = requested_;
        }
        xcb_set_selection_owner(c, window_, clipboard_, time);
        const bool taken = ownerNow() == window_;
        if (taken) {
            data_.clear();
            for (const X11ClipboardOwner::Format& format : formats) data_.emplace_back(x_.atom(format.type.constData()), format.data);
            ownTime_ = time;
        }
        {
            const std::lock_guard lock(mutex_);
            done_ = std::max(done_, ask);
            // A later offer is on its way and counts as held until it is answered.
            if (taken || ask == asked_) owns_ = taken;
        }
        settled_(ask, taken);
    }

    xcb_window_t ownerNow()
    {
        xcb_connection_t* c = x_.get();
        XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
        return owner ? owner->owner : XCB_NONE;
    }

    // A clear that this owner's taking of the clipboard has overtaken (another client took it, with a time no
    // later than this owner's, just before), once the X server still names this owner.
    bool stillOwned(xcb_timestamp_t cleared)
    {
        return earlier(cleared, ownTime_) || ownerNow() == window_;
    }

    // A window this owner made: never a reader's. Served as one, its property changes would be taken for a
    // reader's and, with the transfer's end, no longer reported, and the next offer would wait for them forever.
    bool ownWindow(xcb_window_t window) const
    {
        const xcb_setup_t* setup = xcb_get_setup(x_.get());
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        // Obsolete readers name no property and mean the target's name.
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        const bool served = owns_ && request.selection == clipboard_ && !ownWindow(request.requestor)
                            && (request.time == XCB_CURRENT_TIME || !earlier(request.time, ownTime_))
                            && serve(request.requestor, request.target, property);
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = served ? property : XCB_NONE;
        xcb_send_event(x_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    bool serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        xcb_connection_t* c = x_.get();
        // A reader asking again into the same property has given up what it was sent there before.
        endTransfers([&](const Outgoing& transfer) { return transfer.requestor == requestor && transfer.property == property; });
        const auto offered = std::find_if(data_.begin(), data_.end(), [&](const auto& format) { return format.first == target; });
        if (target == targets_) {
            std::vector<xcb_atom_t> targets;
            for (const auto& format : data_) targets.push_back(format.first);
            targets.insert(targets.end(), {targets_, multiple_, timestamp_});
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32, uint32_t(targets.size()), targets.data());
        } else if (target == timestamp_) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &ownTime_);
        } else if (offered != data_.end()) {
            send(requestor, property, offered->first, offered->second);
        } else if (target == multiple_) {
            return serveEach(requestor, property);
        } else {
            return false;
        }
        return true;
    }

    // MULTIPLE: the property lists pairs of target and property; a pair that cannot be served gets None, and a
    // list too long is refused whole rather than answered in part.
    bool serveEach(xcb_window_t requestor, xcb_atom_t property)
    {
        xcb_connection_t* c = x_.get();
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, property, atomPair_, 0, maxPairs * 2), nullptr));
        if (!reply || reply->format != 32 || reply->type != atomPair_ || reply->bytes_after > 0) return false;
        const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> pairs(listed, listed + xcb_get_property_value_length(reply.get()) / 4 / 2 * 2);
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            if (pairs[i] == multiple_ || !serve(requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = XCB_NONE;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, atomPair_, 32, uint32_t(pairs.size()), pairs.data());
        return true;
    }

    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const QByteArray& data)
    {
        xcb_connection_t* c = x_.get();
        if (data.size() <= piece) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, uint32_t(data.size()), data.constData());
            return;
        }
        // The reader's deletion of each piece asks for the next, so its property changes are watched first.
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &readerEvents);
        const auto size = uint32_t(std::min<qsizetype>(data.size(), UINT32_MAX));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, incremental_, 32, 1, &size);
        transfers_.push_back({requestor, property, type, data, 0, Clock::now() + silentReader});
    }

    // An empty piece ends the transfer.
    void sendNextPiece(xcb_window_t requestor, xcb_atom_t property)
    {
        xcb_connection_t* c = x_.get();
        const auto found = std::find_if(transfers_.begin(), transfers_.end(), [&](const Outgoing& transfer) {
            return transfer.requestor == requestor && transfer.property == property;
        });
        if (found == transfers_.end()) return;
        const qsizetype length = std::min(piece, found->data.size() - found->sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, found->type, 8, uint32_t(length),
                            found->data.constData() + found->sent);
        found->sent += length;
        found->deadline = Clock::now() + silentReader;
        if (length > 0) return;
        endTransfers([&](const Outgoing& transfer) { return &transfer == &*found; });
    }

    // A reader left with no transfer is no longer watched.
    void endTransfers(const std::function<bool(const Outgoing&)>& ended)
    {
        std::vector<xcb_window_t> readers;
        std::erase_if(transfers_, [&](const Outgoing& transfer) {
            if (!ended(transfer)) return false;
            readers.push_back(transfer.requestor);
            return true;
        });
        for (const xcb_window_t reader : readers) {
            if (std::none_of(transfers_.begin(), transfers_.end(), [&](const Outgoing& transfer) { return transfer.requestor == reader; })) {
                const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(x_.get(), reader, XCB_CW_EVENT_MASK, &none);
            }
        }
    }

    XcbConnection x_;
    const std::function<void()> lost_;
    const std::function<void(quint64, bool)> settled_;
    const xcb_atom_t clipboard_;
    const xcb_atom_t manager_;
    const xcb_atom_t saveTargets_;
    const xcb_atom_t targets_;
    const xcb_atom_t timestamp_;
    const xcb_atom_t multiple_;
    const xcb_atom_t atomPair_;
    const xcb_atom_t incremental_;
    const xcb_atom_t stamp_;
    xcb_window_t window_ = XCB_NONE;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> owns_{false};

    // Between the calling thread and the owner's.
    std::mutex mutex_;
    quint64 asked_ = 0;
    quint64 requested_ = 0;
    quint64 done_ = 0;
    Clock::time_point requestedAt_;
    QList<X11ClipboardOwner::Format> offered_;
    QList<X11ClipboardOwner::Format> pending_;
    bool quitting_ = false;
    bool stopped_ = false;

    // The owner's thread's alone.
    std::vector<std::pair<xcb_atom_t, QByteArray>> data_;
    xcb_timestamp_t ownTime_ = XCB_CURRENT_TIME;
    std::vector<Outgoing> transfers_;
    bool handedOver_ = false;
};

X11ClipboardOwner::X11ClipboardOwner(const QString& display, std::function<void()> lost,
                                     std::function<void(quint64 offer, bool taken)> settled)
    : server_(std::make_unique<Server>(display, std::move(lost), std::move(settled)))
{
}

X11ClipboardOwner::~X11ClipboardOwner() = default;

quint64 X11ClipboardOwner::offer(const QList<Format>& formats)
{
    return server_->offer(formats);
}

bool X11ClipboardOwner::owns() const
{
    return server_->owns();
}

quint32 X11ClipboardOwner::window() const
{
    return server_->window();
}

} // namespace vesk
