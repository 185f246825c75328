// Moves the pointer of a wlroots compositor (sway) through a virtual pointer
// device, for the end-to-end tests of the saver on Wayland, where headless
// compositors have no pointer of their own.
// Usage: wayland_pointer DX DY COUNT
//   makes the device, waits a moment so that clients see the seat's new
//   pointer, then moves it COUNT times by DX, DY (logical pixels), one move
//   every 20 ms, each a frame of its own.
#include <unistd.h>

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat;
zwlr_virtual_pointer_manager_v1* manager;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemove};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: wayland_pointer DX DY COUNT\n", stderr);
        return 2;
    }
    const double dx = atof(argv[1]), dy = atof(argv[2]);
    const int count = atoi(argv[3]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        fputs("wayland_pointer: no compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        fputs("wayland_pointer: the compositor has no virtual pointers\n", stderr);
        if (seat) wl_seat_destroy(seat);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    usleep(500 * 1000);
    uint32_t time = 1;
    for (int i = 0; i < count; ++i) {
        zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx),
                                       wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        time += 20;
        usleep(20 * 1000);
    }
    // The device stays a moment, so the last moves reach the clients before
    // the seat loses its pointer.
    usleep(300 * 1000);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
