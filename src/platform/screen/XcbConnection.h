#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <memory>

struct _XDisplay;
struct xcb_connection_t;
struct xcb_screen_t;

namespace vesk {

// Frees an xcb reply (they are malloc'ed).
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// A property request sent and not yet answered: sending a window's or a list's requests before reading any
// answer waits for the server once, not once for each.
struct XcbPropertyRequest {
    unsigned int sequence = 0;
};

// One connection to an X server, with the extensions the screen layer uses and an atom cache.
// xcb connections are thread-safe, so grabbers on worker threads may share one.
class XcbConnection {
public:
    // Connects to the named display (DISPLAY when empty). Throws PlatformError when no X server answers.
    explicit XcbConnection(const QString& displayName = {});
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    // The connection to DISPLAY, made on first use and kept for the process.
    static std::shared_ptr<XcbConnection> shared();

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    quint32 root() const;
    int screenNumber() const { return screenNumber_; }
    QString displayName() const { return displayName_; }

    bool hasShm() const { return hasShm_; }
    bool hasXfixes() const { return hasXfixes_; }
    bool hasRandr() const { return hasRandr_; }

    // Whether a compositing manager owns this screen, so translucent windows are really see-through.
    bool compositorRuns();

    quint32 atom(const char* name);
    QString atomName(quint32 atom);

    // A new unmapped input-only window of the root whose property changes are reported to this connection:
    // the window a selection is taken or converted with.
    quint32 createPropertyWindow();

    // The raw bytes of a window property of the given type, empty when absent.
    // Type 0 (AnyPropertyType) accepts any type.
    QByteArray property(quint32 window, quint32 property, quint32 type, quint32 maxBytes = 1 << 20);
    XcbPropertyRequest askProperty(quint32 window, quint32 property, quint32 type, quint32 maxBytes = 1 << 20);
    // The answer to a request, read once.
    QByteArray property(XcbPropertyRequest request);

    // The texts of a text property (a NUL separates them) as its owner wrote them: UTF8_STRING, STRING
    // (Latin-1) or COMPOUND_TEXT, without control characters (other programs' text is shown and stored).
    // Empty when absent or of another type.
    QStringList textProperty(quint32 window, quint32 property, quint32 maxBytes = 4096);
    XcbPropertyRequest askTextProperty(quint32 window, quint32 property, quint32 maxBytes = 4096);
    QStringList textProperty(XcbPropertyRequest request);

    // Throws a PlatformError naming the operation when a request without a reply failed (error: an
    // xcb_generic_error_t, freed here).
    void check(void* error, const char* operation) const;
    // The same for a request with a reply, and throws too when the reply is missing: once the connection has
    // failed, xcb answers with neither a reply nor an error.
    void check(const void* reply, void* error, const char* operation) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    QString displayName_;
    bool hasShm_ = false;
    bool hasXfixes_ = false;
    bool hasRandr_ = false;
    QMutex atomsLock_;
    QHash<QByteArray, quint32> atoms_;
    // Xlib's, for converting COMPOUND_TEXT; opened at the first such text.
    QMutex textLock_;
    _XDisplay* textDisplay_ = nullptr;
};

} // namespace vesk
