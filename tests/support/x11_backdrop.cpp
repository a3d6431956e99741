// A desktop of one colour for the widget tests: a window of the X screen's
// size, typed _NET_WM_WINDOW_TYPE_DESKTOP and filled with RRGGBB, as a
// desktop's wallpaper window is:
//   pb-x11-backdrop RRGGBB
// Prints "ready" once the server has mapped and exposed it, then keeps it
// until it is ended (SIGTERM) or the display goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The pixel of a 24-bit colour in a TrueColor visual's masks.
unsigned long pixel_of(const Visual* visual, unsigned long rgb) {
    const auto channel = [](unsigned long value, unsigned long mask) {
        if (mask == 0) return 0UL;
        int shift = 0;
        while (((mask >> shift) & 1UL) == 0) ++shift;
        const unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
    };
    return channel((rgb >> 16) & 0xff, visual->red_mask) | channel((rgb >> 8) & 0xff, visual->green_mask) |
           channel(rgb & 0xff, visual->blue_mask);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) != 6) {
        std::fprintf(stderr, "usage: pb-x11-backdrop RRGGBB\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(argv[1], &end, 16);
    if (end == nullptr || *end != '\0') {
        std::fprintf(stderr, "pb-x11-backdrop: not a colour: %s\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "pb-x11-backdrop: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor) {
        std::fprintf(stderr, "pb-x11-backdrop: the default visual is not TrueColor\n");
        return 1;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_of(visual, rgb);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "pb-backdrop");
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XMapWindow(display, window);
    bool mapped = false, exposed = false, told = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) mapped = true;
        if (event.type == Expose) exposed = true;
        if (mapped && exposed && !told) {
            std::printf("ready\n");
            std::fflush(stdout);
            told = true;
        }
    }
}
