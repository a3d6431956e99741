#pragma once
// The X server as the GTK tests use it: the real pointer and keys through
// XTest, windows read back with X11 calls, pixels from the screen. Kept apart
// because Xlib's macros clash with the tree's names. Everything speaks on
// GDK's default display unless it says otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace pb::testing::x11 {

// Moves the pointer to (x, y) at once (an absolute XTest motion).
void pointer_to(double x, double y);
// Moves the pointer as a mouse does: one relative XTest motion by (dx, dy),
// or from where it is now to (x, y).
void move_by(int dx, int dy);
void move_to(int x, int y);
struct RootPoint {
    int x = 0, y = 0;
    friend bool operator==(const RootPoint&, const RootPoint&) = default;
};
// Where the X server has the pointer, in root pixels.
RootPoint pointer();
void button(int button, bool down);
// Lets go of every button the X server has down (after a case that failed
// while holding one).
void release_buttons();
void escape_key();
// The window that has the keyboard focus (0 for none, 1 for PointerRoot).
std::uint64_t focus();

struct XWin {
    bool exists = false;
    bool mapped = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint64_t id = 0;
};

// The window on the X server: map state, root position and size.
XWin read(GtkWindow* window);
// The rectangles of the window's input shape.
int input_shape_rectangles(std::uint64_t id);
// Distinct colours on the screen in the rectangle, clipped to the screen.
std::size_t colours(int x, int y, int width, int height);

// Watches the root window's children on a connection of its own: where each
// top-level window was when it was mapped.
class MapWatch {
public:
    MapWatch();
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    struct Mapped {
        std::uint64_t id = 0;
        int x = 0, y = 0;
    };
    // Reads the events so far; the maps seen since the watch began.
    const std::vector<Mapped>& maps();

    // Maps and changes of a window's bounding shape, in the order they came.
    struct Change {
        enum class Kind { map, shape_emptied, shape_removed, shape_set };
        Kind kind = Kind::map;
        std::uint64_t id = 0;
    };
    const std::vector<Change>& changes();

private:
    struct Impl;
    Impl* m_impl;
};

// The root window's children, bottom to top.
std::vector<std::uint64_t> stacking();

// A window by its id: map state, root position and size, and its class.
struct XInfo {
    bool exists = false;
    bool mapped = false;
    bool input_only = false;
    bool override_redirect = false;
    int depth = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
XInfo info(std::uint64_t id);

// Counts the bells rung on the server (XKB bell notifications), on a
// connection of its own.
class BellWatch {
public:
    BellWatch();
    ~BellWatch();
    BellWatch(const BellWatch&) = delete;
    BellWatch& operator=(const BellWatch&) = delete;

    // Reads the notifications so far; the bells since the watch began.
    int bells();

private:
    struct Impl;
    Impl* m_impl;
};

// A plain top-level window of another client (a connection of its own),
// mapped over the given rectangle; raise() puts it on top again.
class ForeignWindow {
public:
    ForeignWindow(int x, int y, int width, int height);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint64_t id() const;
    void raise();

private:
    struct Impl;
    Impl* m_impl;
};

// The window's WM_CLASS as the X server has it: instance and class ("" for
// each part it lacks).
struct WmClass {
    std::string instance;
    std::string klass;
};
WmClass wm_class(GtkWindow* window);

}  // namespace pb::testing::x11
