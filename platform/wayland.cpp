// The Wayland backend: windows as surfaces of a Wayland compositor, drawn
// into wl_shm buffers.
//
// A top-level popup becomes a wlr-layer-shell surface on the output its
// rectangle starts on (the overlay layer for a topmost window), or, where
// the compositor has no layer shell, a full-screen xdg_toplevel on that
// output. The display mode's "root window" is the background layer of every
// output: attaching to it covers the first output at once and each further
// output (also one added later) with a window of the same class, so that
// every output gets its own window, and its own maze, at its size.
//
// Sizes are device pixels: a surface's buffer is its size in the compositor's
// logical units times the output's scale, or, where the compositor offers
// fractional scales and viewports, the output's mode for a surface over a
// whole output (the fractional scale the compositor prefers for others),
// shown through a viewport; so one frame pixel is one pixel on the screen.
// The monitors are the outputs in the order the compositor announced them
// (Wayland has no primary: the first stands for it), side by side from x = 0
// at their device-pixel sizes.
//
// Presenting: what the program draws goes into a copy of the surface in
// memory and is committed from there, only the changed rectangle copied and
// damaged, into one of two shared-memory buffers that are used in turn, and
// only once the compositor has shown the previous commit (its frame
// callback): the compositor sets the pace, and a hidden surface gets no
// commits at all.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/foreign.h"
#include "platform/glyphs.h"
#include "platform/internal.h"
#include "viewporter-client-protocol.h"
// The layer shell's header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "common/area_list.h"

namespace {

// A rectangle of device pixels, right and bottom exclusive.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    Area joined(const Area& other) const {
        if (other.empty()) return *this;
        if (empty()) return other;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    bool contains(const Area& other) const {
        return left <= other.left && top <= other.top && right >= other.right &&
               bottom >= other.bottom;
    }
    int64_t pixels() const { return empty() ? 0 : int64_t(right - left) * (bottom - top); }
};

// What changed, kept as a few rectangles (a presentation hands over
// several); the compositor is told each of them.
typedef AreaList<Area, 16, 256> ChangedAreas;

struct Surface;

struct ShmBuffer {
    Surface* owner = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;  // held by the compositor until it releases it
    ChangedAreas stale;    // drawn since this buffer was last brought up to date
};

struct Output {
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int modeWidth = 0, modeHeight = 0;  // the current mode: device pixels
    int refreshMilliHertz = 0;  // the current mode's; 0 when not told
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int scale = 1;
    bool described = false;  // the first done event has arrived
    bool gone = false;
    bool background = false;  // the display mode's window covers it
};

struct Surface {
    PlatformWindow* window = nullptr;
    Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    uint32_t scale120 = 0;  // the preferred fractional scale; 0 until offered
    int logicalWidth = 0, logicalHeight = 0;
    int width = 0, height = 0;  // device pixels: the buffers' size
    bool configured = false;
    bool closed = false;  // by the compositor: the window goes after this dispatch
    // A black overlay of the backend's own, without a window, on an output
    // that appeared while the full-screen saver runs.
    bool cover = false;
    int boxWidth = 0, boxHeight = 0;  // a message box's logical size
    std::vector<uint32_t> shadow;  // what the program drew, XRGB
    ShmBuffer buffers[2];
    ChangedAreas pending;  // drawn and not yet committed
    wl_callback* frame = nullptr;
};

struct Session {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalManager = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    std::vector<Output*> outputs;  // in the order announced; never freed
    std::vector<Surface*> surfaces;
    // The full-screen saver's maze window while no output is left for it:
    // alive, drawing nowhere, until one appears.
    PlatformWindow* homeless = nullptr;
    bool lost = false;  // the compositor went away
    bool saidNoLayerShell = false;

    Surface* pointerSurface = nullptr;
    uint32_t pointerSerial = 0;
    int pointerX = 0, pointerY = 0;  // device pixels on pointerSurface
    bool pointerKnown = false;
    bool cursorHidden = false;
    Surface* keyboardSurface = nullptr;

    // The display mode's windows: their class, and the outputs they are for
    // (every output, or the one swaylock-plugin named).
    std::string backgroundClass;
    bool coveringBackgrounds = false;
    std::string onlyOutput;

    int instanceLock = -1;
};

Session wl;

// The display mode's handles: every output's background, and one output's.
const uintptr_t rootHandleValue = 0x7fff0000u;
HWND backgroundHandle(size_t index) { return reinterpret_cast<HWND>(rootHandleValue + 1 + index); }

Surface* surfaceOf(const PlatformWindow* window) {
    return window ? static_cast<Surface*>(window->native) : nullptr;
}

void deviceSize(const Output& output, int* width, int* height) {
    bool turned = output.transform & 1;  // 90 and 270 degrees, flipped or not
    *width = turned ? output.modeHeight : output.modeWidth;
    *height = turned ? output.modeWidth : output.modeHeight;
}

std::vector<Output*> liveOutputs() {
    std::vector<Output*> list;
    for (Output* output : wl.outputs)
        if (!output->gone && output->described && output->modeWidth > 0) list.push_back(output);
    return list;
}

// The monitor rectangle of each live output: side by side from x = 0.
RECT outputRect(const Output* wanted) {
    RECT rect = {0, 0, 0, 0};
    int x = 0;
    for (Output* output : liveOutputs()) {
        int width, height;
        deviceSize(*output, &width, &height);
        if (output == wanted) {
            rect = RECT{x, 0, x + width, height};
            break;
        }
        x += width;
    }
    return rect;
}

// ---- Buffers and presenting ----

void dropBuffer(ShmBuffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
    Surface* owner = buffer.owner;
    buffer = ShmBuffer();
    buffer.owner = owner;
}

void flushSurface(Surface* surface);

void bufferReleased(void* data, wl_buffer*) {
    ShmBuffer* buffer = static_cast<ShmBuffer*>(data);
    buffer->busy = false;
    flushSurface(buffer->owner);
}
const wl_buffer_listener bufferListener = {bufferReleased};

bool allocateBuffer(Surface* surface, ShmBuffer& buffer) {
    dropBuffer(buffer);
    const int stride = surface->width * 4;
    const size_t bytes = size_t(stride) * size_t(surface->height);
    int fd = memfd_create("mazesaver-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, int32_t(bytes));
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, surface->width, surface->height, stride,
                                              WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<uint32_t*>(pixels);
    buffer.bytes = bytes;
    buffer.width = surface->width;
    buffer.height = surface->height;
    buffer.busy = false;
    buffer.stale.set(Area{0, 0, surface->width, surface->height});
    wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
    return true;
}

void frameDone(void* data, wl_callback* callback, uint32_t) {
    Surface* surface = static_cast<Surface*>(data);
    wl_callback_destroy(callback);
    surface->frame = nullptr;
    flushSurface(surface);
    // The compositor is ready for the next picture: the window's timer
    // comes now, in this wake-up, rather than in one of its own.
    if (surface->window) platformDisplayReady(surface->window);
}
const wl_callback_listener frameListener = {frameDone};

// Commits what was drawn when the compositor is ready for it: the surface is
// configured, the previous commit has been shown and a buffer is free.
void flushSurface(Surface* surface) {
    if (wl.lost || !surface || surface->closed || !surface->configured || surface->frame ||
        surface->pending.empty() || surface->width <= 0 || surface->height <= 0)
        return;
    ShmBuffer* chosen = nullptr;
    for (ShmBuffer& buffer : surface->buffers)
        if (!buffer.busy && (!chosen || buffer.buffer)) chosen = &buffer;
    if (!chosen) return;  // both with the compositor: the release comes back here
    if (!chosen->buffer || chosen->width != surface->width || chosen->height != surface->height)
        if (!allocateBuffer(surface, *chosen)) return;
    // The buffer gets every area changed since it was last up to date (it
    // was not shown in the commits between), and what is new now.
    ChangedAreas copy = chosen->stale;
    copy.add(surface->pending);
    for (int i = 0; i < copy.size(); ++i) {
        const Area& area = copy[i];
        const int left = std::max(area.left, 0), right = std::min(area.right, surface->width);
        const int top = std::max(area.top, 0), bottom = std::min(area.bottom, surface->height);
        for (int y = top; y < bottom && left < right; ++y) {
            const size_t row = size_t(y) * size_t(surface->width);
            memcpy(chosen->pixels + row + left, surface->shadow.data() + row + left,
                   size_t(right - left) * 4);
        }
    }
    chosen->stale.clear();
    for (ShmBuffer& other : surface->buffers)
        if (&other != chosen) other.stale.add(surface->pending);
    // One commit for everything drawn since the last: each area damaged.
    wl_surface_attach(surface->surface, chosen->buffer, 0, 0);
    for (int i = 0; i < surface->pending.size(); ++i) {
        const Area& damage = surface->pending[i];
        wl_surface_damage_buffer(surface->surface, damage.left, damage.top,
                                 damage.right - damage.left, damage.bottom - damage.top);
    }
    surface->frame = wl_surface_frame(surface->surface);
    wl_callback_add_listener(surface->frame, &frameListener, surface);
    wl_surface_commit(surface->surface);
    chosen->busy = true;
    surface->pending.clear();
    wl_display_flush(wl.display);
}

// The surface's size in device pixels follows its logical size and scale;
// a new size starts from black, and the window hears of it.
void updateSize(Surface* surface) {
    if (!surface->configured) return;
    int width, height;
    int scale = surface->output ? std::max(surface->output->scale, 1) : 1;
    int modeWidth = 0, modeHeight = 0;
    if (surface->output) deviceSize(*surface->output, &modeWidth, &modeHeight);
    if (surface->viewport && surface->boxWidth <= 0 && modeWidth > 0 && modeHeight > 0) {
        // A surface over a whole output is the output's mode, pixel for
        // pixel, shown through the viewport: right from the first configure,
        // before the compositor has told the fractional scale it prefers
        // (KWin says 1 until the surface is on the output), so that the first
        // maze is already the one at the output's size.
        width = modeWidth;
        height = modeHeight;
        wp_viewport_set_destination(surface->viewport, surface->logicalWidth,
                                    surface->logicalHeight);
        wl_surface_set_buffer_scale(surface->surface, 1);
    } else if (surface->scale120 && surface->viewport) {
        width = int(std::lround(double(surface->logicalWidth) * surface->scale120 / 120.0));
        height = int(std::lround(double(surface->logicalHeight) * surface->scale120 / 120.0));
        wp_viewport_set_destination(surface->viewport, surface->logicalWidth,
                                    surface->logicalHeight);
        wl_surface_set_buffer_scale(surface->surface, 1);
    } else {
        width = surface->logicalWidth * scale;
        height = surface->logicalHeight * scale;
        wl_surface_set_buffer_scale(surface->surface, scale);
    }
    if (width == surface->width && height == surface->height) return;
    surface->width = width;
    surface->height = height;
    surface->shadow.assign(size_t(width) * size_t(height), 0xff000000u);
    for (ShmBuffer& buffer : surface->buffers)
        if (!buffer.busy) dropBuffer(buffer);
    surface->pending.set(Area{0, 0, width, height});
    // Every window hears of it (the full-screen saver's too: its output's
    // mode may change, or a new output be plugged in at one size and then
    // set to another), for a maze of the new size.
    if (PlatformWindow* window = surface->window) {
        platformForeignResized(window, width, height);
        window->needsErase = true;
    }
}

// A configure: the logical size (0: the output's) is taken on.
void configured(Surface* surface, int logicalWidth, int logicalHeight) {
    if ((logicalWidth <= 0 || logicalHeight <= 0) && surface->boxWidth > 0) {
        logicalWidth = surface->boxWidth;
        logicalHeight = surface->boxHeight;
    }
    if (logicalWidth <= 0 || logicalHeight <= 0) {
        int width = 0, height = 0;
        if (surface->output) deviceSize(*surface->output, &width, &height);
        int scale = surface->output ? std::max(surface->output->scale, 1) : 1;
        if (logicalWidth <= 0) logicalWidth = std::max(width / scale, 1);
        if (logicalHeight <= 0) logicalHeight = std::max(height / scale, 1);
    }
    surface->logicalWidth = logicalWidth;
    surface->logicalHeight = logicalHeight;
    surface->configured = true;
    updateSize(surface);
    flushSurface(surface);
}

void layerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    configured(static_cast<Surface*>(data), int(width), int(height));
}
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<Surface*>(data)->closed = true;
}
const zwlr_layer_surface_v1_listener layerListener = {layerConfigure, layerClosed};

// xdg_toplevel sizes come first and are taken on with the xdg_surface's
// configure that follows them.
void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    Surface* surface = static_cast<Surface*>(data);
    surface->logicalWidth = width;
    surface->logicalHeight = height;
}
void toplevelClose(void* data, xdg_toplevel*) { static_cast<Surface*>(data)->closed = true; }
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevelListener = {toplevelConfigure, toplevelClose, toplevelBounds,
                                                toplevelCapabilities};

void xdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, uint32_t serial) {
    xdg_surface_ack_configure(xdgSurface, serial);
    Surface* surface = static_cast<Surface*>(data);
    configured(surface, surface->logicalWidth, surface->logicalHeight);
}
const xdg_surface_listener xdgSurfaceListener = {xdgSurfaceConfigure};

void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
    Surface* surface = static_cast<Surface*>(data);
    surface->scale120 = scale120;
    updateSize(surface);
    flushSurface(surface);
}
const wp_fractional_scale_v1_listener fractionalListener = {preferredScale};

// ---- Outputs ----

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t transform) {
    (void)transform;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                int32_t refresh) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    Output* output = static_cast<Output*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
    output->refreshMilliHertz = std::max(refresh, 0);
}
void outputDone(void* data, wl_output*) {
    Output* output = static_cast<Output*>(data);
    output->described = true;
    // A new scale changes the device size of what is on the output.
    for (Surface* surface : wl.surfaces)
        if (surface->output == output) {
            updateSize(surface);
            flushSurface(surface);
        }
}
void outputScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(factor, 1);
}
void outputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name ? name : "";
}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener = {outputGeometry, outputMode,  outputDone,
                                           outputScale,    outputName, outputDescription};

void xdgOutputPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgOutputSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgOutputDone(void*, zxdg_output_v1*) {}
void xdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    Output* output = static_cast<Output*>(data);
    if (output->name.empty() && name) output->name = name;
}
void xdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgOutputListener = {xdgOutputPosition, xdgOutputSize,
                                                   xdgOutputDone, xdgOutputName,
                                                   xdgOutputDescription};

void describeOutput(Output* output) {
    if (wl.xdgOutputManager && !output->xdgOutput) {
        output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(wl.xdgOutputManager,
                                                                  output->output);
        zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output);
    }
}

// ---- Input ----

RECT outputRect(const Output* wanted);

PlatformWindow* windowOf(Surface* surface) {
    if (surface && surface->window && surface->window->alive) return surface->window;
    // Input on a cover is input on the window that has it.
    if (surface && surface->cover) return inputTargetWindow();
    return nullptr;
}

// The pointer's place in the client coordinates of the window its input
// goes to.
LPARAM pointerParam(Surface* surface, PlatformWindow* window) {
    int x = wl.pointerX, y = wl.pointerY;
    if (surface->cover) {
        RECT origin = outputRect(surface->output);
        x += origin.left - window->x;
        y += origin.top - window->y;
    }
    return MAKELPARAM(x, y);
}

Surface* findSurface(wl_surface* native) {
    if (!native) return nullptr;
    for (Surface* surface : wl.surfaces)
        if (surface->surface == native) return surface;
    return nullptr;
}

// Surface coordinates (logical) to the surface's device pixels.
void toDevice(Surface* surface, wl_fixed_t sx, wl_fixed_t sy, int* x, int* y) {
    double fx = surface->logicalWidth > 0 ? double(surface->width) / surface->logicalWidth : 1;
    double fy = surface->logicalHeight > 0 ? double(surface->height) / surface->logicalHeight : 1;
    *x = int(std::floor(wl_fixed_to_double(sx) * fx));
    *y = int(std::floor(wl_fixed_to_double(sy) * fy));
}

void applyCursor() {
    if (!wl.pointer || !wl.pointerSurface) return;
    // No cursor image of our own (no toolkit, no theme): hidden is no image;
    // shown leaves the compositor's.
    if (wl.cursorHidden) wl_pointer_set_cursor(wl.pointer, wl.pointerSerial, nullptr, 0, 0);
}

bool boxKey(uint32_t key, bool pressed);
bool boxButton(uint32_t button, bool pressed);

void pointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface* native, wl_fixed_t sx,
                  wl_fixed_t sy) {
    Surface* surface = findSurface(native);
    wl.pointerSurface = surface;
    wl.pointerSerial = serial;
    if (!surface) return;
    toDevice(surface, sx, sy, &wl.pointerX, &wl.pointerY);
    wl.pointerKnown = true;
    applyCursor();
}
void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { wl.pointerSurface = nullptr; }
void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    Surface* surface = wl.pointerSurface;
    if (!surface) return;
    toDevice(surface, sx, sy, &wl.pointerX, &wl.pointerY);
    wl.pointerKnown = true;
    if (PlatformWindow* window = windowOf(surface))
        queueMessage(window->handle, WM_MOUSEMOVE, 0, pointerParam(surface, window));
}
void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (boxButton(button, pressed)) return;
    PlatformWindow* window = windowOf(wl.pointerSurface);
    if (!window) return;
    UINT message;
    if (button == BTN_LEFT) message = pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (button == BTN_RIGHT) message = pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    else if (button == BTN_MIDDLE) message = pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    else return;
    queueMessage(window->handle, message, 0, pointerParam(wl.pointerSurface, window));
}
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    PlatformWindow* window = windowOf(wl.pointerSurface);
    if (!window || axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    int delta = wl_fixed_to_double(value) < 0 ? 120 : -120;
    queueMessage(window->handle, WM_MOUSEWHEEL, WPARAM(uint32_t(delta & 0xFFFF) << 16),
                 pointerParam(wl.pointerSurface, window));
}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener pointerListener = {pointerEnter,      pointerLeave,    pointerMotion,
                                             pointerButton,     pointerAxis,     pointerFrame,
                                             pointerAxisSource, pointerAxisStop,
                                             pointerAxisDiscrete, pointerAxisValue120};

void keyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* native, wl_array*) {
    wl.keyboardSurface = findSurface(native);
}
void keyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { wl.keyboardSurface = nullptr; }
void keyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (boxKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED)) return;
    PlatformWindow* window = windowOf(wl.keyboardSurface);
    if (!window) window = inputTargetWindow();
    if (!window) return;
    // The evdev code stands in for a virtual-key code: nobody reads it.
    queueMessage(window->handle, state == WL_KEYBOARD_KEY_STATE_PRESSED ? WM_KEYDOWN : WM_KEYUP,
                 WPARAM(key), 0);
}
void keyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void keyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener keyboardListener = {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                               keyboardKey,    keyboardModifiers, keyboardRepeat};

void seatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !wl.pointer) {
        wl.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(wl.pointer, &pointerListener, nullptr);
    } else if (!pointer && wl.pointer) {
        wl_pointer_destroy(wl.pointer);
        wl.pointer = nullptr;
        wl.pointerSurface = nullptr;
    }
    if (keyboard && !wl.keyboard) {
        wl.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(wl.keyboard, &keyboardListener, nullptr);
    } else if (!keyboard && wl.keyboard) {
        wl_keyboard_destroy(wl.keyboard);
        wl.keyboard = nullptr;
        wl.keyboardSurface = nullptr;
    }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {seatCapabilities, seatName};

void wmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener = {wmBasePing};

// ---- Globals ----

void registryGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto bind = [&](const wl_interface* kind, uint32_t highest) {
        return wl_registry_bind(registry, name, kind, std::min(version, highest));
    };
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        wl.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (strcmp(interface, wl_subcompositor_interface.name) == 0) {
        wl.subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        wl.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !wl.seat) {
        wl.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 4));
        wl_seat_add_listener(wl.seat, &seatListener, nullptr);
    } else if (strcmp(interface, wl_output_interface.name) == 0) {
        Output* output = new Output();
        output->globalName = name;
        output->output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        wl_output_add_listener(output->output, &outputListener, output);
        wl.outputs.push_back(output);
        describeOutput(output);
    } else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        wl.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wl.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(wl.wmBase, &wmBaseListener, nullptr);
    } else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
        wl.viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        wl.fractionalManager = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        wl.xdgOutputManager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
        for (Output* output : wl.outputs) describeOutput(output);
    }
}

// An output unplugged: what is on it is let go after this dispatch
// (afterDispatch), whether the compositor closes its surfaces before the
// global goes, after it, or not at all.
void registryGlobalRemove(void*, wl_registry*, uint32_t name) {
    for (Output* output : wl.outputs)
        if (output->globalName == name && !output->gone) {
            output->gone = true;
            for (Surface* surface : wl.surfaces)
                if (surface->output == output) surface->closed = true;
        }
}
const wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

// ---- Connection ----

// The compositor is gone: every window goes as if destroyed by someone else
// (the saver's teardown runs, its quit ends the loop with 0), the maze
// window waiting for an output too.
void connectionLost() {
    if (wl.lost) return;
    wl.lost = true;
    for (size_t i = 0; i < platform.windows.size(); ++i) {
        PlatformWindow* window = platform.windows[i];
        if (window->alive && (window->native || window == wl.homeless))
            platformWindowGone(window);
    }
}

bool roundtrip() {
    if (wl.lost) return false;
    if (wl_display_roundtrip(wl.display) < 0) {
        connectionLost();
        return false;
    }
    return true;
}

// The outputs the display mode covers: swaylock-plugin names one in
// SWAYLOCK_PLUGIN_OUTPUT_NAME (it starts one process per output); when no
// output has that name, all of them.
bool coversOutput(const Output* output) {
    if (wl.onlyOutput.empty()) return true;
    for (Output* each : liveOutputs())
        if (each->name == wl.onlyOutput) return output->name == wl.onlyOutput;
    return true;
}

Surface* makeSurface(PlatformWindow* window, Output* output, uint32_t layer, bool keyboard,
                     int boxWidth = 0, int boxHeight = 0);
void destroySurface(Surface* surface);

// Whether a full-screen window (a topmost one, holding keyboard and pointer)
// lives: outputs that appear meanwhile are covered black too.
bool fullScreenRunning() {
    if (wl.homeless) return true;
    for (PlatformWindow* window : platform.windows)
        if (window->alive && window->inputGrabbed && window->native) return true;
    return false;
}

// The full-screen saver's own window, the maze's: the first topmost one
// made (the others are its black windows on the other outputs).
PlatformWindow* mazeWindow() {
    for (PlatformWindow* window : platform.windows)
        if (window->alive && window->inputGrabbed) return window;
    return nullptr;
}

// The maze window whose output went away moves to the first output left, in
// the place of what covered that output (a black cover of the backend's, or
// the program's black window there), and hears of its new size, for a maze
// of that size. With no output left it waits, drawing nowhere, for one.
void rehome(PlatformWindow* window) {
    std::vector<Output*> outputs = liveOutputs();
    if (outputs.empty()) return;
    Output* output = outputs.front();
    for (size_t i = 0; i < wl.surfaces.size(); ++i) {
        Surface* other = wl.surfaces[i];
        if (other->output != output) continue;
        if (other->cover) {
            destroySurface(other);
            i = size_t(-1);
        } else if (other->window && other->window->alive && other->window != window &&
                   other->window->inputGrabbed) {
            platformWindowGone(other->window);
            i = size_t(-1);
        }
    }
    const int oldWidth = window->width, oldHeight = window->height;
    Surface* surface = makeSurface(window, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, true);
    if (!surface->configured) {
        destroySurface(surface);
        return;
    }
    wl.homeless = nullptr;
    if (window->width != oldWidth || window->height != oldHeight)
        queueMessage(window->handle, WM_SIZE, 0,
                     LPARAM(uint32_t(window->width & 0xFFFF) |
                            (uint32_t(window->height & 0xFFFF) << 16)));
}

// When the surface that had the keyboard goes with its output, sway gives
// the keyboard to no other surface of ours, and a key would end nothing:
// asking again for it on the maze's surface (a changed keyboard
// interactivity is arranged anew) brings it back.
bool boxOpen();
void takeKeyboardBack() {
    Surface* surface = surfaceOf(mazeWindow());
    if (!surface || !surface->layer || boxOpen()) return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(surface->layer, 1);
    wl_surface_commit(surface->surface);
}

// Covers let go when no full-screen window is left; with mayCreate, outputs
// without a surface of ours get one.
void coverNewOutputs(bool mayCreate) {
    const bool wanted = fullScreenRunning();
    for (size_t i = 0; i < wl.surfaces.size(); ++i) {
        Surface* surface = wl.surfaces[i];
        if (surface->cover && (surface->closed || !wanted)) {
            destroySurface(surface);
            --i;
        }
    }
    if (!wanted || !mayCreate) return;
    for (Output* output : liveOutputs()) {
        bool covered = false;
        for (Surface* surface : wl.surfaces) covered = covered || surface->output == output;
        if (covered) continue;
        Surface* surface = makeSurface(nullptr, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, true);
        surface->cover = true;
    }
}

// After each dispatch: surfaces the compositor closed are dealt with, and
// outputs that have appeared get the display mode's window, or a black cover
// while the full-screen saver runs. A surface closed on an output that is
// still there was closed for another reason (the compositor's or the
// user's): under the full-screen saver, the saver ends (with 0, as when its
// window is destroyed); a display-mode window goes, and the mode ends with
// its last one. A surface on an output that went away is let go: the saver's
// black windows and covers there go, the maze window moves on (rehome), a
// display-mode window there goes.
void afterDispatch() {
    // A compositor may close the surfaces before it removes the output's
    // global: a roundtrip brings a removal sent with the close.
    bool unexplained = false;
    for (Surface* surface : wl.surfaces)
        if (surface->closed && (surface->window || surface->cover) &&
            !(surface->output && surface->output->gone))
            unexplained = true;
    if (unexplained && !roundtrip()) return;
    bool letGo = false;
    for (size_t i = 0; i < wl.surfaces.size(); ++i) {
        Surface* surface = wl.surfaces[i];
        if (!surface->closed) continue;
        PlatformWindow* window =
            surface->window && surface->window->alive ? surface->window : nullptr;
        const bool outputGone = surface->output && surface->output->gone;
        if (!outputGone && (window ? window->inputGrabbed : surface->cover)) {
            if (PlatformWindow* saver = mazeWindow()) {
                platformWindowGone(saver);
                i = size_t(-1);  // the list has changed
                continue;
            }
        }
        letGo = letGo || (outputGone && (window || surface->cover));
        if (!window) continue;  // covers go below; a box's loop sees its own
        if (outputGone && window == mazeWindow()) {
            window->native = nullptr;
            surface->window = nullptr;
            destroySurface(surface);
            wl.homeless = window;
        } else {
            platformWindowGone(window);
        }
        i = size_t(-1);
    }
    if (wl.homeless) rehome(wl.homeless);
    if (wl.coveringBackgrounds) {
        for (size_t i = 0; i < wl.outputs.size(); ++i) {
            Output* output = wl.outputs[i];
            if (output->gone || output->background || !output->described ||
                output->modeWidth <= 0 || !coversOutput(output))
                continue;
            HWND ignored = nullptr;
            AttachToForeignWindow(wl.backgroundClass.c_str(), backgroundHandle(i), &ignored);
            output->background = true;  // tried once, made or not
        }
    }
    coverNewOutputs(true);
    if (letGo) takeKeyboardBack();
}

// Reads and dispatches what has arrived, waiting up to timeoutMs (negative:
// no limit) when nothing has.
void pump(int timeoutMs) {
    if (wl.lost || !wl.display) return;
    while (wl_display_prepare_read(wl.display) != 0) {
        if (wl_display_dispatch_pending(wl.display) < 0) {
            connectionLost();
            return;
        }
    }
    if (wl_display_flush(wl.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(wl.display);
        connectionLost();
        return;
    }
    struct pollfd sources[2] = {{wl_display_get_fd(wl.display), POLLIN, 0},
                                {platformStopFd(), POLLIN, 0}};
    poll(sources, sources[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (wl_display_read_events(wl.display) < 0) {
            connectionLost();
            return;
        }
    } else {
        wl_display_cancel_read(wl.display);
    }
    if (wl_display_dispatch_pending(wl.display) < 0) {
        connectionLost();
        return;
    }
    afterDispatch();
    wl_display_flush(wl.display);
}

bool waylandOpen() {
    if (wl.display) return !wl.lost;
    wl.display = wl_display_connect(nullptr);
    if (!wl.display) return false;
    wl.registry = wl_display_get_registry(wl.display);
    wl_registry_add_listener(wl.registry, &registryListener, nullptr);
    // Globals, then what the outputs and the seat say about themselves, then
    // the outputs' names.
    for (int i = 0; i < 3; ++i)
        if (wl_display_roundtrip(wl.display) < 0) break;
    if (!wl.compositor || !wl.shm || (!wl.layerShell && !wl.wmBase) || liveOutputs().empty()) {
        wl_display_disconnect(wl.display);
        wl = Session();
        return false;
    }
    if (const char* only = getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME")) wl.onlyOutput = only;
    return true;
}

// ---- Surfaces ----

// Makes the surface's role: a layer-shell surface on the layer, covering
// the output, or a full-screen toplevel on it without a layer shell; then
// waits for the first configure.
Surface* makeSurface(PlatformWindow* window, Output* output, uint32_t layer, bool keyboard,
                     int boxWidth, int boxHeight) {
    if (!wl.layerShell && !wl.saidNoLayerShell) {
        wl.saidNoLayerShell = true;
        fputs("mazesaver: the compositor offers no layer shell: full-screen windows instead\n",
              stderr);
    }
    // The window is told of sizes only from its first configure on: the
    // caller gives it this one before WM_CREATE.
    Surface* surface = new Surface();
    surface->output = output;
    surface->boxWidth = boxWidth;
    surface->boxHeight = boxHeight;
    for (ShmBuffer& buffer : surface->buffers) buffer.owner = surface;
    surface->surface = wl_compositor_create_surface(wl.compositor);
    if (wl.viewporter && wl.fractionalManager) {
        surface->viewport = wp_viewporter_get_viewport(wl.viewporter, surface->surface);
        surface->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
            wl.fractionalManager, surface->surface);
        wp_fractional_scale_v1_add_listener(surface->fractional, &fractionalListener, surface);
    }
    if (wl.layerShell) {
        surface->layer = zwlr_layer_shell_v1_get_layer_surface(
            wl.layerShell, surface->surface, output ? output->output : nullptr, layer, "mazesaver");
        zwlr_layer_surface_v1_add_listener(surface->layer, &layerListener, surface);
        if (boxWidth > 0) {
            // A box of this logical size in the middle of the output.
            zwlr_layer_surface_v1_set_size(surface->layer, uint32_t(boxWidth),
                                           uint32_t(boxHeight));
        } else {
            zwlr_layer_surface_v1_set_anchor(surface->layer,
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
            zwlr_layer_surface_v1_set_size(surface->layer, 0, 0);
            zwlr_layer_surface_v1_set_exclusive_zone(surface->layer, -1);
        }
        zwlr_layer_surface_v1_set_keyboard_interactivity(surface->layer, keyboard ? 1 : 0);
    } else {
        surface->xdgSurface = xdg_wm_base_get_xdg_surface(wl.wmBase, surface->surface);
        xdg_surface_add_listener(surface->xdgSurface, &xdgSurfaceListener, surface);
        surface->toplevel = xdg_surface_get_toplevel(surface->xdgSurface);
        xdg_toplevel_add_listener(surface->toplevel, &toplevelListener, surface);
        xdg_toplevel_set_title(surface->toplevel, window && !window->title.empty()
                                                      ? window->title.c_str()
                                                      : "mazesaver");
        xdg_toplevel_set_app_id(surface->toplevel, "mazesaver");
        if (boxWidth <= 0)
            xdg_toplevel_set_fullscreen(surface->toplevel, output ? output->output : nullptr);
    }
    wl_surface_commit(surface->surface);
    wl.surfaces.push_back(surface);
    for (int i = 0; i < 10 && !surface->configured && !surface->closed && !wl.lost; ++i)
        roundtrip();
    if (surface->configured && window) {
        surface->window = window;
        window->native = surface;
        window->width = surface->width;
        window->height = surface->height;
        window->needsErase = true;
    }
    return surface;
}

void destroySurface(Surface* surface) {
    wl.surfaces.erase(std::remove(wl.surfaces.begin(), wl.surfaces.end(), surface),
                      wl.surfaces.end());
    if (wl.pointerSurface == surface) wl.pointerSurface = nullptr;
    if (wl.keyboardSurface == surface) wl.keyboardSurface = nullptr;
    if (!wl.lost) {
        if (surface->frame) wl_callback_destroy(surface->frame);
        for (ShmBuffer& buffer : surface->buffers) dropBuffer(buffer);
        if (surface->fractional) wp_fractional_scale_v1_destroy(surface->fractional);
        if (surface->viewport) wp_viewport_destroy(surface->viewport);
        if (surface->layer) zwlr_layer_surface_v1_destroy(surface->layer);
        if (surface->toplevel) xdg_toplevel_destroy(surface->toplevel);
        if (surface->xdgSurface) xdg_surface_destroy(surface->xdgSurface);
        wl_surface_destroy(surface->surface);
        wl_display_flush(wl.display);
    }
    delete surface;
}

Output* outputAt(int x, int y) {
    for (Output* output : liveOutputs()) {
        RECT rect = outputRect(output);
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return output;
    }
    std::vector<Output*> outputs = liveOutputs();
    return outputs.empty() ? nullptr : outputs[0];
}

bool createWindow(PlatformWindow* window) {
    if (wl.lost) return false;
    // Only top-level windows: nothing here has another program's window to
    // be a child of.
    if (window->child) return false;
    bool topmost = window->topmost;
    Surface* surface = makeSurface(window, outputAt(window->x, window->y),
                                   topmost ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                           : ZWLR_LAYER_SHELL_V1_LAYER_TOP,
                                   true);
    if (!surface->configured) {
        destroySurface(surface);
        return false;
    }
    window->inputGrabbed = topmost;
    return true;
}

bool attachWindow(PlatformWindow* window, HWND foreign) {
    if (wl.lost) return false;
    uintptr_t value = reinterpret_cast<uintptr_t>(foreign);
    Output* output = nullptr;
    size_t index = 0;
    if (value == rootHandleValue) {
        // The first covered output now; the others, and any that come later,
        // after this window's creation.
        wl.backgroundClass = window->className;
        wl.coveringBackgrounds = true;
        for (size_t i = 0; i < wl.outputs.size() && !output; ++i) {
            Output* each = wl.outputs[i];
            if (!each->gone && each->described && each->modeWidth > 0 && coversOutput(each)) {
                output = each;
                index = i;
            }
        }
    } else if (value > rootHandleValue && value - rootHandleValue - 1 < wl.outputs.size()) {
        index = value - rootHandleValue - 1;
        output = wl.outputs[index];
        if (output->gone) return false;
    }
    if (!output) return false;
    output->background = true;
    Surface* surface =
        makeSurface(window, output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, false);
    if (!surface->configured) {
        destroySurface(surface);
        return false;
    }
    return true;
}

void destroyWindow(PlatformWindow* window) {
    if (wl.homeless == window) wl.homeless = nullptr;
    Surface* surface = surfaceOf(window);
    if (!surface) return;
    window->native = nullptr;
    destroySurface(surface);
    if (!wl.lost) coverNewOutputs(false);
}

// Draws into the surface's copy in memory; the commit follows when the
// presentation is over (presented) and the compositor is ready.
void present(PlatformWindow* window, const DibCopy& copy) {
    Surface* surface = surfaceOf(window);
    if (!surface || surface->shadow.empty()) return;
    const int width = std::min(copy.width, surface->width - copy.destX);
    const int height = std::min(copy.height, surface->height - copy.destY);
    if (width <= 0 || height <= 0 || copy.destX < 0 || copy.destY < 0) return;
    for (int j = 0; j < height; ++j) {
        const uint8_t* source = copy.first + ptrdiff_t(j) * copy.rowStep;
        uint32_t* target =
            surface->shadow.data() + size_t(copy.destY + j) * size_t(surface->width) + copy.destX;
        for (int i = 0; i < width; ++i, source += 3)
            target[i] = 0xff000000u | uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 |
                        source[0];
    }
    surface->pending.add(Area{copy.destX, copy.destY, copy.destX + width, copy.destY + height});
}

// Every part of the presentation is in the copy: one commit for them all,
// now or when the compositor's frame callback comes.
void presented(PlatformWindow* window) { flushSurface(surfaceOf(window)); }

void fill(PlatformWindow* window, const RECT& rect, int red, int green, int blue) {
    Surface* surface = surfaceOf(window);
    if (!surface || surface->shadow.empty()) return;
    Area area{std::max<int>(rect.left, 0), std::max<int>(rect.top, 0),
              std::min<int>(rect.right, surface->width),
              std::min<int>(rect.bottom, surface->height)};
    if (area.empty()) return;
    const uint32_t pixel = 0xff000000u | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 |
                           uint32_t(blue & 255);
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = surface->shadow.data() + size_t(y) * size_t(surface->width);
        std::fill(row + area.left, row + area.right, pixel);
    }
    surface->pending.add(area);
    flushSurface(surface);
}

void readEvents() { pump(0); }

bool wait(int timeoutMs) {
    pump(timeoutMs);
    return true;
}

// The pointer's place in monitor coordinates; unknown until it has been over
// one of our surfaces (Wayland tells a client nothing else).
bool getCursor(POINT* point) {
    if (!wl.pointerKnown || !wl.pointerSurface) return false;
    RECT origin = outputRect(wl.pointerSurface->output);
    point->x = origin.left + wl.pointerX;
    point->y = origin.top + wl.pointerY;
    return true;
}

// A client cannot move the pointer on Wayland.
bool setCursor(int, int) { return false; }

void cursorCounter(int count) {
    wl.cursorHidden = count < 0;
    applyCursor();
    if (wl.display && !wl.lost) wl_display_flush(wl.display);
}

void screenSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    std::vector<Output*> outputs = liveOutputs();
    if (!outputs.empty()) deviceSize(*outputs[0], width, height);
}

void monitors(std::vector<PlatformMonitor>* list) {
    list->clear();
    bool first = true;
    for (Output* output : liveOutputs()) {
        list->push_back(PlatformMonitor{outputRect(output), first});
        first = false;
    }
}

// The message box: a surface of its own, drawn with FreeType. Over the
// full-screen saver it is a subsurface of the saver's surface, in its middle
// (a subsurface always lies above its parent, and keys go to the parent,
// whose keyboard focus the box takes over); otherwise a layer-shell surface
// in the middle of the first output, or a toplevel without the layer shell.
struct MessageBox {
    Surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;  // device pixels
    bool pressed = false;
    bool done = false;
};
MessageBox* openBox;
bool boxOpen() { return openBox != nullptr; }

bool onButton(const MessageBox* box, int x, int y) {
    return x >= box->buttonX && x < box->buttonX + box->buttonWidth && y >= box->buttonY &&
           y < box->buttonY + box->buttonHeight;
}

// Keys and buttons while a box is open are the box's.
bool boxKey(uint32_t key, bool pressed) {
    if (!openBox) return false;
    if (pressed && (key == KEY_ENTER || key == KEY_KPENTER || key == KEY_ESC || key == KEY_SPACE))
        openBox->done = true;
    return true;
}

bool boxButton(uint32_t button, bool pressed) {
    if (!openBox || wl.pointerSurface != openBox->surface) return false;
    bool on = button == BTN_LEFT && onButton(openBox, wl.pointerX, wl.pointerY);
    if (pressed) openBox->pressed = on;
    else {
        if (openBox->pressed && on) openBox->done = true;
        openBox->pressed = false;
    }
    return true;
}

// The window the full-screen saver shows its maze in, when one lives.
Surface* fullScreenSurface() {
    for (PlatformWindow* window : platform.windows)
        if (window->alive && window->inputGrabbed && window->native)
            return static_cast<Surface*>(window->native);
    return nullptr;
}

void paintBox(Surface* surface, MessageBox* box, GlyphPainter& glyphs,
              const std::vector<std::string>& lines, int scale) {
    const int width = surface->width, height = surface->height;
    std::vector<uint32_t>& pixels = surface->shadow;
    const uint32_t frame = 0xff404040u, face = 0xffd8d8d8u, paper = 0xffffffffu,
                   ink = 0xff000000u;
    std::fill(pixels.begin(), pixels.end(), frame);
    for (int y = scale; y < height - scale; ++y)
        std::fill(pixels.begin() + y * width + scale, pixels.begin() + (y + 1) * width - scale,
                  paper);
    const int margin = 20 * scale;
    const int lineHeight = glyphs.ascent() + glyphs.descent();
    int baseline = margin + glyphs.ascent();
    for (const std::string& line : lines) {
        glyphs.draw(pixels.data(), width, width, height, margin, baseline, line, ink);
        baseline += lineHeight;
    }
    for (int y = box->buttonY; y < box->buttonY + box->buttonHeight; ++y)
        for (int x = box->buttonX; x < box->buttonX + box->buttonWidth; ++x) {
            bool edge = y < box->buttonY + scale || y >= box->buttonY + box->buttonHeight - scale ||
                        x < box->buttonX + scale || x >= box->buttonX + box->buttonWidth - scale;
            pixels[size_t(y) * size_t(width) + size_t(x)] = edge ? frame : face;
        }
    const std::string ok = "OK";
    glyphs.draw(pixels.data(), width, width, height,
                box->buttonX + (box->buttonWidth - glyphs.width(ok)) / 2,
                box->buttonY + (box->buttonHeight + glyphs.ascent() - glyphs.descent()) / 2, ok,
                ink);
    surface->pending.set(Area{0, 0, width, height});
}

int messageBox(const char* cp932Text, const char* cp932Caption, UINT) {
    const std::string text = cp932ToUtf8(cp932Text), caption = cp932ToUtf8(cp932Caption);
    // Also on standard error: a box may be out of sight (an output turned off).
    fprintf(stderr, "mazesaver: %s: %s\n", caption.c_str(), text.c_str());
    if (openBox || wl.lost || !wl.display) return IDOK;  // one box at a time
    Surface* parent = fullScreenSurface();
    Output* output = parent ? parent->output : nullptr;
    if (!output) {
        std::vector<Output*> outputs = liveOutputs();
        if (outputs.empty()) return IDOK;
        output = outputs[0];
    }
    const int scale = std::max(output->scale, 1);
    GlyphPainter glyphs;
    if (!glyphs.open("IPAGothic,IPAPGothic,sans-serif", 17 * scale)) return IDOK;

    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    MessageBox box;
    const int margin = 20 * scale;
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, glyphs.width(line));
    const int lineHeight = glyphs.ascent() + glyphs.descent();
    box.buttonWidth = 80 * scale;
    box.buttonHeight = lineHeight + 12 * scale;
    // Logical size; the buffer is that times the scale.
    const int logicalWidth = (std::max(textWidth, 200 * scale) + 2 * margin + scale - 1) / scale;
    const int logicalHeight =
        (margin + lineHeight * int(lines.size()) + margin + box.buttonHeight + margin + scale - 1) /
        scale;
    box.buttonX = (logicalWidth * scale - box.buttonWidth) / 2;
    box.buttonY = logicalHeight * scale - margin - box.buttonHeight;

    Surface* surface;
    if (parent && wl.subcompositor) {
        surface = new Surface();
        surface->output = output;
        for (ShmBuffer& buffer : surface->buffers) buffer.owner = surface;
        surface->surface = wl_compositor_create_surface(wl.compositor);
        box.subsurface =
            wl_subcompositor_get_subsurface(wl.subcompositor, surface->surface, parent->surface);
        wl_subsurface_set_position(box.subsurface, (parent->logicalWidth - logicalWidth) / 2,
                                   (parent->logicalHeight - logicalHeight) / 2);
        wl_subsurface_set_desync(box.subsurface);
        wl_surface_set_buffer_scale(surface->surface, scale);
        surface->logicalWidth = logicalWidth;
        surface->logicalHeight = logicalHeight;
        surface->width = logicalWidth * scale;
        surface->height = logicalHeight * scale;
        surface->shadow.assign(size_t(surface->width) * size_t(surface->height), 0xff000000u);
        surface->configured = true;
        wl.surfaces.push_back(surface);
        // The subsurface's place takes effect with the parent's next commit.
        parent->pending.add(Area{0, 0, 1, 1});
    } else {
        surface = makeSurface(nullptr, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, true,
                              logicalWidth, logicalHeight);
        if (!surface->configured) {
            destroySurface(surface);
            return IDOK;
        }
    }
    box.surface = surface;
    paintBox(surface, &box, glyphs, lines, scale);
    flushSurface(surface);
    flushSurface(parent);
    openBox = &box;

    // The modal loop: the box's own input, and every other message of the
    // thread dispatched as usual, through the same wait as GetMessageA. A
    // quit message ends the box and is put back for the program's own loop.
    for (;;) {
        MSG message;
        int got = platformNextMessage(
            &message, [](void* open) { return static_cast<MessageBox*>(open)->done; }, &box);
        if (got <= 0 || wl.lost || box.surface->closed) break;
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    openBox = nullptr;
    if (box.subsurface && !wl.lost) wl_subsurface_destroy(box.subsurface);
    destroySurface(box.surface);
    return IDOK;
}

// Other clients' windows cannot be seen on Wayland; the single-instance rule
// is a lock held for the compositor's socket while a saver runs: another
// holder answers as a window of the class.
HWND findTopLevel(const char* className) {
    if (!className) return nullptr;
    if (wl.instanceLock >= 0) return nullptr;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const char* socket = getenv("WAYLAND_DISPLAY");
    if (!runtime || !*runtime) return nullptr;
    std::string path = std::string(runtime) + "/mazesaver-" +
                       (socket && *socket && !strchr(socket, '/') ? socket : "wayland") + "-" +
                       className + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return reinterpret_cast<HWND>(rootHandleValue - 1);
    }
    wl.instanceLock = fd;
    return nullptr;
}

HWND foreground() { return nullptr; }

bool foreignRect(HWND window, RECT* rect) {
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    if (value == rootHandleValue) {
        int width, height;
        screenSize(&width, &height);
        *rect = RECT{0, 0, width, height};
        return width > 0;
    }
    if (value > rootHandleValue && value - rootHandleValue - 1 < wl.outputs.size()) {
        Output* output = wl.outputs[value - rootHandleValue - 1];
        if (output->gone) return false;
        *rect = outputRect(output);
        return true;
    }
    return false;
}

HWND rootWindow() { return reinterpret_cast<HWND>(rootHandleValue); }

// The first output's refresh rate, rounded to whole hertz (the outputs have
// no primary; the saver's maze is on the first). The compositor paces
// presentation through frame callbacks anyway; this sets the timer's period.
int refreshRate() {
    const std::vector<Output*> outputs = liveOutputs();
    return outputs.empty() ? 0 : (outputs.front()->refreshMilliHertz + 500) / 1000;
}

// The table, member by member.
PlatformBackend makeWaylandBackend() {
    PlatformBackend backend;
    backend.name = "wayland";
    // A surface keeps the buffer last committed to it; an output that needs
    // it again asks for a repaint (WM_PAINT).
    backend.keepsWindowContents = true;
    // A topmost surface is an overlay with the keyboard to itself.
    backend.canGrab = true;
    // Frame callbacks say when a surface may show its next picture.
    backend.tellsWhenReady = true;
    backend.open = waylandOpen;
    backend.clock = platformMonotonicClock;
    backend.createWindow = createWindow;
    backend.attachWindow = attachWindow;
    backend.destroyWindow = destroyWindow;
    backend.readEvents = readEvents;
    backend.wait = wait;
    backend.present = present;
    backend.presented = presented;
    backend.fill = fill;
    backend.getCursor = getCursor;
    backend.setCursor = setCursor;
    backend.cursorCounter = cursorCounter;
    backend.screenSize = screenSize;
    backend.monitors = monitors;
    backend.messageBox = messageBox;
    backend.findTopLevel = findTopLevel;
    backend.foreground = foreground;
    backend.foreignRect = foreignRect;
    backend.rootWindow = rootWindow;
    backend.refreshRate = refreshRate;
    return backend;
}

}  // namespace

const PlatformBackend waylandBackend = makeWaylandBackend();
