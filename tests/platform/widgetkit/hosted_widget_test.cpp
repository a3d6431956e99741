// The host core's timeline scheduling, on a manual main queue whose virtual
// time the process clock reads: which entry is current, when the next entry
// and the next reload fall (in milliseconds), and what a clock set forward
// or back does to them.

#include "platform/widgetkit/hosted_widget.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/widgetkit/fake_widget.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::widgetkit {
namespace {

using testing::FakeEntry;

constexpr double kStart = 1'000'000;

// The wall clock reads the queue's virtual time from `base`; setting the
// base moves the wall clock as a user setting the time would, timers stay.
class QueueClock final : public foundation::Clock {
public:
    explicit QueueClock(const ManualMainQueue& queue) : m_queue(queue) {}
    double now() const override { return m_base + m_queue.uptime(); }
    double uptime() const override { return m_queue.uptime(); }
    void jump(double seconds) { m_base += seconds; }

private:
    const ManualMainQueue& m_queue;
    double m_base = kStart;
};

// Answers what the test scripts, dated from the moment it is asked; none
// makes the provider fail (it never calls its completion).
class ScriptedProvider final : public TimelineProvider<FakeEntry> {
public:
    using Script = std::function<std::optional<Timeline<FakeEntry>>(double now)>;
    Script script;
    int requests = 0;

    FakeEntry placeholder(const TimelineProviderContext&) override {
        return {foundation::clock()->now(), true, "placeholder"};
    }
    void getSnapshot(const TimelineProviderContext&,
                     const std::function<void(FakeEntry)>& completion) override {
        completion({foundation::clock()->now(), false, "snapshot"});
    }
    void getTimeline(const TimelineProviderContext&,
                     const std::function<void(Timeline<FakeEntry>)>& completion) override {
        ++requests;
        if (auto answer = script(foundation::clock()->now())) completion(std::move(*answer));
    }
};

// Entries `offsets` seconds after `now`, labelled by their place.
Timeline<FakeEntry> timeline_at(double now, const std::vector<double>& offsets, TimelineReloadPolicy policy) {
    Timeline<FakeEntry> t;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        t.entries.push_back({now + offsets[i], false, "entry" + std::to_string(i)});
    t.policy = policy;
    return t;
}

// The core with its timers on the manual queue; records what it was asked.
class QueueHostedWidget final : public HostedWidgetCore {
public:
    QueueHostedWidget(ManualMainQueue& queue, const HostedWidget& widget, HostReport& report)
        : HostedWidgetCore(widget, {0, 0, 364, 170}, report), m_queue(queue) {}
    ~QueueHostedWidget() override {
        if (m_entry) m_entry->cancel();
        if (m_reload) m_reload->cancel();
    }

    std::vector<std::optional<std::uint32_t>> entry_arms, reload_arms;
    int repaints = 0;
    // The content of the entry on screen.
    std::string showing() const { return timeline().entries.at(shown()).content; }

private:
    void arm_entry_timer(std::optional<std::uint32_t> ms) override {
        entry_arms.push_back(ms);
        arm(m_entry, ms, [this] { entry_due(); });
    }
    void arm_reload_timer(std::optional<std::uint32_t> ms) override {
        reload_arms.push_back(ms);
        arm(m_reload, ms, [this] { reload_due(); });
    }
    void repaint() override { ++repaints; }

    void arm(std::shared_ptr<WorkItem>& item, std::optional<std::uint32_t> ms, std::function<void()> fire) {
        if (item) item->cancel();
        item.reset();
        if (ms) item = m_queue.post_after(*ms / 1000.0, std::move(fire));
    }

    ManualMainQueue& m_queue;
    std::shared_ptr<WorkItem> m_entry, m_reload;
};

class HostedWidgetTest : public ::testing::Test {
protected:
    HostedWidgetTest() { foundation::install_clock(clock); }
    ~HostedWidgetTest() override { foundation::install_clock(nullptr); }

    // The widget, asked for its first timeline.
    QueueHostedWidget& start() {
        widget = std::make_unique<QueueHostedWidget>(
            queue, HostedWidget{&configuration, WidgetFamily::system_medium, std::nullopt}, report);
        widget->reload();
        return *widget;
    }
    // Moves the queue to a whole millisecond counted from its start, so that
    // its virtual time lands on each date exactly.
    void advance_ms(std::int64_t ms) {
        m_ms += ms;
        queue.advance(static_cast<double>(m_ms) / 1000.0 - queue.uptime());
    }
    int entry_lines() const {
        int n = 0;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) n += line.starts_with(R"({"entry":)");
        return n;
    }

    ManualMainQueue queue;
    std::shared_ptr<QueueClock> clock = std::make_shared<QueueClock>(queue);
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    StaticConfiguration configuration{"app.example.widget.scripted", provider,
                                      [](const FakeEntry& e) { return ui::Text(e.label); }};
    std::ostringstream out, err;
    HostReport report{out, err};
    std::unique_ptr<QueueHostedWidget> widget;

private:
    std::int64_t m_ms = 0;
};

TEST_F(HostedWidgetTest, EachEntryIsShownFromItsDateToTheMillisecond) {
    provider->script = [](double now) {
        return timeline_at(now, {0, 60, 90.5, 90.5}, TimelineReloadPolicy::never());
    };
    auto& w = start();
    EXPECT_EQ(w.showing(), "entry0");
    EXPECT_EQ(w.entry_arms.back(), 60'000u);
    EXPECT_EQ(w.reload_arms.back(), std::nullopt);

    advance_ms(59'999);
    EXPECT_EQ(w.showing(), "entry0");
    advance_ms(1);
    EXPECT_EQ(w.showing(), "entry1");
    EXPECT_EQ(w.entry_arms.back(), 30'500u);
    advance_ms(30'499);
    EXPECT_EQ(w.showing(), "entry1");
    advance_ms(1);
    // Of two entries with one date, the later is current.
    EXPECT_EQ(w.showing(), "entry3");
    EXPECT_EQ(w.entry_arms.back(), std::nullopt);
    EXPECT_EQ(queue.next_timer_due(), std::nullopt) << "a `never` timeline that has ended arms nothing";
    EXPECT_EQ(provider->requests, 1);
    // One line per entry shown: the first, then each change.
    EXPECT_EQ(entry_lines(), 3);
}

// The first entry while none has come yet; the last that has come when the
// timeline starts in the past.
TEST_F(HostedWidgetTest, TheCurrentEntryIsTheLastWhoseDateHasCome) {
    const struct {
        std::vector<double> offsets;
        const char* current;
        std::optional<std::uint32_t> next_entry;
    } cases[] = {
        {{30, 60}, "entry0", 60'000},
        {{-120, -60, -0.0005, 0.0005}, "entry2", 1},
        {{-120, -60}, "entry1", std::nullopt},
        {{0}, "entry0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        provider->script = [&](double now) {
            return timeline_at(now, c.offsets, TimelineReloadPolicy::never());
        };
        auto& w = start();
        EXPECT_EQ(w.showing(), c.current);
        EXPECT_EQ(w.entry_arms.back(), c.next_entry);
    }
}

// The reload: at the policy's date, a minute after the last entry's (when
// the last entry is shown its date has come, and a date that has come is
// taken as a minute on), or never. The provider is asked again then, and
// its new timeline shown.
TEST_F(HostedWidgetTest, TheReloadFallsWhereThePolicySays) {
    const struct {
        const char* name;
        std::vector<double> offsets;
        double after;  // for `after`: seconds from now
        TimelineReloadPolicy::Kind kind;
        std::optional<std::uint32_t> first_armed;  // ms
        std::int64_t asked_at;                     // ms from the start; 0: never
    } cases[] = {
        {"after", {0, 60}, 900, TimelineReloadPolicy::Kind::after, 900'000, 900'000},
        {"after, before the last entry", {0, 600}, 0.25, TimelineReloadPolicy::Kind::after, 250, 250},
        {"after, already past", {0}, -5, TimelineReloadPolicy::Kind::after, 60'000, 60'000},
        {"atEnd", {0, 60, 120.5}, 0, TimelineReloadPolicy::Kind::at_end, 120'500, 180'500},
        {"atEnd, one entry now", {0}, 0, TimelineReloadPolicy::Kind::at_end, 60'000, 60'000},
        {"atEnd, ended", {-300, -200}, 0, TimelineReloadPolicy::Kind::at_end, 60'000, 60'000},
        {"never", {0, 60}, 0, TimelineReloadPolicy::Kind::never, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        provider->requests = 0;
        provider->script = [&](double now) {
            return timeline_at(now, c.offsets,
                               {c.kind, c.kind == TimelineReloadPolicy::Kind::after ? now + c.after : 0});
        };
        auto& w = start();
        ASSERT_EQ(w.reload_arms.back(), c.first_armed);
        if (c.asked_at == 0) {
            advance_ms(7LL * 24 * 3600 * 1000);
            EXPECT_EQ(provider->requests, 1);
            continue;
        }
        advance_ms(c.asked_at - 1);
        EXPECT_EQ(provider->requests, 1) << "asked before the reload date";
        advance_ms(1);
        EXPECT_EQ(provider->requests, 2) << "not asked at the reload date";
        EXPECT_EQ(w.timelines(), 2u);
        EXPECT_EQ(w.showing(), c.offsets.size() == 1 || c.offsets[1] > 0 ? "entry0" : "entry1");
    }
}

// GLib counts milliseconds in 32 bits: a timer is armed at most a day out
// and only re-arms when it fires short of its date.
TEST_F(HostedWidgetTest, AFarDateIsReachedThroughTimersOfADay) {
    provider->script = [](double now) {
        return timeline_at(now, {0, 2.5 * 86400}, TimelineReloadPolicy::after(now + 3 * 86400));
    };
    auto& w = start();
    EXPECT_EQ(w.entry_arms.back(), 86'400'000u);
    EXPECT_EQ(w.reload_arms.back(), 86'400'000u);
    advance_ms(2LL * 86'400'000);
    EXPECT_EQ(w.showing(), "entry0");
    EXPECT_EQ(provider->requests, 1);
    EXPECT_EQ(w.entry_arms.back(), 43'200'000u);
    advance_ms(43'200'000);
    EXPECT_EQ(w.showing(), "entry1");
    advance_ms(43'199'999);
    EXPECT_EQ(provider->requests, 1);
    advance_ms(1);
    EXPECT_EQ(provider->requests, 2);
}

// A clock set forward: the timer that fires next finds the entry for the new
// time (skipping those between), and a timeline that has ended reloads a
// minute on. A clock set back: a timer that fires early changes nothing and
// arms again for the entry's own date.
TEST_F(HostedWidgetTest, AClockThatJumpsIsFollowedWhenTheNextTimerFires) {
    provider->script = [](double now) {
        return timeline_at(now, {0, 60, 120, 180}, TimelineReloadPolicy::atEnd());
    };
    auto& w = start();
    clock->jump(150);
    advance_ms(60'000);
    EXPECT_EQ(w.showing(), "entry3") << "the entry for 210 s after the start, skipping those between";
    EXPECT_EQ(entry_lines(), 2);
    EXPECT_EQ(w.entry_arms.back(), std::nullopt);
    EXPECT_EQ(w.reload_arms.back(), 60'000u);
    advance_ms(60'000);
    EXPECT_EQ(provider->requests, 2);

    // The new timeline starts at the clock's time, now set back an hour.
    const double started = clock->now();
    clock->jump(-3600);
    EXPECT_EQ(w.entry_arms.back(), 60'000u);
    advance_ms(60'000);
    EXPECT_EQ(w.showing(), "entry0") << "an early timer moved the entry";
    EXPECT_EQ(w.entry_arms.back(), 3'600'000u);
    EXPECT_EQ(w.reload_arms.back(), 3'720'000u);
    advance_ms(3'600'000 - 1);
    EXPECT_EQ(w.showing(), "entry0");
    advance_ms(1);
    EXPECT_EQ(w.showing(), "entry1");
    EXPECT_EQ(clock->now(), started + 60);
    EXPECT_EQ(provider->requests, 2);
}

// A reload timer that fires early, with no entry timer to re-arm it first,
// arms again for the rest and asks for nothing.
TEST_F(HostedWidgetTest, AReloadTimerThatFiresBeforeItsDateOnlyArmsAgain) {
    provider->script = [](double now) {
        return timeline_at(now, {0}, TimelineReloadPolicy::after(now + 600));
    };
    auto& w = start();
    clock->jump(-300);
    advance_ms(600'000);
    EXPECT_EQ(provider->requests, 1);
    EXPECT_EQ(w.reload_arms.back(), 300'000u);
    advance_ms(300'000 - 1);
    EXPECT_EQ(provider->requests, 1);
    advance_ms(1);
    EXPECT_EQ(provider->requests, 2);
}

// A provider that fails or answers no entry: the placeholder while nothing
// is shown (asked again in 15 minutes), else the timeline shown stays; each
// failure is one diagnostic line.
TEST_F(HostedWidgetTest, AFailedAnswerKeepsWhatIsShown) {
    int call = 0;
    provider->script = [&](double now) -> std::optional<Timeline<FakeEntry>> {
        switch (call++) {
            case 0:
                return std::nullopt;
            case 1:
                return timeline_at(now, {0, 60}, TimelineReloadPolicy::after(now + 30));
            case 2:
                return timeline_at(now, {}, TimelineReloadPolicy::atEnd());
            default:
                return std::nullopt;
        }
    };
    auto& w = start();
    EXPECT_EQ(w.showing(), "placeholder");
    EXPECT_TRUE(w.timeline().entries.front().redacted);
    EXPECT_EQ(w.timelines(), 0u);
    EXPECT_EQ(w.reload_arms.back(), 900'000u);
    advance_ms(900'000);
    EXPECT_EQ(w.showing(), "entry0");
    EXPECT_EQ(w.timelines(), 1u);
    advance_ms(30'000);  // answered with no entry
    EXPECT_EQ(w.showing(), "entry0");
    EXPECT_EQ(w.timelines(), 1u);
    // The timeline kept is re-armed from its own dates: its reload is past.
    EXPECT_EQ(w.entry_arms.back(), 30'000u);
    EXPECT_EQ(w.reload_arms.back(), 60'000u);
    advance_ms(30'000);
    EXPECT_EQ(w.showing(), "entry1");
    // The past reload date counts a minute from each re-arming.
    EXPECT_EQ(w.reload_arms.back(), 60'000u);
    advance_ms(60'000);  // failed
    EXPECT_EQ(w.showing(), "entry1");
    EXPECT_EQ(provider->requests, 4);
    EXPECT_EQ(
        err.str(),
        "plumeboard-widgets host: app.example.widget.scripted: the provider called its timeline completion "
        "never, not once\n"
        "plumeboard-widgets host: app.example.widget.scripted: the timeline has no entry\n"
        "plumeboard-widgets host: app.example.widget.scripted: the provider called its timeline completion "
        "never, not once\n");
}

TEST(TimerMilliseconds, RoundUpFromZeroToADay) {
    const struct {
        double seconds;
        std::uint32_t ms;
    } cases[] = {{-5, 0},           {0, 0}, {0.0001, 1}, {1.5, 1500}, {1.0005, 1001}, {86400, 86'400'000},
                 {1e12, 86'400'000}};
    for (const auto& c : cases) EXPECT_EQ(timer_milliseconds(c.seconds), c.ms) << c.seconds;
}

// The content is the entry's layout at the shadow's margin, inside a group
// with the shadow (when asked) and one clipped to the rounded shape.
TEST_F(HostedWidgetTest, TheContentIsTheEntryInItsChrome) {
    provider->script = [](double now) { return timeline_at(now, {0}, TimelineReloadPolicy::never()); };
    auto& w = start();
    EXPECT_EQ(w.link_at({80, 80}), std::nullopt) << "a link before the first paint";
    ui::FixedAdvanceMeasurer measurer;
    const auto laid = WidgetHost::layout_entry(configuration, w.timeline().entries[0],
                                               WidgetFamily::system_medium, ui::ColorScheme::dark, measurer);
    const ui::Rect frame{kWidgetShadowMargin, kWidgetShadowMargin, 364, 170};
    for (const bool shadow : {true, false}) {
        SCOPED_TRACE(shadow ? "with a shadow" : "without");
        w.scheme_changed();
        const ui::DrawList list = w.content(ui::ColorScheme::dark, measurer, shadow);
        ASSERT_EQ(list.size(), laid.draws.size() + 4);
        const auto& outer = std::get<ui::BeginGroupCommand>(list[0]);
        EXPECT_EQ(outer.bounds, frame);
        EXPECT_EQ(outer.shadow.has_value(), shadow);
        EXPECT_FALSE(outer.clip);
        const auto& clip = std::get<ui::BeginGroupCommand>(list[1]);
        ASSERT_TRUE(clip.clip);
        const ui::Rect clipped = clip.clip->bounds();
        for (const auto& [got, want] :
             {std::pair{clipped.x, frame.x}, std::pair{clipped.y, frame.y},
              std::pair{clipped.width, frame.width}, std::pair{clipped.height, frame.height}})
            EXPECT_NEAR(got, want, 1e-9);
        EXPECT_FALSE(clip.clip->contains({frame.x + 1, frame.y + 1})) << "the corner is not cut";
        EXPECT_EQ(ui::describe(ui::DrawList(list.begin() + 2, list.end() - 2)),
                  ui::describe(ui::translated(laid.draws, kWidgetShadowMargin, kWidgetShadowMargin)));
        EXPECT_TRUE(std::holds_alternative<ui::EndGroupCommand>(list[list.size() - 2]));
        EXPECT_TRUE(std::holds_alternative<ui::EndGroupCommand>(list.back()));
    }
    EXPECT_NE(
        out.str().find(R"({"painted":"app.example.widget.scripted","date":1000000.0,"content":"entry0",)"
                       R"("scheme":"dark","timelines":1,"links":[],"texts":["entry0"]})"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(w.window_size(), (ui::Size{380, 186}));
    EXPECT_EQ(w.window_origin(), (ui::Point{-8, -8}));
}

}  // namespace
}  // namespace pb::widgetkit
