/*
 * Finds the process that owns a window, taking the client's own _NET_WM_PID when it is there and
 * asking the X-Resource extension otherwise. A caller that handles many windows can send the
 * property request early and pass the bytes in later.
 */
#include "platform/screen/XcbWindowOwner.h"

#include "platform/screen/XcbConnection.h"

#include <xcb/res.h>

#include <cstring>

namespace vesk {

namespace {

std::optional<qint64> clientPid(XcbConnection& x, xcb_window_t window)
{
    // xcb shuts the whole connection down when a request needs an extension the server lacks, so
    // its presence is checked first.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x.get(), &xcb_res_id);
    if (!extension || !extension->present) return std::nullopt;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(x.get(), xcb_res_query_client_ids(x.get(), 1, &spec), nullptr));
    if (!reply) return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem; xcb_res_client_id_value_next(&ids)) {
        // Entries of another kind or without a value are skipped; the first process id wins.
        if (!(ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        if (xcb_res_client_id_value_value_length(ids.data) < 1) continue;
        return qint64(*xcb_res_client_id_value_value(ids.data));
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> XcbWindowOwner::pid(XcbConnection& x, quint32 window)
{
    return pid(x, window, x.property(askNetWmPid(x, window)));
}

XcbPropertyRequest XcbWindowOwner::askNetWmPid(XcbConnection& x, quint32 window)
{
    return x.askProperty(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 4);
}

std::optional<qint64> XcbWindowOwner::pid(XcbConnection& x, quint32 window, const QByteArray& netWmPid)
{
    // A missing property does not have four bytes, which leads to the extension query.
    if (netWmPid.size() == 4) {
        quint32 value = 0;
        std::memcpy(&value, netWmPid.constData(), 4);
        return qint64(value);
    }
    return clientPid(x, window);
}

} // namespace vesk
