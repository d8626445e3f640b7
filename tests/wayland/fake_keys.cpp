// fake_keys KEY...: types keys on KWin's seat through its fake-input
// protocol, the way Plasma's own remote-input tools do, for compositors
// that offer no virtual keyboard. A KEY is a key's name (Tab, space, F6,
// Escape, Right, q), or modifiers and a key joined by + (ctrl+q); each is
// pressed and released, modifiers around it.

#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const std::map<std::string, unsigned> keyCodes = {
    {"Tab", KEY_TAB},     {"space", KEY_SPACE}, {"F6", KEY_F6},     {"Escape", KEY_ESC},
    {"Right", KEY_RIGHT}, {"Left", KEY_LEFT},   {"Down", KEY_DOWN}, {"Up", KEY_UP},
    {"q", KEY_Q},         {"ctrl", KEY_LEFTCTRL}, {"shift", KEY_LEFTSHIFT},
};

org_kde_kwin_fake_input *fakeInput = nullptr;

void Global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void GlobalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {Global, GlobalRemoved};

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::vector<unsigned>> strokes;
    for (int i = 1; i < argc; ++i) {
        std::vector<unsigned> codes;
        std::string rest = argv[i];
        for (;;) {
            const auto plus = rest.find('+');
            const std::string name = rest.substr(0, plus);
            const auto code = keyCodes.find(name);
            if (code == keyCodes.end()) {
                std::fprintf(stderr, "fake_keys: no such key: %s\n", name.c_str());
                return 2;
            }
            codes.push_back(code->second);
            if (plus == std::string::npos)
                break;
            rest.erase(0, plus + 1);
        }
        strokes.push_back(codes);
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake_keys: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "fake_keys: the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "KVR305 tests", "types the test's keys");
    for (const auto &codes : strokes) {
        for (unsigned code : codes)
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            org_kde_kwin_fake_input_keyboard_key(fakeInput, *code, WL_KEYBOARD_KEY_STATE_RELEASED);
        // Each stroke reaches the compositor before the next is sent.
        wl_display_roundtrip(display);
    }
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
