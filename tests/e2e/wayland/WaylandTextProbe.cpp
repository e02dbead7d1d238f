// Reports what the focused text field of a Wayland window holds, for the end-to-end tests.
// Weston starts it as its input method (weston.ini [input-method] path=...). The editor tells
// an input method the text around its caret; the probe appends each report to the file named
// by QUILLET_PROBE_LOG as "text: ...", and "active" or "inactive" as a text field takes or
// loses the focus. It sends nothing to the window: the keys come from the compositor's own
// keyboard.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input-method-unstable-v1-client-protocol.h"

namespace {

struct Probe {
    FILE* log = nullptr;
    zwp_input_method_context_v1* context = nullptr;
};

void Log(Probe& p, const char* what, const char* text = nullptr) {
    std::fprintf(p.log, "%s%s\n", what, text ? text : "");
    std::fflush(p.log);
}

void SurroundingText(void* data, zwp_input_method_context_v1*, const char* text, uint32_t,
                     uint32_t) {
    Log(*static_cast<Probe*>(data), "text: ", text);
}
void Reset(void*, zwp_input_method_context_v1*) {}
void ContentType(void*, zwp_input_method_context_v1*, uint32_t, uint32_t) {}
void InvokeAction(void*, zwp_input_method_context_v1*, uint32_t, uint32_t) {}
void CommitState(void*, zwp_input_method_context_v1*, uint32_t) {}
void PreferredLanguage(void*, zwp_input_method_context_v1*, const char*) {}

const zwp_input_method_context_v1_listener kContextListener = {
    SurroundingText, Reset, ContentType, InvokeAction, CommitState, PreferredLanguage,
};

void Activate(void* data, zwp_input_method_v1*, zwp_input_method_context_v1* context) {
    auto& p = *static_cast<Probe*>(data);
    if (p.context) zwp_input_method_context_v1_destroy(p.context);
    p.context = context;
    zwp_input_method_context_v1_add_listener(context, &kContextListener, &p);
    Log(p, "active");
}

void Deactivate(void* data, zwp_input_method_v1*, zwp_input_method_context_v1* context) {
    auto& p = *static_cast<Probe*>(data);
    if (p.context == context) p.context = nullptr;
    zwp_input_method_context_v1_destroy(context);
    Log(p, "inactive");
}

const zwp_input_method_v1_listener kInputMethodListener = {Activate, Deactivate};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, zwp_input_method_v1_interface.name) != 0) return;
    auto* inputMethod = static_cast<zwp_input_method_v1*>(
        wl_registry_bind(registry, name, &zwp_input_method_v1_interface, 1));
    zwp_input_method_v1_add_listener(inputMethod, &kInputMethodListener, data);
    Log(*static_cast<Probe*>(data), "ready");
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

int main() {
    const char* logPath = std::getenv("QUILLET_PROBE_LOG");
    if (!logPath) {
        std::fprintf(stderr, "wayland-text-probe: set QUILLET_PROBE_LOG\n");
        return 2;
    }
    Probe probe;
    probe.log = std::fopen(logPath, "a");
    wl_display* display = wl_display_connect(nullptr);
    if (!probe.log || !display) {
        std::fprintf(stderr, "wayland-text-probe: no log file or no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &probe);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
