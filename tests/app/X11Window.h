/*
 * Asks the X server about one top-level window over the xcb connection that Qt already holds, so
 * the answers don't depend on what Qt believes about the window. The connection and the window id
 * are taken once at construction, and the queries share them. State and frame extents go through
 * one common property reader, while the close request travels the other way, as a client message
 * to the root window. available() has to be true before anything else is called, since the other
 * methods use the connection unchecked.
 */
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <cstdlib>
#include <cstring>

// What the X server and its window manager say about a top-level window, in
// the server's own (device) pixels: the view a user of the desktop has.
class X11Window {
public:
    explicit X11Window(WId id) : m_id(static_cast<xcb_window_t>(id)) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // The native interface is null when Qt runs on another platform plugin, such as Wayland or
        // offscreen.
        m_c = x11 ? x11->connection() : nullptr;
    }

    bool available() const { return m_c != nullptr; }

    QRect rootGeometry() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }

    // The atoms' names in _NET_WM_STATE.
    QList<QByteArray> netWmState() const {
        QList<QByteArray> names;
        for (quint32 atom : cardinals("_NET_WM_STATE", XCB_ATOM_ATOM)) names << atomName(atom);
        return names;
    }

    // The frame the window manager drew around the window, title bar included.
    QRect frame() const {
        // The window's own origin is translated to root coordinates because the position in
        // xcb_get_geometry is relative to the parent, which is the manager's frame once the window
        // is reparented. The geometry therefore supplies just the size.
        auto* reply = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_id, root(), 0, 0), nullptr);
        auto* geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_id), nullptr);
        QRect client;
        if (reply && geometry)
            client = QRect(reply->dst_x, reply->dst_y, geometry->width, geometry->height);
        std::free(reply);
        std::free(geometry);
        const QList<quint32> e = cardinals("_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        // With extents 1, 1, 30, 1 a client of 800x600 at (100, 130) gives a frame of 802x631 at
        // (99, 100). A failed reply or a missing property gives a null rectangle.
        if (client.isNull() || e.size() != 4) return QRect();
        // left, right, top, bottom
        return client.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }

    // What a pager or `wmctrl -c` sends: the window manager's close request.
    void requestClose() const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_id;
        event.type = atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2;  // from a pager: acts as the user's own click
        // Window managers listen on the root window with these substructure masks, so the event
        // goes there and names its target in event.window.
        xcb_send_event(m_c, false, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // xcb buffers requests, so without the flush the event could stay unsent.
        xcb_flush(m_c);
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    QByteArray atomName(xcb_atom_t atom) const {
        auto* reply = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atom), nullptr);
        QByteArray name;
        if (reply)
            name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return name;
    }

    QList<quint32> cardinals(const char* property, xcb_atom_t type) const {
        // Reads at most 64 values of 32 bits. An unset property or one of another type yields an
        // empty list.
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_id, atom(property), type, 0, 64), nullptr);
        QList<quint32> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            // The length is in bytes: four extents are 16 bytes, so count is 4.
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i) values << data[i];
        }
        std::free(reply);
        return values;
    }

    // Borrowed from Qt and not closed here.
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_id;
};
