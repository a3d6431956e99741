// Xlib's names clash with GoogleTest's, so the one X query the host tests
// make lives apart.

#include <X11/Xlib.h>

#include <vector>

namespace pb::testing {

std::vector<unsigned long> x_stacking_order() {
    std::vector<unsigned long> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) out.push_back(children[i]);
        XFree(children);
    }
    XCloseDisplay(d);
    return out;
}

}  // namespace pb::testing
