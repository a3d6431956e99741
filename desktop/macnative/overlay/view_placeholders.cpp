// Stand-ins for the resting tab's and the summary's views and for the
// confetti, so the controller can be built and driven before they exist.

#include "macnative/overlay/blob_expanded_view.hpp"
#include "macnative/overlay/blob_resting_view.hpp"
#include "macnative/overlay/confetti.hpp"
#include "platform/ui/shape.hpp"

namespace pb::macnative {

// FIXME: the tab's drawing (bookmark shape, ring, percentage, badge) is
// missing; a clear area of the tab's size stands in so taps and drags land.
ui::View PBBlobRestingView::body() const {
    return ui::View(ui::Color::clear()).frame(30, 80).content_shape(ui::Shape::rectangle());
}

// FIXME: the summary's header, hand-off card, rows and footer are missing,
// so its callbacks cannot be reached by a click yet.
ui::View PBBlobExpandedView::body() const {
    return ui::View(ui::Color::clear());
}

struct PBConfetti::State {};

// FIXME: no confetti window or emitter is made; bursts show nothing.
PBConfetti::PBConfetti() : m_state(std::make_shared<State>()) {}
PBConfetti::~PBConfetti() = default;

PBConfetti& PBConfetti::shared() {
    static auto* confetti = new PBConfetti();
    return *confetti;
}

// FIXME: the burst's window, emitter, cells and timed order-out are missing.
void PBConfetti::burst(PBConfettiStyle, appkit::Point, std::optional<appkit::Rect>,
                       const appkit::SrgbColor&) {}

}  // namespace pb::macnative
