/*
 * Converts the CLIPBOARD selection, one target at a time, into a property of a private window and
 * reads the bytes from there. The read starts with TARGETS, tries picture types until one yields
 * bytes, then adds the URI list. Each fetch() sends a request, waits in next() for the answering
 * event and collects the value with take(), whose delete also paces incremental transfers.
 * Failures inside a transfer are thrown as Refusal and become the content's sentence in read().
 */
#include "platform/X11ClipboardReader.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

#include <QLocale>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace vesk {

namespace {

using Clock = std::chrono::steady_clock;

// A read that ends with a sentence instead of content.
struct Refusal {
    QString sentence;
};

const char* const propertyName = "VESK_CLIPBOARD";
// Bounds the name requests one TARGETS answer can cause; atoms after the 512th are ignored.
constexpr int maxTargets = 512;

QString silentOwner()
{
    return QStringLiteral("The program holding the clipboard did not answer. Copy the picture again, then paste it here.");
}

QString lostDisplay()
{
    return QStringLiteral("Could not read the clipboard: the connection to the display was lost.");
}

// One conversion after another of the CLIPBOARD selection into a property of a window of its own.
class Transfer {
public:
    Transfer(XcbConnection& x, X11ClipboardReader::Limits limits)
        : x_(x)
        , limits_(limits)
        , selection_(x.atom("CLIPBOARD"))
        , property_(x.atom(propertyName))
        , incremental_(x.atom("INCR"))
    {
        // Property changes tell when the next piece of an incremental transfer is there.
        window_ = x.createPropertyWindow();
    }

    // Needs the connection still open, so a Transfer must be destroyed before the XcbConnection it
    // refers to; read() declares them in that order.
    ~Transfer() { xcb_destroy_window(x_.get(), window_); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool owned()
    {
        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(x_.get(), xcb_get_selection_owner(x_.get(), selection_), nullptr));
        if (!owner) throw Refusal{lostDisplay()};
        return owner->owner != XCB_NONE;
    }

    // The selection as that type, or nothing when its owner does not offer it after all.
    std::optional<QByteArray> fetch(xcb_atom_t target)
    {
        xcb_connection_t* c = x_.get();
        // Clears any leftover value, so that what take() finds after the notification was stored
        // for this request.
        xcb_delete_property(c, window_, property_);
        xcb_convert_selection(c, window_, selection_, target, property_, XCB_CURRENT_TIME);
        XcbReply<xcb_generic_event_t> event = next([this](const xcb_generic_event_t* e) {
            // The top bit marks events sent by another client, as a selection owner's answer is;
            // without the mask they would not match.
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return notify->requestor == window_ && notify->selection == selection_;
        });
        // No property means the owner declined this type. That is an ordinary outcome, so read()
        // can go on to the next one.
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE) return std::nullopt;
        XcbReply<xcb_get_property_reply_t> reply = take();
        if (reply->type != incremental_) {
            // Either test alone would miss a case: take() asks for up to four bytes beyond the
            // limit, so a slightly larger value arrives whole with bytes_after at zero.
            if (reply->bytes_after > 0 || xcb_get_property_value_length(reply.get()) > limits_.maxBytes) throw Refusal{tooLarge()};
            return value(reply.get());
        }
        // Large data comes in pieces: each one taken (and its property deleted) asks for the next, and an empty
        // piece ends it. The first value is a lower bound of the whole size.
        const QByteArray announced = value(reply.get());
        // Refuses before any piece is sent. Since the number is only a lower bound, and may be
        // absent, the running total is checked again below.
        if (announced.size() >= 4 && qint64(*reinterpret_cast<const quint32*>(announced.constData())) > limits_.maxBytes) {
            throw Refusal{tooLarge()};
        }
        QByteArray data;
        const Clock::time_point start = Clock::now();
        // The next piece is due by then; an average from the start would let a fast burst pay for minutes of
        // trickling after it.
        Clock::time_point due = start + limits_.silence;
        for (;;) {
            const auto newValue = [this](const xcb_generic_event_t* e) {
                // take() deleting the property raises a notification too; only the new-value state
                // means a piece is there. The one for the announcement itself preceded the
                // selection's answer and was dropped by next().
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return notify->window == window_ && notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE;
            };
            if (!next(newValue, due)) throw Refusal{tooSlow(data.size(), Clock::now() - start)};
            reply = take();
            if (reply->bytes_after > 0) throw Refusal{tooLarge()};
            const int length = xcb_get_property_value_length(reply.get());
            // An empty first piece gives an empty array, not nullopt; read() passes over such a
            // picture.
            if (length == 0) return data;
            if (data.size() + length > limits_.maxBytes) throw Refusal{tooLarge()};
            data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            // At the default rate, a piece of 64 KB buys 250 ms.
            const auto bought =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(length) / double(limits_.slowestRate)));
            // Time is added to the old deadline, not to the present, so a stream of tiny pieces
            // cannot keep renewing it. The cap limits savings: a 4 MB piece would buy 16 seconds,
            // but leaves at most the default 5.
            due = std::min(due + bought, Clock::now() + limits_.silence);
        }
    }

private:
    static QString tooSlow(qsizetype received, Clock::duration taken)
    {
        return QStringLiteral("The program holding the clipboard sent only %1 in %2 seconds, too slowly to paste. Copy the "
                              "picture again, then paste it here.")
            .arg(QLocale::c().formattedDataSize(received, 1, QLocale::DataSizeTraditionalFormat))
            .arg(std::chrono::duration_cast<std::chrono::seconds>(taken).count());
    }

    QString tooLarge() const
    {
        return QStringLiteral("The clipboard holds more than %1 MB, too much to paste.").arg(limits_.maxBytes / (1024 * 1024));
    }

    static QByteArray value(xcb_get_property_reply_t* reply)
    {
        // Copies the bytes, so the result outlives the reply that holds them.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    }

    // The property's whole value, deleted once read.
    XcbReply<xcb_get_property_reply_t> take()
    {
        // Lengths are counted in 4-byte words. The default limit gives 134217729 words, one more
        // than 512 MB, so an oversized value shows. The server deletes the property only when
        // nothing remains after the part read.
        const auto words = static_cast<uint32_t>(std::min<qint64>(limits_.maxBytes / 4 + 1, UINT32_MAX / 4));
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x_.get(), xcb_get_property(x_.get(), 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        if (!reply) throw Refusal{lostDisplay()};
        return reply;
    }

    // The next wanted event; the others are dropped. Throws when the owner stays silent too long; none once the
    // time given passes while it still sends.
    XcbReply<xcb_generic_event_t> next(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                       Clock::time_point until = Clock::time_point::max())
    {
        xcb_connection_t* c = x_.get();
        // Requests may still sit in the output buffer; unsent, they would leave the wait below
        // without an answer.
        xcb_flush(c);
        // Fixed once per call, so unrelated events do not prolong the wait.
        const Clock::time_point silent = Clock::now() + limits_.silence;
        for (;;) {
            // Empties the queue before sleeping: xcb may have read events along with an earlier
            // reply, and the socket would not signal those again.
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
                if (wanted(event.get())) return event;
            }
            if (xcb_connection_has_error(c)) throw Refusal{lostDisplay()};
            const Clock::time_point now = Clock::now();
            if (now >= silent) throw Refusal{silentOwner()};
            if (now >= until) return XcbReply<xcb_generic_event_t>{nullptr};
            // Rounded up, because a remainder below one millisecond would become 0 and make the
            // loop spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(silent, until) - now);
            pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&socket, 1, int(left.count()));
        }
    }

    XcbConnection& x_;
    const X11ClipboardReader::Limits limits_;
    const xcb_atom_t selection_;
    const xcb_atom_t property_;
    const xcb_atom_t incremental_;
    xcb_window_t window_ = XCB_NONE;
};

// The offered types' names, in the owner's order.
QStringList targetNames(XcbConnection& x, const QByteArray& targets)
{
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets.constData());
    const int count = std::min<int>(int(targets.size() / sizeof(xcb_atom_t)), maxTargets);
    std::vector<xcb_get_atom_name_cookie_t> asked;
    asked.reserve(count);
    // All requests go out before the first reply is awaited, sparing a round trip per name.
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_atom_name(x.get(), atoms[i]));
    QStringList names;
    for (const xcb_get_atom_name_cookie_t& cookie : asked) {
        XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(x.get(), cookie, nullptr));
        if (reply) names.append(QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

QList<QUrl> uriList(const QByteArray& bytes)
{
    QList<QUrl> urls;
    for (QByteArray line : bytes.split('\n')) {
        // Trimming removes the carriage return left by CRLF line ends; lines starting with # are
        // comments in this format.
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#')) urls.append(QUrl::fromEncoded(line));
    }
    return urls;
}

} // namespace

QStringList X11ClipboardReader::pictureTypes(const QStringList& offered)
{
    QStringList types;
    for (const QString& type : {QStringLiteral("image/png"), QStringLiteral("image/tiff")}) {
        if (offered.contains(type)) types.append(type);
    }
    // For image/bmp, image/tiff, image/png offered, the result is png, tiff, bmp: the rest keep
    // the owner's order, without repeats.
    for (const QString& type : offered) {
        if (type.startsWith(QLatin1String("image/")) && !types.contains(type)) types.append(type);
    }
    return types;
}

Clipboard::Content X11ClipboardReader::read(const QString& display, Limits limits)
{
    Clipboard::Content content;
    try {
        XcbConnection x(display);
        Transfer transfer(x, limits);
        // An unowned clipboard gives empty content without a refusal.
        if (!transfer.owned()) return content;
        const std::optional<QByteArray> targets = transfer.fetch(x.atom("TARGETS"));
        if (!targets) return content;
        const QStringList offered = targetNames(x, *targets);
        for (const QString& type : pictureTypes(offered)) {
            std::optional<QByteArray> picture = transfer.fetch(x.atom(type.toUtf8().constData()));
            if (picture && !picture->isEmpty()) {
                content.picture = std::move(*picture);
                break;
            }
        }
        if (offered.contains(QStringLiteral("text/uri-list"))) {
            try {
                if (const std::optional<QByteArray> list = transfer.fetch(x.atom("text/uri-list"))) content.files = uriList(*list);
            } catch (const Refusal&) {
                // The picture taken is pasted all the same.
                if (content.picture.isEmpty()) throw;
            }
        }
    } catch (const Refusal& refusal) {
        // Drops anything already taken, so a refusal comes without partial content.
        content = {};
        content.refusal = refusal.sentence;
    } catch (const PlatformError&) {
        content = {};
        content.refusal = QStringLiteral("Could not read the clipboard: no X display answered.");
    }
    return content;
}

} // namespace vesk
