#include "platform/editor/textedit/X11Selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

// After every Qt header: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

namespace textedit {

namespace {

constexpr int kWaitMs = 5000;              // for the owner's next word, as Qt waits
constexpr uint32_t kReadUnits = 4u << 20;  // 16 MiB a read of the property, in 32-bit units

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The next event of the connection; null when none comes within kWaitMs or the connection
// fails.
Reply<xcb_generic_event_t> NextEvent(xcb_connection_t* c) {
    const QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c)) return {event, &std::free};
        const qint64 left = deadline.remainingTime();
        if (xcb_connection_has_error(c) || left <= 0) return {nullptr, &std::free};
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return {nullptr, &std::free};
    }
}

// Waits for the event of `kind` that `matches`; false when none comes in time.
template <class Event, class Matches>
bool WaitFor(xcb_connection_t* c, uint8_t kind, Matches matches) {
    for (;;) {
        const Reply<xcb_generic_event_t> event = NextEvent(c);
        if (!event) return false;
        if ((event->response_type & 0x7F) == kind &&
            matches(*reinterpret_cast<const Event*>(event.get())))
            return true;
    }
}

// Appends to `out`, with room grown by doubling: QByteArray's own growth moves and touches a
// transfer of many parts several times over, twice as slow as the copy itself.
void AppendGrowing(QByteArray& out, const char* data, qsizetype length) {
    if (out.capacity() - out.size() < length)
        out.reserve(std::max(2 * out.capacity(), out.size() + length));
    out.append(data, length);
}

// Appends the property's value to `out` and deletes it (which asks the owner of a transfer in
// parts for its next part); its type in *type. False when it cannot be read.
bool TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, QByteArray& out,
                  xcb_atom_t* type) {
    for (uint32_t offset = 0;;) {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, offset, kReadUnits),
                                   nullptr),
            &std::free);
        if (!reply) return false;
        *type = reply->type;
        const bool whole = reply->bytes_after == 0;
        // Deleted before the bytes are copied: the owner makes its next part meanwhile.
        if (whole) {
            xcb_delete_property(c, window, property);
            xcb_flush(c);
        }
        const int length = xcb_get_property_value_length(reply.get());
        AppendGrowing(out, static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (whole) return true;
        offset += static_cast<uint32_t>(length) / 4;
    }
}

// The name of the display Qt is connected to, which its -display argument may have chosen.
const char* QtDisplayName() {
    const auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? XDisplayString(display) : nullptr;
}

}  // namespace

std::optional<QByteArray> X11Utf8Selection(QClipboard::Mode mode, const char* target) {
    if (!qGuiApp || mode == QClipboard::FindBuffer) return std::nullopt;
    const char* displayName = QtDisplayName();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!displayName ||
        (mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection()))
        return std::nullopt;
    // A connection of its own, whose events no one else takes: the transfer waits for them
    // without running the editor's event loop.
    const Connection connection(xcb_connect(displayName, nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return std::nullopt;
    const xcb_atom_t selection =
        mode == QClipboard::Clipboard ? Intern(c, "CLIPBOARD") : xcb_atom_t{XCB_ATOM_PRIMARY};
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    const xcb_atom_t asked = Intern(c, target);
    const xcb_atom_t incr = Intern(c, "INCR");
    const xcb_atom_t property = Intern(c, "QUILLET_SELECTION");
    if (selection == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE || asked == XCB_ATOM_NONE ||
        property == XCB_ATOM_NONE)
        return std::nullopt;
    // The bytes are typed as the target asked for, or as UTF8_STRING by an owner that names
    // every UTF-8 text so.
    const auto isUtf8 = [utf8, asked](xcb_atom_t type) { return type == asked || type == utf8; };

    const xcb_window_t window = xcb_generate_id(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_convert_selection(c, window, selection, asked, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_atom_t sent = XCB_ATOM_NONE;
    const bool answered = WaitFor<xcb_selection_notify_event_t>(
        c, XCB_SELECTION_NOTIFY, [window, &sent](const xcb_selection_notify_event_t& n) {
            sent = n.property;
            return n.requestor == window;
        });
    if (!answered) return QByteArray();
    if (sent == XCB_ATOM_NONE) return std::nullopt;  // not offered as the target

    QByteArray text;
    xcb_atom_t type = XCB_ATOM_NONE;
    if (!TakeProperty(c, window, sent, text, &type)) return QByteArray();
    if (isUtf8(type)) return text;
    if (type != incr) return std::nullopt;
    // In parts: deleting the property asked for the first; each part read and deleted asks
    // for the next, and an empty one ends the text.
    text.clear();
    for (;;) {
        const bool written = WaitFor<xcb_property_notify_event_t>(
            c, XCB_PROPERTY_NOTIFY, [window, sent](const xcb_property_notify_event_t& p) {
                return p.window == window && p.atom == sent && p.state == XCB_PROPERTY_NEW_VALUE;
            });
        const qsizetype before = text.size();
        if (!written || !TakeProperty(c, window, sent, text, &type)) return QByteArray();
        if (text.size() == before) return text;
        if (!isUtf8(type)) return QByteArray();
    }
}

}  // namespace textedit
