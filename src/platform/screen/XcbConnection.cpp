/*
 * Wraps one xcb connection for extension checks, atoms, window properties and error reporting. The
 * constructor settles which extensions are usable, once, and the rest relies on the connection it
 * leaves open. Property reads come in two halves, an ask that sends and a read that collects by
 * sequence number, so a caller can send many before waiting; the one-call forms chain the two.
 * Text reads use the atom cache to tell encodings apart and open a second, Xlib connection for
 * compound text. Failed lookups answer empty or none, while a failed connection and check() throw
 * PlatformError.
 */
#include "platform/screen/XcbConnection.h"

#include "platform/PlatformError.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/shm.h>
#include <xcb/sync.h>
#include <xcb/xfixes.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>

namespace vesk {

namespace {

// libxcb writes with plain writev after polling the socket: a server that goes away between the two ends the
// process with SIGPIPE, instead of the connection error every caller turns into its sentence. A handler the
// process chose itself stays.
void surviveLostServers()
{
    // The signal's disposition belongs to the whole process, so settling it at the first
    // connection is enough.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    });
}

} // namespace

XcbConnection::XcbConnection(const QString& displayName)
{
    surviveLostServers();
    const QByteArray name = displayName.toLocal8Bit();
    // A null name makes xcb read DISPLAY itself. The result is never null: a failed connection is
    // an object in an error state, which still has to be disconnected.
    connection_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber_);
    displayName_ = name.isEmpty() ? QString::fromLocal8Bit(qgetenv("DISPLAY")) : displayName;
    if (xcb_connection_has_error(connection_)) {
        // Released here because the destructor does not run when the constructor throws.
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw PlatformError(QStringLiteral("Could not connect to the X display %1.").arg(displayName_));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The display name chooses the screen: ":0.1" gives number 1, so the iterator steps once.
    for (int i = 0; i < screenNumber_ && screens.rem; ++i) xcb_screen_next(&screens);
    screen_ = screens.data;

    // Every question is sent before any answer is read, so the server is waited for twice rather than once for
    // each: on a busy machine every wait costs the connecting thread a wake-up. The screen layer's other
    // extensions are asked about along with these; their users find the answers here.
    for (xcb_extension_t* extension : {&xcb_shm_id, &xcb_xfixes_id, &xcb_randr_id, &xcb_sync_id, &xcb_composite_id,
                                       &xcb_shape_id}) {
        xcb_prefetch_extension_data(connection_, extension);
    }
    // The first look at an extension may wait for its prefetched answer; the data belongs to the
    // connection and is not freed. Each version request below depends on this check, since xcb
    // shuts down a connection on which a request of an absent extension is sent.
    const auto present = [this](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection_, extension);
        return data && data->present;
    };
    // Extensions must be asked for their version before their requests may be used.
    const std::optional<xcb_shm_query_version_cookie_t> shm =
        present(&xcb_shm_id) ? std::optional(xcb_shm_query_version(connection_)) : std::nullopt;
    const std::optional<xcb_xfixes_query_version_cookie_t> fixes =
        present(&xcb_xfixes_id) ? std::optional(xcb_xfixes_query_version(connection_, 4, 0)) : std::nullopt;
    const std::optional<xcb_randr_query_version_cookie_t> randr =
        present(&xcb_randr_id) ? std::optional(xcb_randr_query_version(connection_, 1, 5)) : std::nullopt;
    if (shm) {
        hasShm_ = XcbReply<xcb_shm_query_version_reply_t>(xcb_shm_query_version_reply(connection_, *shm, nullptr)) != nullptr;
    }
    if (fixes) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(connection_, *fixes, nullptr));
        hasXfixes_ = version && version->major_version >= 1;
    }
    if (randr) {
        XcbReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(connection_, *randr, nullptr));
        // An answer of 1.5 sets the flag, 1.4 leaves it false.
        hasRandr_ = version && (version->major_version > 1 || version->minor_version >= 5);
    }
}

quint32 XcbConnection::root() const
{
    return screen_->root;
}

XcbConnection::~XcbConnection()
{
    if (textDisplay_) XCloseDisplay(textDisplay_);
    if (connection_) xcb_disconnect(connection_);
}

std::shared_ptr<XcbConnection> XcbConnection::shared()
{
    static QMutex lock;
    static std::shared_ptr<XcbConnection> connection;
    // Held while connecting too, so threads arriving together share one connection. A broken one
    // is replaced here, but lives on for those still holding it. When connecting throws, the next
    // call tries again.
    QMutexLocker guard(&lock);
    if (!connection || xcb_connection_has_error(connection->get())) {
        connection = std::make_shared<XcbConnection>();
    }
    return connection;
}

bool XcbConnection::compositorRuns()
{
    // A compositing manager owns a selection named after its screen, "_NET_WM_CM_S0" for screen 0;
    // no owner means none runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber_);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom(name.constData())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

quint32 XcbConnection::createPropertyWindow()
{
    // The id is chosen on the client's side, so nothing is waited for, and the request is not
    // flushed here. The window is never mapped; being input-only, it must have a depth and border
    // of zero.
    const xcb_window_t window = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return window;
}

quint32 XcbConnection::atom(const char* name)
{
    const QByteArray key(name);
    {
        // The lock covers the cache alone, not the round trip. Two threads may ask for the same
        // name at once; both get the same atom, so the second insert changes nothing.
        QMutexLocker guard(&atomsLock_);
        const auto found = atoms_.constFind(key);
        if (found != atoms_.constEnd()) return *found;
    }
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(key.size()), key.constData()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    QMutexLocker guard(&atomsLock_);
    atoms_.insert(key, value);
    return value;
}

QString XcbConnection::atomName(quint32 atom)
{
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) return {};
    // The name in the reply is not null-terminated, so its length must be passed.
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray XcbConnection::property(quint32 window, quint32 property, quint32 type, quint32 maxBytes)
{
    return this->property(askProperty(window, property, type, maxBytes));
}

XcbPropertyRequest XcbConnection::askProperty(quint32 window, quint32 property, quint32 type, quint32 maxBytes)
{
    // The protocol counts in units of four bytes: a maxBytes of 1024 asks for 256 units, and a
    // longer value is cut there.
    return {xcb_get_property(connection_, 0, window, property, type, 0, maxBytes / 4).sequence};
}

QByteArray XcbConnection::property(XcbPropertyRequest request)
{
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_, xcb_get_property_cookie_t{request.sequence}, nullptr));
    // No type means the window lacks the property. A property of another type than asked for comes
    // with no bytes, so it reads as empty too.
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QStringList XcbConnection::textProperty(quint32 window, quint32 property, quint32 maxBytes)
{
    return textProperty(askTextProperty(window, property, maxBytes));
}

XcbPropertyRequest XcbConnection::askTextProperty(quint32 window, quint32 property, quint32 maxBytes)
{
    // Accepts any type because the type in the reply tells which encoding the text has.
    return askProperty(window, property, XCB_GET_PROPERTY_TYPE_ANY, maxBytes);
}

QStringList XcbConnection::textProperty(XcbPropertyRequest request)
{
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_, xcb_get_property_cookie_t{request.sequence}, nullptr));
    // Text comes in 8-bit units; values of 16 or 32 bits are not text.
    if (!reply || reply->format != 8) return {};
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    QStringList texts;
    if (reply->type == atom("UTF8_STRING") || reply->type == XCB_ATOM_STRING) {
        const bool utf8 = reply->type != XCB_ATOM_STRING;
        // Null bytes separate the texts and may also end the last: "a\0b\0" splits into "a", "b"
        // and an empty part, which the next line removes, while "a\0b" keeps both.
        for (const QByteArray& part : bytes.split('\0')) texts.append(utf8 ? QString::fromUtf8(part) : QString::fromLatin1(part));
        if (bytes.endsWith('\0')) texts.removeLast();
    } else if (reply->type == atom("COMPOUND_TEXT")) {
        // ISO 2022 with its own charset switches (xterm puts a title outside Latin-1 in it): Xlib reads it.
        QMutexLocker guard(&textLock_);
        // Opened at the first compound text and kept for later ones; textLock_ lets one thread at
        // a time use it.
        if (!textDisplay_) textDisplay_ = XOpenDisplay(displayName_.toLocal8Bit().constData());
        if (!textDisplay_) return {};
        XTextProperty compound{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
                               XInternAtom(textDisplay_, "COMPOUND_TEXT", False), 8, static_cast<unsigned long>(bytes.size())};
        char** list = nullptr;
        int count = 0;
        // A positive answer counts characters it could not convert; they come as the default string.
        if (Xutf8TextPropertyToTextList(textDisplay_, &compound, &list, &count) >= Success && list) {
            for (int i = 0; i < count; ++i) texts.append(QString::fromUtf8(list[i]));
            XFreeStringList(list);
        }
    }
    // Tabs and line breaks become spaces; other controls (escapes among them) go.
    for (QString& text : texts) {
        QString shown;
        shown.reserve(text.size());
        for (const QChar c : std::as_const(text)) {
            if (c == u'\t' || c == u'\n' || c == u'\r') {
                shown += u' ';
            } else if (c.category() != QChar::Other_Control) {
                // Format characters, such as the joiners inside emoji, are of another category and
                // stay.
                shown += c;
            }
        }
        text = shown;
    }
    return texts;
}

void XcbConnection::check(const void* reply, void* error, const char* operation) const
{
    // The error goes first because it also leaves the reply null; a null reply without an error
    // means the connection broke.
    check(error, operation);
    if (!reply) throw PlatformError(QStringLiteral("The connection to the X display was lost."));
}

void XcbConnection::check(void* error, const char* operation) const
{
    if (!error) return;
    // Takes ownership of the error: the code is read out before the free, and the free comes
    // before the throw, which would otherwise leak it.
    const int code = static_cast<xcb_generic_error_t*>(error)->error_code;
    std::free(error);
    throw PlatformError(QStringLiteral("Could not %1 on the X display (X error %2).")
                            .arg(QString::fromLatin1(operation))
                            .arg(code));
}

} // namespace vesk
