#pragma once
// Short bursts of coloured paper over the desktop: each burst is its own
// click-through window holding a particle emitter that stops emitting after a
// fraction of a second and is ordered out once the particles have fallen.
// Nothing is shown while the reduce-motion setting is on. Every step runs on
// the main queue.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/geometry.hpp"
#include "platform/appkit/srgb_color.hpp"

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

    // The confetti windows on screen now.
    std::size_t windowCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace pb::macnative
