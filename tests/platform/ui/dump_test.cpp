// The dump of a whole sample tree, compared with the expected file. Run
// scripts/update-goldens after an intended change and review the diff.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/sample_views.hpp"
#include "support/golden.hpp"

namespace pb::ui {
namespace {

TEST(Golden, SummaryDump) {
    FixedAdvanceMeasurer m;
    const LayoutResult r = layout(samples::summary(ColorScheme::light), {340, 330}, Environment{}, m);
    EXPECT_TRUE(pb::testing::matches_golden("platform/ui/golden/summary.dump", dump(r)));
}

TEST(Golden, DumpIsStableFromRunToRun) {
    FixedAdvanceMeasurer m;
    const std::string a = dump(layout(samples::summary(ColorScheme::dark), {340, 330}, Environment{}, m));
    const std::string b = dump(layout(samples::summary(ColorScheme::dark), {340, 330}, Environment{}, m));
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("accessibility"), std::string::npos);
    EXPECT_NE(a.find("label=\"받은 업무 전달 3건 열기\""), std::string::npos);
    EXPECT_NE(a.find("Link"), std::string::npos);
}

TEST(Golden, JsonDumpCarriesTheSameTree) {
    FixedAdvanceMeasurer m;
    const LayoutResult r =
        layout(Text("9월 \"23\"").font(Font::system(10)).frame(100, 20), {100, 20}, Environment{}, m);
    EXPECT_EQ(
        dump_json(r.root),
        "{\"kind\":\"root\",\"frame\":[0.0,0.0,100.0,20.0],\"children\":[{\"kind\":\"frame\",\"frame\":[0.0,"
        "0.0,"
        "100.0,20.0],\"attributes\":{\"width\":\"100\",\"height\":\"20\"},\"children\":[{\"kind\":\"Text\","
        "\"frame\":[32.5,5.0,35.0,10.0],\"attributes\":{\"text\":\"9월 \\\"23\\\"\",\"font\":\"system 10 "
        "regular\","
        "\"color\":\"#000000d9\"}}]}]}");
    EXPECT_NE(dump(r).find("text=\"9월 \\\"23\\\"\""), std::string::npos);
}

// The laid-out tree holds what its dump reads, so a result dumps the same
// after the views it came from are gone, those built by readers during
// layout included.
TEST(Golden, DumpOutlivesTheViewsItWasLaidOutFrom) {
    FixedAdvanceMeasurer m;
    LayoutResult r;
    std::string while_alive;
    {
        const View v = VStack({
            GeometryReader([](const GeometryProxy& g) {
                return Text("폭 " + std::to_string(static_cast<int>(g.size.width))).frame({.height = 20});
            }),
            EnvironmentReader([](const Environment&) {
                return Capsule().fill(Color::orange()).frame(10, 4).accessibility_label("badge");
            }),
            Text("plain").strikethrough().foreground_style(Color::secondary()),
        });
        r = layout(v, {120, 80}, Environment{}, m);
        while_alive = dump(r);
    }
    EXPECT_NE(while_alive.find("text=\"폭 120\""), std::string::npos) << while_alive;
    EXPECT_EQ(dump(r), while_alive);
    const LayoutResult copy = r;
    r = LayoutResult{};
    EXPECT_EQ(dump(copy), while_alive);
}

}  // namespace
}  // namespace pb::ui
