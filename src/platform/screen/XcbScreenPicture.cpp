#include "platform/screen/XcbScreenPicture.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbWindowGeometry.h"

#include <xcb/composite.h>
#include <xcb/shape.h>

#include <unistd.h>
#include <vector>

namespace vesk {

namespace {

bool compositeAvailable(XcbConnection& x)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(x.get(), &xcb_composite_id);
    if (!data || !data->present) return false;
    XcbReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(x.get(), xcb_composite_query_version(x.get(), 0, 4), nullptr));
    // Naming a window's pixmap came with 0.2.
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

bool shapeAvailable(XcbConnection& x)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(x.get(), &xcb_shape_id);
    return data && data->present;
}

// Errors of requests whose outcome only matters for one frame: a window that closes meanwhile leaves
// what lay under it.
void forget(xcb_connection_t* c, const std::vector<xcb_void_cookie_t>& cookies)
{
    for (const xcb_void_cookie_t cookie : cookies) std::free(xcb_request_check(c, cookie));
}

} // namespace

struct XcbScreenPicture::TopLevel {
    xcb_window_t id;
    QRect box;  // root pixels, border included: the extent of its pixmap
    quint8 depth;
};

XcbScreenPicture::XcbScreenPicture(std::shared_ptr<XcbConnection> connection, bool useShm, Redirection redirection)
    : connection_(std::move(connection))
    , x_(*connection_)
    , reader_(x_, useShm)
{
    composes_ = compositeAvailable(x_) && shapeAvailable(x_);
    if (composes_ && redirection == Redirection::atOnce) redirect();
}

bool XcbScreenPicture::redirect()
{
    if (redirected_) return true;
    xcb_connection_t* c = x_.get();
    // Automatic: the server keeps drawing the screen from the pixmaps, as before.
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_composite_redirect_subwindows_checked(c, x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
        std::free(error);
        composes_ = false;
        return false;
    }
    background_ = xcb_generate_id(c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_create_window(c, x_.screen()->root_depth, background_, x_.root(), 0, 0, x_.screen()->width_in_pixels,
                      x_.screen()->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen()->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    const QByteArray wmClass = QByteArray(backgroundClass) + '\0' + "Vesk" + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, background_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    // It takes no pointer input, and where no compositor draws it (manual redirection) it is never on screen;
    // where one does, it sits at the bottom and shows what the root shows.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, background_, 0, 0, 0,
                         nullptr);
    std::free(xcb_request_check(c, xcb_composite_redirect_window_checked(c, background_, XCB_COMPOSITE_REDIRECT_MANUAL)));
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, background_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(c, background_);
    gc_ = xcb_generate_id(c);
    const uint32_t gcValues[] = {x_.screen()->black_pixel, 0, XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
    xcb_create_gc(c, gc_, background_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES | XCB_GC_SUBWINDOW_MODE,
                  gcValues);
    redirected_ = true;
    return true;
}

void XcbScreenPicture::leaveOutOwnWindows(XcbOwnWindows::Ids own)
{
    // Before any of ours is mapped: what lies under it must be in its windows' pixmaps already.
    if (own_ || !composes_ || !redirect()) return;
    own_ = std::make_unique<XcbOwnWindows>(x_, own);
}

XcbScreenPicture::~XcbScreenPicture()
{
    if (!redirected_ || xcb_connection_has_error(x_.get())) return;
    xcb_connection_t* c = x_.get();
    if (backgroundPixmap_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, backgroundPixmap_);
    if (target_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, target_);
    xcb_free_gc(c, gc_);
    xcb_destroy_window(c, background_);
    xcb_composite_unredirect_subwindows(c, x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

QList<XcbScreenPicture::TopLevel> XcbScreenPicture::topLevels(QSize& screen)
{
    xcb_connection_t* c = x_.get();
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, x_.root());
    const xcb_get_geometry_cookie_t rootCookie = xcb_get_geometry(c, x_.root());
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, &error));
    x_.check(tree.get(), error, "list the windows");
    XcbReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, rootCookie, &error));
    x_.check(root.get(), error, "read the screen size");
    screen = QSize(root->width, root->height);

    backgroundPlace_ = QRect();
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    std::vector<xcb_get_property_cookie_t> classes;
    const QByteArray backgroundName(backgroundClass);
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
        classes.push_back(xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0,
                                           uint32_t(backgroundName.size() / 4 + 1)));
    }
    QList<TopLevel> windows;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes[size_t(i)], nullptr));
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[size_t(i)], nullptr));
        XcbReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, classes[size_t(i)], nullptr));
        if (!a || !g) continue;  // gone meanwhile
        if (children[i] == background_) {
            backgroundPlace_ = a->map_state == XCB_MAP_STATE_VIEWABLE ? QRect(g->x, g->y, g->width, g->height) : QRect();
            continue;
        }
        if (a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
        // Another picture's background (a recording's beside the stills'): never drawn on the screen, and
        // only as fresh as that picture's last read.
        if (wmClass && xcb_get_property_value_length(wmClass.get()) > backgroundName.size()
            && QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())), backgroundName.size() + 1)
                   == backgroundName + '\0') {
            continue;
        }
        const int border = 2 * g->border_width;
        windows.append({children[i], QRect(g->x, g->y, g->width + border, g->height + border), g->depth});
    }
    return windows;
}

void XcbScreenPicture::placeBackground(QSize screen)
{
    xcb_connection_t* c = x_.get();
    // Another program may move, resize or unmap it like any window; it goes back over the whole screen.
    if (backgroundPlace_ != QRect(QPoint(), screen)) {
        if (backgroundPlace_.isEmpty()) xcb_map_window(c, background_);
        const uint32_t place[] = {0, 0, uint32_t(screen.width()), uint32_t(screen.height())};
        xcb_configure_window(c, background_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             place);
        if (backgroundPixmap_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, backgroundPixmap_);
        backgroundPixmap_ = XCB_PIXMAP_NONE;
    }
    // A resized or mapped window gets a new pixmap; the name is taken again after it.
    if (backgroundPixmap_ == XCB_PIXMAP_NONE) {
        backgroundPixmap_ = xcb_generate_id(c);
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, background_, backgroundPixmap_));
        if (error) backgroundPixmap_ = XCB_PIXMAP_NONE;
        x_.check(error, "read the desktop background");
    }
}

xcb_window_t XcbScreenPicture::topLevelOf(xcb_window_t client, const QSet<xcb_window_t>& current)
{
    if (current.contains(client)) return client;
    const auto known = frames_.constFind(client);
    if (known != frames_.constEnd() && current.contains(*known)) return *known;
    const xcb_window_t frame = XcbWindowGeometry::topLevelOf(x_, client);
    frames_.insert(client, frame);
    return frame;
}

QSet<xcb_window_t> XcbScreenPicture::topLevelsOf(const QSet<quint32>& clients, const QSet<xcb_window_t>& current)
{
    QSet<xcb_window_t> frames;
    for (const quint32 client : clients) frames.insert(topLevelOf(client, current));
    return frames;
}

QImage XcbScreenPicture::read(const QRect& rect, const ScreenComposition& composition)
{
    // Keeping every window, the picture is what the screen shows: one read.
    const bool leavesOut = !composition.leftOut.isEmpty() || composition.only;
    if (!composes_ || (!leavesOut && !own_)) return reader_.readRoot(rect);
    if (rect.isEmpty()) return QImage();
    if (!leavesOut) {
        // So too while no window of ours shows: the read is kept unless one came up before the server made it.
        own_->update();
        if (!own_->showing()) {
            const quint64 appearances = own_->appearances();
            QImage image = reader_.readRoot(rect);
            own_->update();
            if (own_->appearances() == appearances) return image;
        }
    }
    // The caller took composes() to mean that nothing has to be painted over the windows left out.
    if (!redirect()) throw PlatformError(QStringLiteral("The X display could not leave windows out of the picture."));
    xcb_connection_t* c = x_.get();
    QSize screenSize;
    const QList<TopLevel> windows = topLevels(screenSize);
    // Ours among them as the list stood.
    if (own_) own_->update();
    placeBackground(screenSize);

    if (target_ == XCB_PIXMAP_NONE || targetSize_.width() < rect.width() || targetSize_.height() < rect.height()) {
        if (target_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, target_);
        targetSize_ = targetSize_.expandedTo(rect.size());
        target_ = xcb_generate_id(c);
        xcb_create_pixmap(c, x_.screen()->root_depth, target_, x_.root(), uint16_t(targetSize_.width()),
                          uint16_t(targetSize_.height()));
    }
    const QRect visible = rect.intersected(QRect(QPoint(), screenSize));
    // What goes into the picture, bottom first: the root background, then the windows kept.
    struct Source {
        xcb_drawable_t drawable;
        QRect part;  // root pixels
        QPoint corner;  // of the drawable, in root pixels
    };
    QList<Source> sources;
    std::vector<xcb_pixmap_t> pixmaps;
    std::vector<xcb_void_cookie_t> cookies;
    if (!visible.isEmpty()) {
        sources.append({backgroundPixmap_, visible, QPoint()});
        QSet<xcb_window_t> current;
        for (const TopLevel& window : windows) current.insert(window.id);
        const QSet<xcb_window_t> leftOut = topLevelsOf(composition.leftOut, current);
        const std::optional<QSet<xcb_window_t>> only =
            composition.only ? std::optional(topLevelsOf(*composition.only, current)) : std::nullopt;
        for (const TopLevel& window : windows) {
            if (leftOut.contains(window.id) || (only && !only->contains(window.id)) || (own_ && own_->holds(window.id))) {
                continue;
            }
            const QRect part = window.box.intersected(visible);
            if (part.isEmpty()) continue;
            if (window.depth != x_.screen()->root_depth) {
                // Another depth (a translucent window) cannot be copied as it is: it is taken as the screen shows it.
                sources.append({x_.root(), part, QPoint()});
                continue;
            }
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            cookies.push_back(xcb_composite_name_window_pixmap_checked(c, window.id, pixmap));
            pixmaps.push_back(pixmap);
            sources.append({pixmap, part, window.box.topLeft()});
        }
    }
    // The picture is of the moment the server starts to build it, not of its read: the server answers other
    // programs between the pieces, and what they draw meanwhile is missing from the pieces built before.
    const std::optional<XcbServerClock::Question> fixed = reader_.askTime();
    // Built band by band, as it is read: the server answers other programs between the pieces, even where a
    // first picture of a large screen has it map all of the picture's memory.
    const int rows = XcbImageReader::bandRows(rect.width());
    for (int y = rect.top(); y <= rect.bottom(); y += rows) {
        const QRect band(rect.x(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y));
        if (!visible.contains(band)) {
            const xcb_rectangle_t all{0, int16_t(band.y() - rect.y()), uint16_t(band.width()), uint16_t(band.height())};
            xcb_poly_fill_rectangle(c, target_, gc_, 1, &all);
        }
        const QRect shown = band.intersected(visible);
        if (shown.isEmpty()) continue;
        // The root background as it is now: a wallpaper changed since is painted again first.
        xcb_clear_area(c, 0, background_, int16_t(shown.x()), int16_t(shown.y()), uint16_t(shown.width()),
                       uint16_t(shown.height()));
        for (const Source& source : sources) {
            const QRect part = source.part.intersected(band);
            if (part.isEmpty()) continue;
            cookies.push_back(xcb_copy_area_checked(c, source.drawable, target_, gc_, int16_t(part.x() - source.corner.x()),
                                                    int16_t(part.y() - source.corner.y()), int16_t(part.x() - rect.x()),
                                                    int16_t(part.y() - rect.y()), uint16_t(part.width()),
                                                    uint16_t(part.height())));
        }
    }
    for (const xcb_pixmap_t pixmap : pixmaps) cookies.push_back(xcb_free_pixmap_checked(c, pixmap));
    QImage image;
    try {
        image = reader_.read(target_, QRect(QPoint(), rect.size()), fixed);
    } catch (...) {
        forget(c, cookies);
        throw;
    }
    forget(c, cookies);
    return image;
}

std::optional<QImage> XcbScreenPicture::window(xcb_window_t window, const XcbWindowGeometry& geometry)
{
    if (!composes_ || !redirect()) return std::nullopt;
    xcb_connection_t* c = x_.get();
    const xcb_window_t topLevel = XcbWindowGeometry::topLevelOf(x_, window);
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_geometry_reply_t> box(xcb_get_geometry_reply(c, xcb_get_geometry(c, topLevel), &error));
    x_.check(box.get(), error, "read the window");
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    x_.check(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, topLevel, pixmap)), "read the window");
    // The pixmap starts at the outer corner of the top-level window's border.
    const QRect part(geometry.clientRect.topLeft() - QPoint(box->x, box->y), geometry.clientRect.size());
    std::optional<QImage> image;
    try {
        image = reader_.read(pixmap, part);
    } catch (...) {
        xcb_free_pixmap(c, pixmap);
        throw;
    }
    xcb_free_pixmap(c, pixmap);
    return image;
}

} // namespace vesk
