#pragma once
// A hosted view tree that receives pointer events, as the platform's hosting
// view does: a click reaches the innermost button or tap gesture under it; a
// press that moves at least a drag gesture's minimum distance becomes that
// drag instead. Right clicks reach no gesture; subclasses may route them (and
// Control-clicks) elsewhere by overriding the event methods.

#include <cstdint>
#include <optional>

#include "platform/ui/layout.hpp"

namespace pb::ui {

// The Control key in a mouse event's modifier flags.
inline constexpr std::uint64_t modifier_flag_control = 0x40000;

struct MouseEvent {
    Point location;                                       // in the view, y down
    std::optional<Point> global_location = std::nullopt;  // in the global space, y down
    std::uint64_t modifier_flags = 0;
    int click_count = 1;
};

class HostingView {
public:
    HostingView(View root, Size size, Environment environment, TextMeasurer& measurer);
    virtual ~HostingView() = default;
    HostingView(const HostingView&) = delete;
    HostingView& operator=(const HostingView&) = delete;

    void set_size(Size size);
    Size size() const { return m_size; }
    const View& root() const { return m_root; }
    // Lays the tree out when something changed since the last call.
    const LayoutResult& layout_result();

    virtual void mouse_down(const MouseEvent& event);
    virtual void mouse_dragged(const MouseEvent& event);
    virtual void mouse_up(const MouseEvent& event);
    // Right clicks are dropped here.
    virtual void right_mouse_down(const MouseEvent& event);

private:
    Point global(const MouseEvent& e) const { return e.global_location.value_or(e.location); }

    View m_root;
    Size m_size;
    Environment m_environment;
    TextMeasurer& m_measurer;
    std::optional<LayoutResult> m_layout;

    // The press in progress.
    struct Press {
        std::optional<HitRegion> tap;
        std::optional<HitRegion> drag;
        Point start;         // view
        Point global_start;  // global
        bool dragging = false;
    };
    std::optional<Press> m_press;
};

}  // namespace pb::ui
