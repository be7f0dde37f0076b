#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace vesk {

// Frees an xcb reply (they are malloc'ed).
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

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
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    QString displayName() const { return displayName_; }

    bool hasShm() const { return hasShm_; }
    bool hasXfixes() const { return hasXfixes_; }
    bool hasRandr() const { return hasRandr_; }

    xcb_atom_t atom(const char* name);
    QString atomName(xcb_atom_t atom);

    // The raw bytes of a window property of the given type (XCB_ATOM_ANY for any), empty when absent.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 maxBytes = 1 << 20);

    // Throws a PlatformError naming the operation when the request failed.
    void check(xcb_generic_error_t* error, const char* operation) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    QString displayName_;
    bool hasShm_ = false;
    bool hasXfixes_ = false;
    bool hasRandr_ = false;
    QMutex atomsLock_;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

} // namespace vesk
