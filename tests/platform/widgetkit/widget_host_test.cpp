// The command-line host's commands.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/foundation/clock.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/widgetkit/fake_widget.hpp"
#include "platform/widgetkit/headless/command_line_host.hpp"

namespace pb::widgetkit {
namespace {

using testing::FakeProvider;

// Drives the command-line host in process: a test passes an argument list to `run`, which hands it
// to the host with string streams and returns the exit code and both outputs. The host is built
// over two widgets whose fake providers the fixture also holds, so a test can set a provider up
// before a command and read what it was asked afterwards. Two tests bypass the command line and
// call the host's JSON and layout functions directly.
class WidgetHostTest : public ::testing::Test {
protected:
    // The clock is process-wide, so one that a test installs would otherwise still be read by the
    // tests that run after it.
    void TearDown() override { foundation::install_clock(nullptr); }

    struct Run {
        int code;
        std::string out;
        std::string err;
    };
    // Each call has its own streams, so a test that runs several commands sees only the output of
    // the latest in its result.
    Run run(std::vector<std::string> args) {
        std::ostringstream out, err;
        int code = run_command_line(host, args, out, err);
        return {code, out.str(), err.str()};
    }

    // Both providers must be declared before `host`: members are initialised in declaration order,
    // and the host's initialiser copies these pointers.
    std::shared_ptr<FakeProvider> first = std::make_shared<FakeProvider>();
    std::shared_ptr<FakeProvider> second = std::make_shared<FakeProvider>();
    WidgetHost host{{testing::fakeConfiguration(first, "app.example.widget.first"),
                     testing::fakeConfiguration(second, "app.example.widget.second")}};
};

TEST_F(WidgetHostTest, ListsConfigurationsInBundleOrder) {
    auto r = run({"list"});
    EXPECT_EQ(r.code, 0);
    // One JSON object per line, each line ended, the last included. Comparing the whole string
    // also pins the order of the members.
    EXPECT_EQ(
        r.out,
        R"({"kind":"app.example.widget.first","name":"Fake","description":"A fake widget","families":["systemSmall","systemMedium"]})"
        "\n"
        R"({"kind":"app.example.widget.second","name":"Fake","description":"A fake widget","families":["systemSmall","systemMedium"]})"
        "\n");
}

TEST_F(WidgetHostTest, TimelineAtAGivenTime) {
    // `second` and `medium` are short forms that come back as the full kind and `systemMedium`.
    // The half second shows that fractions survive: the entries fall at the given time and 60 s
    // later, the reload 900 s after it, at 1788966900.5.
    auto r = run({"timeline", "--kind", "second", "--family", "medium", "--now", "1788966000.5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"kind":"app.example.widget.second","family":"systemMedium","entries":[)"
                     R"({"date":1788966000.5,"content":"summary","redacted":false},)"
                     R"({"date":1788966060.5,"content":"summary","redacted":false}],)"
                     R"("reload":{"policy":"after","date":1788966900.5}})"
                     "\n");
    // Only the provider of the chosen widget is asked, and once.
    EXPECT_EQ(second->timelineRequests, 1);
    EXPECT_EQ(first->timelineRequests, 0);
    EXPECT_EQ(second->lastContext.family, WidgetFamily::system_medium);
    EXPECT_EQ(second->lastContext.displaySize, (ui::Size{364, 170}));
    EXPECT_FALSE(second->lastContext.isPreview);

    // The full kind works too, and the first family is the default.
    auto full = run({"timeline", "--kind", "app.example.widget.first", "--now", "10"});
    EXPECT_EQ(full.code, 0);
    EXPECT_NE(full.out.find(R"("family":"systemSmall")"), std::string::npos);
}

TEST_F(WidgetHostTest, ReloadPolicies) {
    // Built by hand with no entries, so no provider takes part and `entries` must still appear, as
    // an empty array.
    HostTimeline t;
    t.policy = TimelineReloadPolicy::atEnd();
    auto c = testing::fakeConfiguration(first, "k");
    EXPECT_EQ(WidgetHost::timeline_json(c, WidgetFamily::system_small, t),
              R"({"kind":"k","family":"systemSmall","entries":[],"reload":{"policy":"atEnd"}})");
    t.policy = TimelineReloadPolicy::never();
    // The closing brace right after the policy matters: like `atEnd`, `never` carries no date,
    // whereas `after` does.
    EXPECT_NE(WidgetHost::timeline_json(c, WidgetFamily::system_small, t).find(R"({"policy":"never"})"),
              std::string::npos);
}

TEST_F(WidgetHostTest, BadCommandLines) {
    // Each row is otherwise acceptable up to its one fault, so the message can be tied to it.
    // `large` and `huge` get the same answer, though only the first names a family; `inf` is
    // refused although it can be read as a floating-point number.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "usage:"},
        {{"paint"}, "usage:"},
        {{"list", "extra"}, "usage:"},
        {{"timeline"}, "needs --kind"},
        {{"timeline", "--kind", "third"}, "no widget of kind third"},
        {{"timeline", "--kind", "first", "--family", "large"}, "does not offer the family large"},
        {{"timeline", "--kind", "first", "--family", "huge"}, "does not offer the family huge"},
        {{"timeline", "--kind", "first", "--now", "soon"}, "invalid time: soon"},
        {{"timeline", "--kind", "first", "--now", "inf"}, "invalid time: inf"},
        {{"timeline", "--kind", "first", "--locale", "fr"}, "invalid locale: fr"},
        {{"timeline", "--kind", "first", "--scheme", "dark"}, "unknown option --scheme"},
        {{"timeline", "--kind", "first", "--kind", "second"}, "repeated option --kind"},
        {{"timeline", "--kind"}, "missing value for --kind"},
        {{"timeline", "kind", "first"}, "unexpected argument: kind"},
        {{"render", "--kind", "first", "--out", "x.png"}, "render needs --family"},
        {{"render", "--kind", "first", "--family", "small"}, "render needs --out"},
        {{"render", "--kind", "first", "--family", "small", "--scheme", "sepia", "--out", "x.png"},
         "invalid scheme"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        // Code 2 marks a command line that was refused; a provider's fault gives 1. Standard
        // output stays empty, so a caller never reads a partial result.
        EXPECT_EQ(r.code, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.error;
    }
}

TEST_F(WidgetHostTest, AProviderFaultFailsTheCommand) {
    // With no completion call the host has no timeline to print, and the error names the widget by
    // its full kind.
    first->completions = 0;
    auto r = run({"timeline", "--kind", "first"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("app.example.widget.first: the provider called its timeline completion never"),
              std::string::npos)
        << r.err;
}

TEST_F(WidgetHostTest, LayoutOfAnEntryAndItsJson) {
    // `host.timeline` is called without a `--now` option, so the test sets the time itself.
    foundation::install_clock(std::make_shared<foundation::ManualClock>(5));
    auto configuration = testing::fakeConfiguration(first, "k");
    auto timeline = host.timeline(configuration, WidgetFamily::system_small);
    // Must be an ASSERT: the entry is read through `timeline` just below.
    ASSERT_TRUE(timeline.ok());
    ui::FixedAdvanceMeasurer measurer;
    auto laid = WidgetHost::layout_entry(configuration, timeline->entries[0], WidgetFamily::system_small,
                                         ui::ColorScheme::light, measurer);
    EXPECT_EQ(laid.size, (ui::Size{170, 170}));
    auto texts = laid.root.find_all("Text");
    ASSERT_EQ(texts.size(), 1u);

    // A node made by hand pins the format: the frame is x, y, width, height with whole numbers
    // written as `1.0`, the quotes inside the text are escaped once only, and a node without
    // children still has an empty `children` array.
    ui::LayoutNode node;
    node.kind = "Text";
    node.frame = {1, 2, 3.5, 4};
    node.add("text", "say \"a\"", ui::Quoting::quoted);
    EXPECT_EQ(layout_json(node),
              R"({"kind":"Text","frame":[1.0,2.0,3.5,4.0],"attributes":{"text":"say \"a\""},"children":[]})");
}

}  // namespace
}  // namespace pb::widgetkit
