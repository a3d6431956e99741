#pragma once
// Short bursts of coloured paper over the desktop: each burst is its own
// click-through window holding a particle emitter that stops emitting after a
// fraction of a second and is ordered out once the particles have fallen.
// Nothing is shown while the reduce-motion setting is on. Every step runs on
// the main queue; the window and layer systems installed in the process
// draw it, and without them a burst shows nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/emitter_layer.hpp"
#include "platform/appkit/geometry.hpp"
#include "platform/appkit/srgb_color.hpp"
#include "platform/appkit/windows.hpp"

namespace pb::macnative {

enum class PBConfettiStyle { taskDone = 0, dayDone = 1 };

class PBConfetti {
public:
    PBConfetti();
    ~PBConfetti();
    PBConfetti(const PBConfetti&) = delete;
    PBConfetti& operator=(const PBConfetti&) = delete;

    // The one instance, created on first use and kept for the process.
    static PBConfetti& shared();

    // `point` and `rect` in global screen coordinates (y up); only dayDone
    // reads `rect`.
    void burst(PBConfettiStyle style, appkit::Point point, std::optional<appkit::Rect> rect,
               const appkit::SrgbColor& color);

    // The burst's colour, then five fixed colours.
    static std::vector<appkit::SrgbColor> palette(const appkit::SrgbColor& color);

    // One cell per particle image that could be made, the bar first.
    std::vector<appkit::EmitterCell> cells(const appkit::SrgbColor& color, float birthRate, double velocity,
                                           double scale);

    // The confetti windows on screen now.
    std::size_t windowCount() const;
    // Each window stays here from its burst until it is ordered out.
    const std::vector<appkit::WindowRef>& windows() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace pb::macnative
