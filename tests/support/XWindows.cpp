/*
 * Reads the X display through one xcb connection opened by the constructor; each query sends a
 * request and blocks for its reply, which Freed releases with free(). A process's windows come
 * from a depth-first walk of the whole tree from the root, filtered by each window's _NET_WM_PID,
 * and the viewable, typed, embedded and named lookups filter that list further. Atom names are
 * interned once and cached. watchMaps must run before waitForMappedWindowOf, or there are no map
 * events to wait for.
 */
#include "XWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace lorvik::test {

namespace {

// Owns one reply allocated by xcb and frees it when the scope ends; a null reply (a failed
// request) frees nothing and tests false.
template <typename Reply> struct Freed
{
    Reply *reply;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

} // namespace

XWindows::XWindows()
{
    // xcb_connect with a null display name uses DISPLAY and fills in its screen number; the loop
    // below steps the roots iterator that far to reach that screen's root.
    int screenIndex = 0;
    m_conn = xcb_connect(nullptr, &screenIndex);
    // A failed connection must still be disconnected; m_conn then stays null, which connected()
    // reports.
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screenIndex && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
}

XWindows::~XWindows()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

xcb_atom_t XWindows::atom(const QByteArray &name)
{
    if (const auto found = m_atoms.constFind(name); found != m_atoms.constEnd())
        return *found;
    // With only_if_exists 0 the server creates the atom if the name has none yet; a failed request
    // is cached as XCB_ATOM_NONE, so it is not asked again.
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, name.size(), name.constData()), nullptr)};
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.insert(name, result);
    return result;
}

QByteArray XWindows::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Reads at most 4096 32-bit units (16384 bytes) from offset 0 without deleting the property; a
    // longer value comes back cut short.
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 4096), nullptr)};
    // A missing property comes back with type NONE; one of another type than asked carries no
    // value, so it also yields zero bytes.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

qint64 XWindows::pidOf(xcb_window_t window)
{
    const QByteArray value = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // _NET_WM_PID is a single 32-bit CARDINAL; fewer than 4 bytes means no owner is known,
    // reported as -1.
    if (value.size() < 4)
        return -1;
    quint32 pid = 0;
    std::memcpy(&pid, value.constData(), 4);
    return pid;
}

QList<xcb_atom_t> XWindows::windowTypes(xcb_window_t window)
{
    const QByteArray value = property(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    QList<xcb_atom_t> types;
    for (qsizetype i = 0; i + 4 <= value.size(); i += 4) {
        xcb_atom_t type = 0;
        std::memcpy(&type, value.constData() + i, 4);
        types.append(type);
    }
    return types;
}

// Appends every descendant of window, each parent before its children, never window itself; a
// window whose tree query fails adds nothing.
void XWindows::walk(xcb_window_t window, QList<xcb_window_t> &all)
{
    Freed<xcb_query_tree_reply_t> reply{
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr)};
    if (!reply)
        return;
    const xcb_window_t *children = xcb_query_tree_children(reply.reply);
    const int count = xcb_query_tree_children_length(reply.reply);
    for (int i = 0; i < count; ++i) {
        all.append(children[i]);
        walk(children[i], all);
    }
}

xcb_window_t XWindows::parentOf(xcb_window_t window)
{
    Freed<xcb_query_tree_reply_t> reply{
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr)};
    return reply ? reply->parent : NoWindow;
}

QList<xcb_window_t> XWindows::windowsOf(qint64 pid)
{
    QList<xcb_window_t> all;
    if (!m_conn)
        return all;
    walk(m_root, all);
    QList<xcb_window_t> owned;
    for (xcb_window_t w : std::as_const(all)) {
        if (pidOf(w) == pid)
            owned.append(w);
    }
    return owned;
}

QList<xcb_window_t> XWindows::viewableWindowsOf(qint64 pid, const QByteArray &type)
{
    QList<xcb_window_t> found;
    for (xcb_window_t w : windowsOf(pid)) {
        if (!isViewable(w))
            continue;
        if (type.isEmpty() || windowTypes(w).contains(atom(type)))
            found.append(w);
    }
    return found;
}

QList<xcb_window_t> XWindows::viewableOverrideRedirectOf(qint64 pid)
{
    QList<xcb_window_t> found;
    for (xcb_window_t w : windowsOf(pid)) {
        if (parentOf(w) != m_root)
            continue;
        Freed<xcb_get_window_attributes_reply_t> reply{
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr)};
        if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE && reply->override_redirect)
            found.append(w);
    }
    return found;
}

xcb_window_t XWindows::windowOfInside(qint64 pid, qint64 hostPid)
{
    for (xcb_window_t w : windowsOf(pid)) {
        // Climbs from the window's parent until the root or a failed query; the first ancestor
        // owned by hostPid makes this window the answer, so the first such window in walk order
        // wins.
        for (xcb_window_t up = parentOf(w); up != NoWindow && up != m_root; up = parentOf(up)) {
            if (pidOf(up) == hostPid)
                return w;
        }
    }
    return NoWindow;
}

xcb_window_t XWindows::topLevelNamed(qint64 pid, const QString &wanted)
{
    for (xcb_window_t w : windowsOf(pid)) {
        if (parentOf(w) == m_root && name(w) == wanted)
            return w;
    }
    return NoWindow;
}

bool XWindows::isViewable(xcb_window_t window)
{
    Freed<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr)};
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

QString XWindows::name(xcb_window_t window)
{
    return QString::fromUtf8(property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
}

QRect XWindows::geometry(xcb_window_t window)
{
    Freed<xcb_get_geometry_reply_t> size{
        xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr)};
    // The size comes from the geometry reply and the position from translating the window's origin
    // into root coordinates, so nested windows get their place on screen; either request failing
    // gives an empty rectangle.
    Freed<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
        m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr)};
    if (!size || !at)
        return {};
    return QRect(at->dst_x, at->dst_y, size->width, size->height);
}

QList<QImage> XWindows::icons(xcb_window_t window)
{
    // Width, height, then width x height ARGB values, one 32-bit number each; repeated per size.
    QList<QImage> images;
    const QByteArray value = property(window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    QList<quint32> words(value.size() / 4);
    std::memcpy(words.data(), value.constData(), words.size() * 4);
    for (qsizetype at = 0; at + 2 <= words.size();) {
        const int width = int(words[at]);
        const int height = int(words[at + 1]);
        at += 2;
        // Stops at a non-positive size or at a block that runs past the end. For the words 2, 1,
        // p, q the loop makes one 2 by 1 image of p then q and ends at index 4.
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > words.size())
            break;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, words[at++]);
        }
        images.append(image);
    }
    return images;
}

bool XWindows::exists(xcb_window_t window)
{
    Freed<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr)};
    return reply.reply != nullptr;
}

void XWindows::requestClose(xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the window itself with an empty event mask, so it goes to the client that made the
    // window; the flush sends it at once, since no reply follows.
    xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_conn);
}

void XWindows::watchMaps()
{
    if (!m_conn)
        return;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // SubstructureNotify on the root delivers a MapNotify for each direct child mapped, which are
    // the top-level windows when nothing reparents them.
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the server holds the mask before anything the caller starts next can map.
    Freed<xcb_get_input_focus_reply_t> focus{
        xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)};
}

bool XWindows::waitForMappedWindowOf(qint64 pid, QDeadlineTimer deadline)
{
    while (m_conn && !xcb_connection_has_error(m_conn)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
            // Masking with 0x7f clears the bit that marks an event sent by a client, so those
            // count too. The window field is read before the event is freed and is used only when
            // the event is a MapNotify.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            std::free(event);
            if (mapped && pidOf(window) == pid)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        // Waits for the connection to become readable for at least 1 ms and at most 60 s; with 250
        // ms left it waits 250 ms, then the loop drains whatever arrived.
        poll(&fd, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 60000)));
    }
    return false;
}

} // namespace lorvik::test
