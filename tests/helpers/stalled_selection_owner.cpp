// An X program that takes the clipboard, offers text and then sends none of it: it lists
// UTF8_STRING among its targets, answers a request for it with the start of a transfer in
// parts (INCR), and never sends a part. The end-to-end test of a paste from such a program.
// Prints "owning" once it holds the clipboard; runs until killed.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Intern(c, "CLIPBOARD");
    const xcb_atom_t targets = Intern(c, "TARGETS");
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    const xcb_atom_t incr = Intern(c, "INCR");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::puts("owning");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            xcb_atom_t property = r->property != XCB_ATOM_NONE ? r->property : r->target;
            if (r->target == targets) {
                const xcb_atom_t list[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM,
                                    32, 2, list);
            } else if (r->target == utf8) {
                const uint32_t size = 1u << 20;  // a size it will never send
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32, 1,
                                    &size);
            } else {
                property = XCB_ATOM_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = r->time;
            notify.requestor = r->requestor;
            notify.selection = r->selection;
            notify.target = r->target;
            notify.property = property;
            xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        }
        std::free(event);
    }
    return 0;
}
