#pragma once

#include "platform/screen/ScreenComposition.h"
#include "platform/screen/XcbImageReader.h"
#include "platform/screen/XcbOwnWindows.h"

#include <QHash>
#include <QImage>
#include <QRect>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace vesk {

class XcbConnection;
class XcbWindowGeometry;

// The screen as a picture built from the windows themselves, the way a compositor builds it. With the
// Composite extension every top-level window keeps its own pixmap (automatic redirection: the screen draws
// as before), and a picture of a root rectangle is assembled on the server from the root background and the
// kept windows' pixmaps in stacking order, then read once. Without Composite the screen is read as it shows.
// One picture per thread; redirection lasts as long as the picture or its connection.
class XcbScreenPicture {
public:
    // When the windows start keeping their own pixmaps. A window covered when that starts has nothing
    // under the cover until it repaints, so stills want it at once; but it costs the server work for every
    // change on the screen, which a recording that leaves nothing out has no use for.
    enum class Redirection { atOnce, whenNeeded };

    XcbScreenPicture(std::shared_ptr<XcbConnection> connection, bool useShm, Redirection redirection);
    ~XcbScreenPicture();
    XcbScreenPicture(const XcbScreenPicture&) = delete;
    XcbScreenPicture& operator=(const XcbScreenPicture&) = delete;

    // Whether pictures are built from the windows, so that a composition leaves windows out without a hole.
    bool composes() const { return composes_; }

    // From now on every picture leaves out the windows with the given ids, and any window holding one (a
    // window manager's frame), from the first picture taken after one is mapped; the picture follows the
    // server's events for it, so its connection must be its own. Nothing changes where the picture does not
    // compose. Throws PlatformError when the server refuses.
    void leaveOutOwnWindows(XcbOwnWindows::Ids own);

    // A rectangle of the root window in pixels, of the windows the composition keeps when composing, else
    // as the screen shows it; parts outside the screen are black. Throws PlatformError, also when the server
    // refuses to keep the windows' pixmaps once a composition leaves windows out.
    QImage read(const QRect& rect, const ScreenComposition& composition);

    // The client area of a window from its own pixmap, covered or partly off the screen; none without
    // Composite. Throws PlatformError when the window cannot be read (unmapped, closed).
    std::optional<QImage> window(xcb_window_t window, const XcbWindowGeometry& geometry);

    // Reads the screen as it shows.
    XcbImageReader& reader() { return reader_; }

    // The class name of the window that holds the root background; window lists leave it out.
    static constexpr const char* backgroundClass = "vesk-background";

private:
    struct TopLevel;
    // Turns redirection on, once; false (and composes() false from then on) when the server refuses.
    bool redirect();
    QList<TopLevel> topLevels(QSize& screen);
    void placeBackground(QSize screen);
    xcb_window_t topLevelOf(xcb_window_t client, const QSet<xcb_window_t>& current);
    QSet<xcb_window_t> topLevelsOf(const QSet<quint32>& clients, const QSet<xcb_window_t>& current);

    std::shared_ptr<XcbConnection> connection_;
    XcbConnection& x_;
    XcbImageReader reader_;
    bool composes_ = false;
    bool redirected_ = false;
    // A manually redirected, input-less window with the root's background (ParentRelative): the only way to
    // read the root background where windows cover it.
    xcb_window_t background_ = XCB_WINDOW_NONE;
    xcb_pixmap_t backgroundPixmap_ = XCB_PIXMAP_NONE;
    QRect backgroundPlace_;  // as last listed; empty when unmapped
    xcb_pixmap_t target_ = XCB_PIXMAP_NONE;
    QSize targetSize_;
    xcb_gcontext_t gc_ = 0;
    QHash<quint32, xcb_window_t> frames_;  // client -> top-level, checked against the current top-levels
    std::unique_ptr<XcbOwnWindows> own_;
};

} // namespace vesk
