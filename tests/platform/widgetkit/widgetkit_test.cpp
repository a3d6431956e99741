// Families, configurations and the provider contract.

#include <gtest/gtest.h>

#include "platform/widgetkit/fake_widget.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace pb::widgetkit {
namespace {

using testing::FakeProvider;

// Each row ties a family to its full name, its short name and its size in points. Both names have
// to lead back to the same family, while family_name gives the full one.
TEST(WidgetFamilies, TableAndNames) {
    struct Case {
        WidgetFamily family;
        const char* name;
        const char* shortName;
        ui::Size size;
    } cases[] = {
        {WidgetFamily::system_small, "systemSmall", "small", {170, 170}},
        {WidgetFamily::system_medium, "systemMedium", "medium", {364, 170}},
        {WidgetFamily::system_large, "systemLarge", "large", {364, 382}},
        {WidgetFamily::system_extra_large, "systemExtraLarge", "extraLarge", {766, 382}},
        {WidgetFamily::accessory_circular, "accessoryCircular", "circular", {76, 76}},
        {WidgetFamily::accessory_rectangular, "accessoryRectangular", "rectangular", {172, 76}},
        {WidgetFamily::accessory_inline, "accessoryInline", "inline", {257, 26}},
    };
    // Comparing the counts makes a family that joins the table without a row here fail the test,
    // instead of going unchecked.
    ASSERT_EQ(family_table().size(), std::size(cases));
    for (const auto& c : cases) {
        EXPECT_EQ(family_name(c.family), c.name);
        EXPECT_EQ(family_size(c.family), c.size) << c.name;
        EXPECT_EQ(family_named(c.name), c.family);
        EXPECT_EQ(family_named(c.shortName), c.family);
    }
    // A lookup takes a whole name in its exact case: "systemsmall" differs from "systemSmall" in
    // one letter, and "system" is merely the start of four full names.
    for (const char* bad : {"", "Small!", "systemsmall", "huge", "system"})
        EXPECT_FALSE(family_named(bad)) << bad;
}

TEST(StaticConfigurations, BuilderKeepsWhatItIsGiven) {
    auto provider = std::make_shared<FakeProvider>();
    auto c = testing::fakeConfiguration(provider, "app.example.widget.fake");
    EXPECT_EQ(c.kind(), "app.example.widget.fake");
    EXPECT_EQ(c.displayName(), "Fake");
    EXPECT_EQ(c.descriptionText(), "A fake widget");
    EXPECT_TRUE(c.supports(WidgetFamily::system_medium));
    EXPECT_FALSE(c.supports(WidgetFamily::system_large));
    // Without a list the platform's system families are offered.
    StaticConfiguration plain("k", provider, [](const testing::FakeEntry&) { return ui::EmptyView(); });
    EXPECT_TRUE(plain.supports(WidgetFamily::system_extra_large));
    EXPECT_FALSE(plain.supports(WidgetFamily::accessory_inline));
}

TEST(StaticConfigurations, ProviderRequestsThroughTheHostInterface) {
    // The clock stands at 1000, so the dates below can be written out: the placeholder at 1000,
    // the second entry 60 later at 1060, the reload 900 later at 1900.
    foundation::install_clock(std::make_shared<foundation::ManualClock>(1000));
    auto provider = std::make_shared<FakeProvider>();
    auto c = testing::fakeConfiguration(provider, "k");
    TimelineProviderContext context{WidgetFamily::system_medium, {364, 170}, true};

    HostEntry placeholder = c.provider().placeholder(context);
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.content, "sample");
    EXPECT_EQ(placeholder.date, 1000);

    auto snapshot = c.provider().snapshot(context);
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(snapshot->content, "sample");
    EXPECT_TRUE(provider->lastContext.isPreview);

    auto timeline = c.provider().timeline(context);
    ASSERT_TRUE(timeline.ok());
    ASSERT_EQ(timeline->entries.size(), 2u);
    EXPECT_EQ(timeline->entries[1].date, 1060);
    EXPECT_EQ(timeline->policy, TimelineReloadPolicy::after(1900));
    // The view gets the provider's own entry back.
    EXPECT_FALSE(c.view(timeline->entries[0]).is_empty());
    // The value holds an int and not the provider's entry type. The view has to answer such an
    // entry with an empty view and not read it as its own.
    HostEntry foreign;
    foreign.value = 5;
    EXPECT_TRUE(c.view(foreign).is_empty());
    // The clock was installed through a free function and not on the configuration, so it does not
    // go away with the objects of this test.
    foundation::install_clock(nullptr);
}

// The fake calls its completion as often as `completions` says. Neither zero calls nor two may
// yield a timeline: both come back as an error that states the count.
TEST(StaticConfigurations, CompletionMustBeCalledExactlyOnce) {
    auto provider = std::make_shared<FakeProvider>();
    auto c = testing::fakeConfiguration(provider, "k");
    TimelineProviderContext context;
    struct Case {
        int completions;
        const char* error;
    } cases[] = {{0, "the provider called its timeline completion never, not once"},
                 {2, "the provider called its timeline completion 2 times, not once"}};
    for (auto k : cases) {
        provider->completions = k.completions;
        auto timeline = c.provider().timeline(context);
        ASSERT_FALSE(timeline.ok());
        EXPECT_EQ(timeline.error(), k.error);
        // A snapshot falls under the same rule, but its message is left open here.
        EXPECT_FALSE(c.provider().snapshot(context).ok());
    }
}

}  // namespace
}  // namespace pb::widgetkit
