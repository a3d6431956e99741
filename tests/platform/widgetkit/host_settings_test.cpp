// The desktop host's widget list: what a settings file gives, which entries
// it leaves out with a diagnostic line, and where the windows go.

#include "platform/widgetkit/host_settings.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/widgetkit/fake_widget.hpp"

namespace pb::widgetkit {
namespace {

std::vector<StaticConfiguration> bundle() {
    auto provider = std::make_shared<testing::FakeProvider>();
    return {testing::fakeConfiguration(provider, "app.test.widget.timetable"),
            testing::fakeConfiguration(provider, "app.test.widget.agenda"),
            testing::fakeConfiguration(provider, "app.test.widget.calendar")};
}

struct SettingsCase {
    const char* name;
    std::optional<std::string> text;
    // kind suffix and family of each widget shown, in order
    std::vector<std::pair<std::string, WidgetFamily>> widgets;
    std::vector<std::string> diagnostics;  // a part of each line
};

std::string suffix(const StaticConfiguration& c) {
    return c.kind().substr(c.kind().rfind('.') + 1);
}

TEST(HostSettings, ReadsTheListAndSkipsBadEntriesWithOneLineEach) {
    using F = WidgetFamily;
    const std::vector<std::pair<std::string, F>> every = {
        {"timetable", F::system_medium}, {"agenda", F::system_medium}, {"calendar", F::system_medium}};
    const std::vector<SettingsCase> cases = {
        {"missing file", std::nullopt, every, {}},
        {"empty list", "[]", {}, {}},
        {"not JSON", "[{", every, {"not a JSON array"}},
        {"not a list", R"({"kind":"agenda"})", every, {"not a JSON array"}},
        {"kinds and families",
         R"([{"kind":"agenda","family":"small"},{"kind":"app.test.widget.timetable","family":"systemMedium"}])",
         {{"agenda", F::system_small}, {"timetable", F::system_medium}},
         {}},
        {"bad entries among good ones",
         R"([{"kind":"calendar"},{"kind":"nope"},7,{"kind":"agenda","family":"large"},{"family":"small"},)"
         R"({"kind":"agenda","family":"huge"},{"kind":"agenda","position":{"x":"1","y":2}},)"
         R"({"kind":"agenda","colour":"red"},{"kind":"timetable","position":{"x":10,"y":20.5}}])",
         {{"calendar", F::system_medium}, {"timetable", F::system_medium}},
         {"entry 2 skipped: no widget of kind \"nope\"", "entry 3 skipped: not an object",
          "entry 4 skipped: app.test.widget.agenda does not offer the family systemLarge",
          "entry 5 skipped: no \"kind\"", "entry 6 skipped: no family \"huge\"",
          "entry 7 skipped: \"position\" needs numbers", "entry 8 skipped: unknown member \"colour\""}},
        {"positions beyond what a screen can address",
         R"([{"kind":"agenda","position":{"x":40000,"y":0}},{"kind":"agenda","position":{"x":-1e300,"y":0}},)"
         R"({"kind":"agenda","position":{"x":0,"y":30000}},{"kind":"calendar","position":{"x":-30000,"y":-0.5}}])",
         {{"agenda", F::system_medium}, {"calendar", F::system_medium}},
         {"entry 1 skipped: \"position\" needs numbers", "entry 2 skipped: \"position\" needs numbers"}},
    };
    const auto configurations = bundle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostSettings settings = read_host_settings(c.text, configurations);
        std::vector<std::pair<std::string, F>> shown;
        for (const auto& w : settings.widgets) shown.emplace_back(suffix(*w.configuration), w.family);
        EXPECT_EQ(shown, c.widgets);
        ASSERT_EQ(settings.diagnostics.size(), c.diagnostics.size());
        for (std::size_t i = 0; i < c.diagnostics.size(); ++i) {
            EXPECT_NE(settings.diagnostics[i].find(c.diagnostics[i]), std::string::npos)
                << settings.diagnostics[i];
            EXPECT_EQ(settings.diagnostics[i].find('\n'), std::string::npos);
            EXPECT_TRUE(settings.diagnostics[i].starts_with("plumeboard-widgets host: widgets.json: "));
        }
    }
    const auto positioned =
        read_host_settings(R"([{"kind":"timetable","position":{"x":10,"y":20.5}}])", configurations);
    ASSERT_EQ(positioned.widgets.size(), 1u);
    EXPECT_EQ(positioned.widgets[0].position, (ui::Point{10, 20.5}));
}

TEST(HostSettings, StacksAtTheRightEdgeAndStartsANewColumnWhenFull) {
    const auto configurations = bundle();
    const ui::Size medium = family_size(WidgetFamily::system_medium);
    const ui::Size small = family_size(WidgetFamily::system_small);
    auto widget = [&](WidgetFamily f, std::optional<ui::Point> at = {}) {
        return HostedWidget{&configurations[0], f, at};
    };
    // A work area that holds two medium widgets a column.
    const ui::Rect work{100, 30, 1000, 16 + (medium.height + 16) * 2 + 10};
    const auto frames = place_widgets(
        {widget(WidgetFamily::system_medium), widget(WidgetFamily::system_small),
         widget(WidgetFamily::system_medium, ui::Point{5, 6}), widget(WidgetFamily::system_medium)},
        work, 16);
    ASSERT_EQ(frames.size(), 4u);
    const double right = 1100 - 16;
    EXPECT_EQ(frames[0], (ui::Rect{right - medium.width, 46, medium.width, medium.height}));
    EXPECT_EQ(frames[1], (ui::Rect{right - small.width, 46 + medium.height + 16, small.width, small.height}));
    EXPECT_EQ(frames[2], (ui::Rect{5, 6, medium.width, medium.height}));
    // The column is full: the next one starts left of the widest widget.
    EXPECT_EQ(frames[3],
              (ui::Rect{right - medium.width - 16 - medium.width, 46, medium.width, medium.height}));
}

// A widget taller than the work area starts its column and stays in it: no
// column is left empty.
TEST(HostSettings, AWidgetTallerThanTheWorkAreaTakesItsOwnColumn) {
    const auto configurations = bundle();
    const ui::Size medium = family_size(WidgetFamily::system_medium);
    const HostedWidget widget{&configurations[0], WidgetFamily::system_medium, std::nullopt};
    const ui::Rect work{100, 30, 1000, medium.height / 2};
    const auto frames = place_widgets({widget, widget}, work, 16);
    ASSERT_EQ(frames.size(), 2u);
    const double right = 1100 - 16;
    EXPECT_EQ(frames[0], (ui::Rect{right - medium.width, 46, medium.width, medium.height}));
    EXPECT_EQ(frames[1], (ui::Rect{right - 2 * medium.width - 16, 46, medium.width, medium.height}));
}

// The five default widgets leave the calendar window's default frame free on
// the primary monitor, whatever its size and scale (the host works in points:
// a monitor at scale 2 of the same points has the same places), below a top
// panel or on a bare screen; positions of the user's own still stand.
TEST(HostSettings, DefaultPlacesLeaveTheCalendarWindowsDefaultFrameFree) {
    const auto configurations = bundle();
    // The bundle's five widgets, medium, as the host's defaults are.
    HostSettings defaults;
    for (int i = 0; i < 5; ++i)
        defaults.widgets.push_back({&configurations[0], WidgetFamily::system_medium, std::nullopt});
    struct Screen {
        const char* name;
        ui::Rect monitor;
        double panel;  // the work area starts this far below the monitor's top
    };
    const Screen screens[] = {
        {"1440x900", {0, 0, 1440, 900}, 0},
        {"1440x900 under a panel", {0, 0, 1440, 900}, 27},
        {"1920x1080", {0, 0, 1920, 1080}, 0},
        {"1920x1080 under a panel", {0, 0, 1920, 1080}, 27},
        {"1920x1080 right of another monitor", {1440, 0, 1920, 1080}, 27},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const ui::Rect work{screen.monitor.x, screen.monitor.y + screen.panel, screen.monitor.width,
                            screen.monitor.height - screen.panel};
        const ui::Rect calendar = calendar_window_default_frame(screen.monitor);
        EXPECT_EQ(calendar, (ui::Rect{screen.monitor.max_x() - 644, 56, 620, 372}));
        const auto frames = place_widgets(defaults.widgets, work, 16, calendar);
        ASSERT_EQ(frames.size(), 5u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const ui::Rect& f = frames[i];
            const ui::Rect common = intersect(f, calendar);
            EXPECT_TRUE(common.width <= 0 || common.height <= 0) << "widget " << i << " meets the calendar";
            EXPECT_GE(f.x, work.x);
            EXPECT_GE(f.y, work.y);
            EXPECT_LE(f.max_x(), work.max_x());
            EXPECT_LE(f.max_y(), work.max_y());
            for (std::size_t j = 0; j < i; ++j) {
                const ui::Rect both = intersect(f, frames[j]);
                EXPECT_TRUE(both.width <= 0 || both.height <= 0) << "widgets " << j << " and " << i;
            }
        }
    }
    // A widget the user placed stays where it was put, over the frame or not.
    auto placed = defaults.widgets;
    placed[0].position = ui::Point{900, 100};
    const auto frames =
        place_widgets(placed, {0, 0, 1440, 900}, 16, calendar_window_default_frame({0, 0, 1440, 900}));
    EXPECT_EQ(frames[0].origin(), (ui::Point{900, 100}));
    // A screen too small to keep it free stacks as without it.
    const ui::Rect tiny{0, 0, 700, 440};
    EXPECT_EQ(place_widgets(defaults.widgets, tiny, 16, calendar_window_default_frame(tiny)),
              place_widgets(defaults.widgets, tiny, 16));
}

}  // namespace
}  // namespace pb::widgetkit
