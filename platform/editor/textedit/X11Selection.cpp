#include "platform/editor/textedit/X11Selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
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

// Hands the property's value to take(type, bytes, size), read by as much as a request
// carries, and deletes it, which asks the owner of a transfer in parts for its next part.
// False when it cannot be read.
template <class Take>
bool TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, const Take& take) {
    for (uint32_t offset = 0;;) {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, offset, kReadUnits),
                                   nullptr),
            &std::free);
        if (!reply) return false;
        const bool whole = reply->bytes_after == 0;
        // Deleted before the bytes are taken: the owner makes its next part meanwhile.
        if (whole) {
            xcb_delete_property(c, window, property);
            xcb_flush(c);
        }
        const int length = xcb_get_property_value_length(reply.get());
        take(reply->type, static_cast<const char*>(xcb_get_property_value(reply.get())),
             qsizetype{length});
        if (whole) return true;
        offset += static_cast<uint32_t>(length) / 4;
    }
}

// The parts of a transfer in parts, after its first word: deleting the property asked for the
// first; each part read and deleted asks for the next, and an empty one ends the text.
template <class IsUtf8>
SelectionTransfer TakeParts(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                            const IsUtf8& isUtf8,
                            const std::function<void(const char*, qsizetype)>& part) {
    for (;;) {
        const bool written = WaitFor<xcb_property_notify_event_t>(
            c, XCB_PROPERTY_NOTIFY, [window, property](const xcb_property_notify_event_t& p) {
                return p.window == window && p.atom == property &&
                       p.state == XCB_PROPERTY_NEW_VALUE;
            });
        qsizetype taken = 0;
        bool typed = true;
        const bool partRead =
            written &&
            TakeProperty(c, window, property, [&](xcb_atom_t t, const char* bytes, qsizetype size) {
                taken += size;
                typed = typed && isUtf8(t);
                if (typed) part(bytes, size);
            });
        if (!partRead) return SelectionTransfer::Failed;
        if (taken == 0) return SelectionTransfer::Taken;
        if (!typed) return SelectionTransfer::Failed;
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

SelectionTransfer X11Utf8Selection(QClipboard::Mode mode, const char* target,
                                   const std::function<void(const char*, qsizetype)>& part) {
    if (!qGuiApp || mode == QClipboard::FindBuffer) return SelectionTransfer::Refused;
    const char* displayName = QtDisplayName();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!displayName ||
        (mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection()))
        return SelectionTransfer::Refused;
    // A connection of its own, whose events no one else takes: the transfer waits for them
    // without running the editor's event loop.
    const Connection connection(xcb_connect(displayName, nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return SelectionTransfer::Refused;
    const xcb_atom_t selection =
        mode == QClipboard::Clipboard ? Intern(c, "CLIPBOARD") : xcb_atom_t{XCB_ATOM_PRIMARY};
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    const xcb_atom_t asked = Intern(c, target);
    const xcb_atom_t incr = Intern(c, "INCR");
    const xcb_atom_t property = Intern(c, "QUILLET_SELECTION");
    if (selection == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE || asked == XCB_ATOM_NONE ||
        property == XCB_ATOM_NONE)
        return SelectionTransfer::Refused;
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
    if (!answered) return SelectionTransfer::Failed;
    if (sent == XCB_ATOM_NONE) return SelectionTransfer::Refused;  // not offered as the target

    // The whole text in one property, or word that it comes in parts.
    xcb_atom_t type = XCB_ATOM_NONE;
    const bool read =
        TakeProperty(c, window, sent, [&](xcb_atom_t t, const char* bytes, qsizetype size) {
            type = t;
            if (isUtf8(t)) part(bytes, size);
        });
    if (!read) return SelectionTransfer::Failed;
    if (isUtf8(type)) return SelectionTransfer::Taken;
    if (type != incr) return SelectionTransfer::Refused;
    return TakeParts(c, window, sent, isUtf8, part);
}

}  // namespace textedit
