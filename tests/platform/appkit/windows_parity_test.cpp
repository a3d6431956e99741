// The headless and the GTK window systems told the same input: one script of
// pointer moves, presses, releases and Escape, played on each (on GTK by the
// X server's pointer and keyboard), must tell their client the same things in
// the same order, down to the key window at each of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "gtk_backend.hpp"
#include "platform/appkit/headless/headless_windows.hpp"

namespace pb::appkit {
namespace {

namespace x11 = pb::testing::x11;
using gtk::testing::GtkBackend;
using gtk::testing::Next;
using gtk::testing::Step;
using testing::Client;
using testing::RecordingView;

struct Input {
    enum class Kind { move, press, release, escape };
    Kind kind = Kind::move;
    Point at;
    MouseButton button = MouseButton::left;
};

Input move(double x, double y) {
    return {Input::Kind::move, {x, y}, MouseButton::left};
}
Input press(MouseButton b = MouseButton::left) {
    return {Input::Kind::press, {}, b};
}
Input release() {
    return {Input::Kind::release, {}, MouseButton::left};
}
Input escape() {
    return {Input::Kind::escape, {}, MouseButton::left};
}

constexpr Rect kPanel{200, 300, 400, 200};
constexpr Point kStart{60, 700};

// Into the panel, a press, a drag out of it, the release, Escape; then a
// move elsewhere, and a right press there dragged over the panel.
const std::vector<Input> kScript = {
    move(100, 650), move(250, 400), press(),        move(280, 420), move(320, 450),
    move(700, 450), release(),      escape(),       move(750, 600), press(MouseButton::right),
    move(300, 400), release(),      move(320, 420),
};

WindowStyle panel_style() {
    return gtk::testing::panel("panel", kPanel);
}

std::vector<std::string> on_headless() {
    ManualMainQueue queue;
    headless::HeadlessWindows windows(queue);
    Client client(windows);
    client.watch();
    auto w = windows.create_window(panel_style());
    w->set_content_view(std::make_shared<RecordingView>(client.told, w->number()));
    w->set_cancel_operation(client.cancel(w->number()));
    w->order_front();
    windows.move_pointer(kStart);
    client.told.clear();
    for (const auto& input : kScript) {
        switch (input.kind) {
            case Input::Kind::move:
                windows.move_pointer(input.at);
                break;
            case Input::Kind::press:
                windows.press(windows.mouse_location(), input.button);
                break;
            case Input::Kind::release:
                windows.release(windows.mouse_location());
                break;
            case Input::Kind::escape:
                windows.escape_key();
                break;
        }
    }
    return client.told;
}

// Calls `then` once `done` holds, or after the step deadline without a
// failure: what the client was told is judged afterwards.
void then_when(std::function<bool()> done, Next then) {
    pb::testing::PollOptions options;
    options.at_deadline = pb::testing::AtDeadline::go_on;
    pb::testing::gtk_poll("", std::move(done), std::move(then), std::move(options));
}

int x_button(MouseButton b) {
    return b == MouseButton::right ? 3 : b == MouseButton::left ? 1 : 2;
}

std::vector<std::string> on_gtk() {
    GtkBackend backend;
    Client& client = backend.client;
    client.watch();
    auto w = backend.show(panel_style());
    w->set_cancel_operation(client.cancel(w->number()));
    std::vector<Step> steps = {backend.until_shown(w), backend.park(kStart)};
    MouseButton held = MouseButton::left;
    for (const auto& input : kScript) {
        if (input.kind == Input::Kind::press) held = input.button;
        // Each input is played once the client heard the one before.
        steps.push_back([&client, input, held](Next next) {
            const std::size_t before = client.told.size();
            switch (input.kind) {
                case Input::Kind::move:
                    x11::move_to(gtk::testing::root_of(input.at).x, gtk::testing::root_of(input.at).y);
                    break;
                case Input::Kind::press:
                    x11::button(x_button(input.button), true);
                    break;
                case Input::Kind::release:
                    x11::button(x_button(held), false);
                    break;
                case Input::Kind::escape:
                    x11::escape_key();
                    break;
            }
            then_when([&client, before] { return client.told.size() > before; }, next);
        });
    }
    EXPECT_TRUE(backend.play(std::move(steps)));
    return client.told;
}

TEST(WindowSystemParity, TheHeadlessAndGtkBackendsTellTheirClientTheSame) {
    ASSERT_TRUE(GtkBackend::init());
    const auto headless = on_headless();
    const auto gtk = on_gtk();
    EXPECT_EQ(headless, gtk);
    // What they agree on: the press made the panel key, Escape reached it.
    EXPECT_EQ(headless.at(1), "local 1 mouse_moved 250,400 button left clicks 0 flags 0 key 0");
    EXPECT_EQ(headless.at(2), "local 1 left_mouse_down 250,400 button left clicks 1 flags 0 key 1");
    EXPECT_NE(std::find(headless.begin(), headless.end(), "cancel 1 key 1"), headless.end());
}

}  // namespace
}  // namespace pb::appkit
