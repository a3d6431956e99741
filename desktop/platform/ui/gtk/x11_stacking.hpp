#pragma once
// Our top-level windows kept above the others on X11: the restacks heard,
// and ours raised again.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

// Keeps windows outside the window manager's care above the others: when a
// client or the window manager maps or restacks a top-level window (a
// full-screen one included; override-redirect popups aside), `changed` runs,
// from the root window's SubstructureNotify events. Watching `maps` only,
// `changed` runs for the maps alone.
class RootStackingWatch {
public:
    using Handler = std::function<void()>;
    enum class Watched : std::uint8_t { maps_and_restacks, maps };

    RootStackingWatch(GdkDisplay* display, Handler changed, Watched watched = Watched::maps_and_restacks);
    ~RootStackingWatch();
    RootStackingWatch(const RootStackingWatch&) = delete;
    RootStackingWatch& operator=(const RootStackingWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Raises `ours` (X window ids; each kept in its current order among them)
// above every other mapped top-level window that is not override-redirect,
// when one of those lies above any of ours. A window manager restacks only
// the windows it manages, so this holds with one as without.
void raise_above_others(GdkDisplay* display, const std::vector<std::uint64_t>& ours);

}  // namespace pb::ui::gtk
