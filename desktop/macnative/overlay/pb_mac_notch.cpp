// The overlay's C entry points: each copies what it needs, queues its work on
// the main queue in call order and returns; only the notch test waits.
// Nothing may unwind into the host: each entry runs inside boundary_call.

#include "macnative/overlay/pb_mac_notch.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/boundary.hpp"
#include "core/main_queue.hpp"
#include "core/unicode.hpp"
#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/blob_controller.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "platform/appkit/screens.hpp"

namespace pb::macnative {
namespace {

constexpr std::size_t kSnapshotLimit = 16384;
constexpr std::size_t kSettingsLimit = 1024;

// The controller is looked up when the queued step runs, not when it is posted, so shared() is
// reached on the main queue whichever thread called. Without a main queue the work is dropped.
template <class F>
void postToController(F work) {
    if (!has_main_queue()) return;
    main_queue().post([work = std::move(work)] {
        // Without a window system there is no overlay to drive.
        if (PlumeboardBlobController* controller = PlumeboardBlobController::shared()) work(*controller);
    });
}

// Null, then the copy (ill-formed UTF-8 read as U+FFFD), then the limit.
template <class F>
void postText(const char* json, std::size_t limit, F apply) {
    if (json == nullptr) return;
    std::string text = text::decode_lossy(std::string_view(json, std::strlen(json)));
    // The limit is applied to the repaired text, where each U+FFFD takes three bytes, so
    // ill-formed input can exceed it although its raw bytes would fit.
    if (text.size() > limit) return;
    // The closure owns the text and the function, so the host may free its buffer as soon as the
    // entry returns.
    postToController(
        [text = std::move(text), apply = std::move(apply)](PlumeboardBlobController& c) { apply(c, text); });
}

// Requires a top inset and, on the same screen, a strip of positive width on both sides of the
// housing. An inset alone is not enough, and one matching screen settles the answer.
bool notchTest() {
    if (!appkit::has_screen_system()) return false;
    const appkit::ScreenSystem& system = appkit::screen_system();
    // The inset and the two areas exist only from system version 12 on, so they must not be asked
    // for before this check.
    if (system.operating_system_version() < appkit::OsVersion{12, 0, 0}) return false;
    for (const auto& screen : system.screens()) {
        if (!(screen->safe_area_insets().top > 0)) continue;
        const auto left = screen->auxiliary_top_left_area();
        const auto right = screen->auxiliary_top_right_area();
        if (left && left->width > 0 && right && right->width > 0) return true;
    }
    return false;
}

}  // namespace
}  // namespace pb::macnative

using pb::macnative::PlumeboardBlobController;

// Runs the setter directly on the calling thread instead of queuing it, so it has finished before
// this returns and before any work the caller posts afterwards.
extern "C" void pb_mac_notch_set_action_callback(PBJsonCallback callback) {
    pb::boundary_call({"macnative", "pb_mac_notch_set_action_callback failed"},
                      [&] { pb::macnative::setActionCallback(callback); });
}

extern "C" void pb_mac_notch_set_anchor_callback(PBJsonCallback callback) {
    pb::boundary_call({"macnative", "pb_mac_notch_set_anchor_callback failed"},
                      [&] { pb::macnative::setAnchorCallback(callback); });
}

// Queued like the updates, so a host that calls this first has it run ahead of them.
extern "C" void pb_mac_notch_bootstrap(void) {
    pb::boundary_call({"macnative", "pb_mac_notch_bootstrap failed"}, [] {
        pb::macnative::postToController([](PlumeboardBlobController& c) { c.bootstrap(); });
    });
}

extern "C" void pb_mac_notch_update(const char* json) {
    pb::boundary_call({"macnative", "pb_mac_notch_update failed"}, [&] {
        pb::macnative::postText(json, pb::macnative::kSnapshotLimit,
                                [](PlumeboardBlobController& c, const std::string& text) {
                                    // Decoding happens in the queued step, on the main queue; the
                                    // calling thread only pays for the copy and the length check.
                                    auto snapshot = pb::macnative::PBSnapshot::decode(text);
                                    // The decoder accepts any int64 as version, so this is where
                                    // other versions are turned away, before the controller sees
                                    // them.
                                    if (!snapshot || snapshot->version != 1) return;
                                    c.update(std::move(*snapshot));
                                });
    });
}

extern "C" void pb_mac_notch_set_appearance(const char* json) {
    pb::boundary_call({"macnative", "pb_mac_notch_set_appearance failed"}, [&] {
        pb::macnative::postText(json, pb::macnative::kSettingsLimit,
                                [](PlumeboardBlobController& c, const std::string& text) {
                                    auto appearance = pb::macnative::PBBlobAppearance::decode(text);
                                    // A text that does not decode never reaches the controller,
                                    // which keeps the appearance it had.
                                    if (appearance) c.setAppearance(*appearance);
                                });
    });
}

extern "C" void pb_mac_notch_set_attention(const char* json) {
    pb::boundary_call({"macnative", "pb_mac_notch_set_attention failed"}, [&] {
        pb::macnative::postText(json, pb::macnative::kSettingsLimit,
                                [](PlumeboardBlobController& c, const std::string& text) {
                                    auto attention = pb::macnative::PBHandoffAttention::decode(text);
                                    // Moved rather than copied, as the decoded value is local to
                                    // this step and not needed again.
                                    if (attention) c.setAttention(std::move(*attention));
                                });
    });
}

extern "C" void pb_mac_notch_clear(void) {
    pb::boundary_call({"macnative", "pb_mac_notch_clear failed"}, [] {
        pb::macnative::postToController([](PlumeboardBlobController& c) { c.clear(); });
    });
}

extern "C" void pb_mac_notch_show_summary(void) {
    pb::boundary_call({"macnative", "pb_mac_notch_show_summary failed"}, [] {
        pb::macnative::postToController([](PlumeboardBlobController& c) { c.showSummary(); });
    });
}

extern "C" bool pb_mac_notch_has_physical_notch(void) {
    // The false is the answer when something throws inside, so a failure reads as no notch.
    return pb::boundary_call({"macnative", "pb_mac_notch_has_physical_notch failed"}, false, [] {
        if (!pb::has_main_queue()) return false;
        pb::MainQueue& queue = pb::main_queue();
        // Must come before post_sync: the main thread waiting for a step on its own queue would
        // never get to run it.
        if (queue.is_main_thread()) return pb::macnative::notchTest();
        bool answer = false;
        // Capturing the local by reference works only because post_sync returns after the step has
        // run; a plain post would write to a dead variable.
        queue.post_sync([&] { answer = pb::macnative::notchTest(); });
        return answer;
    });
}
