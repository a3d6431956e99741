#pragma once
// The X server as the GTK tests use it: the real pointer and keys through
// XTest, windows read back with X11 calls, pixels from the screen. Kept apart
// because Xlib's macros clash with the tree's names. Everything speaks on
// GDK's default display unless it says otherwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
// Presses and releases a letter key.
void letter_key();
// The window that has the keyboard focus (0 for none, 1 for PointerRoot).
std::uint64_t focus();

struct XWin {
    bool exists = false;
    bool mapped = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint64_t id = 0;
    bool operator==(const XWin&) const = default;
};

// The window on the X server: map state, root position and size.
XWin read(GtkWindow* window);
// The rectangles of the window's input shape.
int input_shape_rectangles(std::uint64_t id);
// The rectangles of the window's bounding shape (window pixels), or none
// when the window has no bounding shape of its own.
struct ShapeRect {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<std::vector<ShapeRect>> bounding_shape(std::uint64_t id);
// Whether the window pixel (x, y) lies in those rectangles.
bool in_shape(const std::vector<ShapeRect>& shape, int x, int y);
// The window's 32-bit CARDINAL property `name`; none when it has none.
std::optional<std::vector<long>> cardinal_property(std::uint64_t id, const std::string& name);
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

// Whether a client holds the keyboard grabbed: a grab of a connection of
// its own is refused (and, when taken, let go at once).
bool keyboard_grabbed();

// A plain top-level window of another client (a connection of its own),
// mapped over the given rectangle; raise() puts it on top again. A
// full-screen one asks the window manager for that state from its map on.
class ForeignWindow {
public:
    enum class State { normal, full_screen };
    ForeignWindow(int x, int y, int width, int height, State state = State::normal);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint64_t id() const;
    void raise();
    // Gives it the input focus itself.
    void focus();
    // Asks the window manager for full screen as a mapped client does (the
    // EWMH client message); a manager may miss the state set before the map
    // when it reads the window's properties late (sway's does, under load).
    void request_full_screen();
    // The key presses it received so far.
    int key_presses();
    // Its top-level ancestor (a window manager's frame, or itself).
    std::uint64_t frame() const;

private:
    struct Impl;
    Impl* m_impl;
};

// Another client's top-level windows as a window manager sees them, on a
// connection of its own (no GDK needed): found by title, and moved.
class OtherClients {
public:
    OtherClients();
    ~OtherClients();
    OtherClients(const OtherClients&) = delete;
    OtherClients& operator=(const OtherClients&) = delete;

    bool connected() const;
    // The root's child titled `title` (_NET_WM_NAME, else WM_NAME); 0 for none.
    std::uint64_t titled(const std::string& title);
    // Moves the window's top-left corner to (x, y) and waits for the server.
    void move(std::uint64_t id, int x, int y);
    // Whether the window is mapped and on screen (false once it is gone).
    bool viewable(std::uint64_t id);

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

// The names of the atoms in the window's ATOM property `name` (its
// _NET_WM_WINDOW_TYPE, say); empty when it has none.
std::vector<std::string> atom_property(std::uint64_t id, const std::string& name);

// A window manager as a client sees one, without one running: the root's
// _NET_SUPPORTING_WM_CHECK names a window of ours that names itself and
// carries `name` as its _NET_WM_NAME. The root property goes with it.
class WindowManagerCheck {
public:
    explicit WindowManagerCheck(const std::string& name);
    ~WindowManagerCheck();
    WindowManagerCheck(const WindowManagerCheck&) = delete;
    WindowManagerCheck& operator=(const WindowManagerCheck&) = delete;

private:
    unsigned long m_window = 0;
};

// An XSETTINGS manager as a desktop's settings daemon runs one (Xfce's
// xfsettingsd): it owns the screen's _XSETTINGS_S0 selection and publishes
// string settings, which every GTK client on the display follows live.
// Ownership ends with it.
class XSettingsManager {
public:
    XSettingsManager();
    ~XSettingsManager();
    XSettingsManager(const XSettingsManager&) = delete;
    XSettingsManager& operator=(const XSettingsManager&) = delete;

    // Publishes `name` (say "Net/ThemeName") with the text `value`.
    void set(const std::string& name, const std::string& value);

private:
    void publish();

    unsigned long m_window = 0;
    std::uint32_t m_serial = 0;
    std::vector<std::pair<std::string, std::string>> m_settings;
};

}  // namespace pb::testing::x11
