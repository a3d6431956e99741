// Layout numbers worked out by hand. The fixed-advance measurer gives every
// character 0.5 × the font size, a line one font size high and the baseline
// at 0.8 of it: at size 10 a character is 5 wide, a line 10 high, baseline 8.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/layout.hpp"
#include "platform/ui/test_printers.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {
namespace {

View T(std::string s, double size = 10) {
    return Text(std::move(s)).font(Font::system(size));
}

const LayoutNode& text_node(const LayoutNode& root, const std::string& text) {
    const LayoutNode* n = root.find("Text", "text", text);
    if (n == nullptr) {
        ADD_FAILURE() << "no text " << text;
        static const LayoutNode none;
        return none;
    }
    return *n;
}

LayoutResult lay(const View& v, Size size) {
    FixedAdvanceMeasurer m;
    return layout(v, size, Environment{}, m);
}

struct FrameCase {
    const char* name;
    View view;
    Size size;
    // The frames of the root's first child and of its leaves, in tree order.
    std::vector<Rect> expected;
};

void collect_leaves(const LayoutNode& n, std::vector<Rect>& out) {
    if (n.children.empty()) {
        out.push_back(n.frame);
        return;
    }
    for (const auto& c : n.children) collect_leaves(c, out);
}

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTable, PlacesEveryLeafAsWorkedOut) {
    const FrameCase& c = GetParam();
    const LayoutResult r = lay(c.view, c.size);
    ASSERT_EQ(r.root.children.size(), 1u);
    std::vector<Rect> got{r.root.children[0].frame};
    collect_leaves(r.root.children[0], got);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << c.name << " frame " << i;
}

const FrameCase kFrameCases[] = {
    // Fixed frame (flexibility 0) first, then the text (20), then the spacer
    // (infinite): 200 - 2×10 spacing = 180; frame 20, text 20, spacer 140.
    {"fixed, text and spacer in an HStack",
     HStack({.spacing = 10}, {Rectangle().frame({.width = 20}), Spacer(), T("abcd")}),
     {200, 50},
     {{0, 0, 200, 50}, {0, 0, 20, 50}, {30, 25, 140, 0}, {180, 20, 20, 10}}},
    // Three colours share 300 equally.
    {"equal shares",
     HStack({.spacing = 0}, {Color::black(), Color::white(), Color::black()}),
     {300, 20},
     {{0, 0, 300, 20}, {0, 0, 100, 20}, {100, 0, 100, 20}, {200, 0, 100, 20}}},
    // The text (flexibility 50) takes its 50 first; the colour takes the rest.
    {"less flexible child first",
     HStack({.spacing = 0}, {Color::black(), T("aaaaaaaaaa")}),
     {200, 20},
     {{0, 0, 200, 20}, {0, 0, 150, 20}, {150, 5, 50, 10}}},
    // Beside a spacer a text takes all it needs; beside a colour it gets an
    // equal share (30 of 60) and wraps to two lines.
    {"text beside a spacer",
     HStack({.spacing = 0}, {T("aaaaaaaaaa"), Spacer(0)}),
     {60, 20},
     {{0, 5, 60, 10}, {0, 5, 50, 10}, {50, 10, 10, 0}}},
    {"text beside a colour",
     HStack({.spacing = 0}, {T("aaaaaaaaaa"), Color::black()}),
     {60, 20},
     {{0, 0, 60, 20}, {0, 0, 30, 20}, {30, 0, 30, 20}}},
    // Infinite frames are equally flexible: each gets half, whatever its text.
    {"infinite frames share equally",
     HStack({.spacing = 0},
            {T("ab").frame({.max_width = infinity}), T("abcd").frame({.max_width = infinity})}),
     {100, 10},
     {{0, 0, 100, 10}, {20, 0, 10, 10}, {65, 0, 20, 10}}},
    // Bars in flexible frames share the width; heights hug at the bottom.
    {"bars aligned at the bottom",
     HStack({.alignment = VerticalAlignment::bottom, .spacing = 2},
            {Rectangle().frame({.height = 2}).frame({.max_width = infinity}),
             Rectangle().frame({.height = 26}).frame({.max_width = infinity})}),
     {42, 26},
     {{0, 0, 42, 26}, {0, 24, 20, 2}, {22, 0, 20, 26}}},
    // Icon (9 wide at size 10) and title on one baseline, 4 apart.
    {"label",
     Label("ab", "xmark").font(Font::system(10)),
     {23, 10},
     {{0, 0, 23, 10}, {0, 0, 9, 10}, {13, 0, 10, 10}}},
    // Empty views are skipped, with no spacing for them.
    {"empty child takes no spacing",
     HStack({.spacing = 10}, {Rectangle().frame(10, 10), EmptyView(), Rectangle().frame(10, 10)}),
     {30, 10},
     {{0, 0, 30, 10}, {0, 0, 10, 10}, {20, 0, 10, 10}}},
    // Groups lend their views to the stack.
    {"group flattens into the stack",
     VStack({.spacing = 2}, {T("a"), Group({T("b"), T("c")})}),
     {5, 34},
     {{0, 0, 5, 34}, {0, 0, 5, 10}, {0, 12, 5, 10}, {0, 24, 5, 10}}},
    // An environment modifier or a reader sets values and lays nothing out:
    // the group's views still take the stack's spacing of 2, not a nested
    // stack's default 8.
    {"group under a modifier flattens into the stack",
     VStack({.spacing = 2}, {T("a"), Group({T("b"), T("c")}).foreground_style(Color::secondary())}),
     {5, 34},
     {{0, 0, 5, 34}, {0, 0, 5, 10}, {0, 12, 5, 10}, {0, 24, 5, 10}}},
    {"group from a reader flattens into the stack",
     VStack({.spacing = 2}, {T("a"), EnvironmentReader([](const Environment&) {
                                 return Group({T("b"), T("c")});
                             })}),
     {5, 34},
     {{0, 0, 5, 34}, {0, 0, 5, 10}, {0, 12, 5, 10}, {0, 24, 5, 10}}},
    // VStack 30×24 padded by 6 to 42×36, centred in 200×200 at (79, 82).
    {"padding around a leading VStack",
     VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, {T("ab"), T("abcdef")}).padding(6),
     {200, 200},
     {{79, 82, 42, 36}, {85, 88, 10, 10}, {85, 102, 30, 10}}},
    {"trailing VStack",
     VStack({.alignment = HorizontalAlignment::trailing, .spacing = 0}, {T("ab"), T("abcdef")}),
     {30, 20},
     {{0, 0, 30, 20}, {20, 0, 10, 10}, {0, 10, 30, 10}}},
    {"per-edge and negative padding",
     T("ab").padding({.top = -5, .leading = 3, .bottom = 0, .trailing = 1}),
     {14, 5},
     {{0, 0, 14, 5}, {3, -5, 10, 10}}},
    {"infinite max width, leading",
     T("ab").frame({.max_width = infinity, .alignment = Alignment::leading}),
     {100, 40},
     {{0, 15, 100, 10}, {0, 15, 10, 10}}},
    {"infinite max width, trailing",
     T("ab").frame({.max_width = infinity, .alignment = Alignment::trailing}),
     {100, 40},
     {{0, 15, 100, 10}, {90, 15, 10, 10}}},
    // max(50, min(10, 100)) = 50, text centred in it.
    {"min width grows a small child",
     T("ab").frame({.min_width = 50}),
     {100, 40},
     {{25, 15, 50, 10}, {45, 15, 10, 10}}},
    // min(30, max(10, 100)) = 30.
    {"finite max width takes the offer up to the max",
     T("ab").frame({.max_width = 30}),
     {100, 40},
     {{35, 15, 30, 10}, {45, 15, 10, 10}}},
    {"fixed frame centres a greedy shape at its size",
     Circle().frame(14, 14),
     {100, 40},
     {{43, 13, 14, 14}, {43, 13, 14, 14}}},
    // Wrapped at 20: "abcd", "efgh", "ij".
    {"text wraps in a narrow frame",
     T("abcdefghij").frame({.width = 20}),
     {100, 100},
     {{40, 35, 20, 30}, {40, 35, 20, 30}}},
    // fixedSize: the ideal 50×10, overflowing the 20-wide frame on both sides.
    {"fixedSize keeps the ideal size",
     T("abcdefghij").fixed_size().frame({.width = 20}),
     {100, 100},
     {{40, 45, 20, 10}, {25, 45, 50, 10}}},
    {"fixedSize on one axis",
     T("abcdefghij").fixed_size(true, false).frame({.width = 20, .height = 20}),
     {20, 20},
     {{0, 0, 20, 20}, {-15, 5, 50, 10}}},
    // Offset moves the drawing, not the layout.
    {"offset", Rectangle().frame(10, 10).offset(5, -3), {10, 10}, {{0, 0, 10, 10}, {5, -3, 10, 10}}},
    // The reader takes 200×100 and puts its content at the top leading corner.
    {"geometry reader",
     GeometryReader([](const GeometryProxy& p) { return Rectangle().frame(p.size.width / 2, 10); }),
     {200, 100},
     {{0, 0, 200, 100}, {0, 0, 100, 10}}},
    // A divider spans the VStack's offered width, 1 high.
    {"divider in a VStack",
     VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {T("abcd"), Divider()}),
     {200, 11},
     {{0, 0, 200, 11}, {0, 0, 20, 10}, {0, 10, 200, 1}}},
    {"spacer min length in an ideal-size VStack",
     VStack({.spacing = 0}, {T("a"), Spacer(20)}).fixed_size(),
     {5, 30},
     {{0, 0, 5, 30}, {0, 0, 5, 10}, {2.5, 10, 0, 20}}},
    // Background and overlay take the main view's size.
    {"background and overlay layers",
     T("abcd").background(Color::black()).overlay(Circle().frame(4, 4), Alignment::top_trailing),
     {20, 10},
     {{0, 0, 20, 10}, {0, 0, 20, 10}, {0, 0, 20, 10}, {16, 0, 4, 4}}},
    // A ring (a circle) under its count, beside a larger text, on the last
    // baseline: only the count carries the ZStack's baseline (8 + 8 = 16,
    // as the big text's), so the ring hangs below it instead of standing on
    // it with its bottom edge.
    {"zstack of a circle and a text on a last-baseline row",
     HStack({.alignment = VerticalAlignment::last_text_baseline, .spacing = 0},
            {T("ab", 20), ZStack({Circle(), T("c")}).frame(26, 26)}),
     {46, 26},
     {{0, 0, 46, 26}, {0, 0, 20, 20}, {20, 0, 26, 26}, {30.5, 8, 5, 10}}},
    // Without a text inside, the ZStack's bottom edge is its baseline.
    {"zstack of shapes only on a last-baseline row",
     HStack({.alignment = VerticalAlignment::last_text_baseline, .spacing = 0},
            {T("ab", 20), ZStack({Circle()}).frame(10, 10)}),
     {30, 20},
     {{0, 0, 30, 20}, {0, 0, 20, 20}, {20, 6, 10, 10}}},
    {"zstack aligns its layers",
     ZStack(Alignment::bottom_leading, {Rectangle().frame(30, 20), T("a")}),
     {30, 20},
     {{0, 0, 30, 20}, {0, 0, 30, 20}, {0, 10, 5, 10}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameTable, ::testing::ValuesIn(kFrameCases));

TEST(Layout, BaselineAlignmentOfTwoFontSizes) {
    // Baselines 8 and 16: above 16, below max(2, 4) = 4.
    const LayoutResult first = lay(
        HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 0}, {T("a", 10), T("b", 20)}),
        {15, 20});
    EXPECT_EQ(first.root.children[0].frame, (Rect{0, 0, 15, 20}));
    EXPECT_EQ(text_node(first.root, "a").frame, (Rect{0, 8, 5, 10}));
    EXPECT_EQ(text_node(first.root, "b").frame, (Rect{5, 0, 10, 20}));

    // A two-line VStack (first baseline 8, last 18) beside a size-20 text
    // (baseline 16).
    auto pair = [](VerticalAlignment a) {
        return HStack({.alignment = a, .spacing = 0}, {VStack({.spacing = 0}, {T("a"), T("b")}), T("c", 20)});
    };
    const LayoutResult last = lay(pair(VerticalAlignment::last_text_baseline), {15, 22});
    EXPECT_EQ(last.root.children[0].frame, (Rect{0, 0, 15, 22}));
    EXPECT_EQ(text_node(last.root, "a").frame.y, 0);
    EXPECT_EQ(text_node(last.root, "c").frame.y, 2);

    const LayoutResult by_first = lay(pair(VerticalAlignment::first_text_baseline), {15, 28});
    EXPECT_EQ(by_first.root.children[0].frame.height, 28);
    EXPECT_EQ(text_node(by_first.root, "a").frame.y, 8);
    EXPECT_EQ(text_node(by_first.root, "c").frame.y, 0);
}

TEST(Layout, SymbolSitsOnTheBaselineOfItsFont) {
    // A symbol at size 10 is 9 wide (aspect 1), one line high, baseline 8.
    const LayoutResult r = lay(HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 0},
                                      {Image("xmark").font(Font::system(10)), T("b", 20)}),
                               {19, 20});
    const LayoutNode* image = r.root.find("Image", "name", "xmark");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->frame, (Rect{0, 8, 9, 10}));
}

struct TextCase {
    const char* name;
    View view;
    double width;
    double expected_width;
    bool truncated;
    double scale;  // 1: not shrunk
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTable, TruncatesAfterShrinking) {
    const TextCase& c = GetParam();
    const LayoutResult r = lay(c.view.frame({.width = c.width}), {c.width, 10});
    const LayoutNode& t = text_node(r.root, "abcdefghij");
    EXPECT_NEAR(t.frame.width, c.expected_width, 0.05) << c.name;
    EXPECT_EQ(t.attribute("truncated") == "true", c.truncated) << c.name;
    const std::string scale = t.attribute("scale");
    EXPECT_NEAR(scale.empty() ? 1.0 : std::stod(scale), c.scale, 0.011) << c.name;
}

const TextCase kTextCases[] = {
    // 6 characters fit in 30: five and the ellipsis.
    {"one line, cut", T("abcdefghij").line_limit(1), 30, 30, true, 1},
    // 10 characters at 5s fit in 30 for s <= 0.6.
    {"shrinks before cutting", T("abcdefghij").line_limit(1).minimum_scale_factor(0.5), 30, 30, false, 0.6},
    // At 0.7 a character is 3.5: 8 fit, 7 and the ellipsis = 28.
    {"shrinks to the factor, then cuts", T("abcdefghij").line_limit(1).minimum_scale_factor(0.7), 30, 28,
     true, 0.7},
    {"factor inherited from a stack", VStack({T("abcdefghij").line_limit(1)}).minimum_scale_factor(0.5), 30,
     30, false, 0.6},
    {"fits as it is", T("abcdefghij").line_limit(1).minimum_scale_factor(0.5), 50, 50, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextTable, ::testing::ValuesIn(kTextCases));

TEST(Layout, LineLimitsCutWrappedText) {
    // "aa bb cc dd" at width 25 (5 characters): "aa bb", "cc dd".
    const View text = T("aa bb cc dd");
    struct Case {
        std::optional<int> limit;
        double height;
        bool truncated;
    } cases[] = {{std::nullopt, 20, false}, {1, 10, true}, {2, 20, false}, {3, 20, false}};
    for (const Case& c : cases) {
        const LayoutResult r = lay(text.line_limit(c.limit).frame({.width = 25}), {25, 100});
        const LayoutNode& t = text_node(r.root, "aa bb cc dd");
        EXPECT_EQ(t.frame.height, c.height) << c.limit.value_or(0);
        EXPECT_EQ(t.attribute("truncated") == "true", c.truncated) << c.limit.value_or(0);
    }
    // A height for one line cuts an unlimited text too.
    const LayoutResult r = lay(text.frame({.width = 25, .height = 12}), {25, 12});
    EXPECT_EQ(text_node(r.root, "aa bb cc dd").attribute("truncated"), "true");
    // A height of more lines than an int counts cuts nothing.
    const LayoutResult tall = lay(text.frame({.width = 25, .height = 1e11}), {25, 1e11});
    EXPECT_EQ(text_node(tall.root, "aa bb cc dd").frame.height, 20);
    EXPECT_EQ(text_node(tall.root, "aa bb cc dd").attribute("truncated"), "");
}

TEST(Layout, NearestEnvironmentSettingWins) {
    const LayoutResult r = lay(
        VStack({Text("badge").font(Font::system(9.5, FontWeight::bold, FontDesign::rounded)), Text("body")})
            .font(Font::system(12, FontWeight::semibold))
            .foreground_style(Color::secondary()),
        {200, 100});
    EXPECT_EQ(text_node(r.root, "badge").attribute("font"), "system 9.5 bold rounded");
    EXPECT_EQ(text_node(r.root, "body").attribute("font"), "system 12 semibold");
    EXPECT_EQ(text_node(r.root, "body").attribute("color"), "#00000080");

    // Weight and digits modify every font inside, also one set nearer, as a
    // text's own .font(f).bold() chain needs; a nearer weight wins.
    const LayoutResult w = lay(
        VStack({Text("near").font(Font::caption()), Text("far"), Text("chain").font(Font::caption2()).bold(),
                Text("nearer").font_weight(FontWeight::medium)})
            .font_weight(FontWeight::heavy)
            .monospaced_digit(),
        {200, 100});
    EXPECT_EQ(text_node(w.root, "far").attribute("font"), "system 13 heavy tnum");
    EXPECT_EQ(text_node(w.root, "near").attribute("font"), "system 10 heavy tnum");
    EXPECT_EQ(text_node(w.root, "chain").attribute("font"), "system 10 bold tnum");
    EXPECT_EQ(text_node(w.root, "nearer").attribute("font"), "system 13 medium tnum");
}

TEST(Layout, TextStylesFollowTheTableAndTheDynamicTypeCap) {
    Environment big;
    big.dynamic_type_size = DynamicTypeSize::xxx_large;
    FixedAdvanceMeasurer m;
    const View v = VStack({Text("style").font(Font::caption2()), Text("fixed").font(Font::system(10))})
                       .dynamic_type_size_cap(DynamicTypeSize::x_large);
    const LayoutResult r = layout(v, {200, 100}, big, m);
    EXPECT_EQ(text_node(r.root, "style").attribute("font"), "system 11.2 regular");
    EXPECT_EQ(text_node(r.root, "fixed").attribute("font"), "system 10 regular");
    EXPECT_EQ(text_style_size(TextStyle::headline), 13);
    EXPECT_EQ(Font::headline().font_weight(), FontWeight::bold);
}

TEST(Layout, ColoursAdaptToTheScheme) {
    EXPECT_EQ(to_hex(Color::primary().resolve(ColorScheme::light)), "#000000d9");
    EXPECT_EQ(to_hex(Color::primary().resolve(ColorScheme::dark)), "#ffffffd9");
    EXPECT_EQ(to_hex(Color::white().opacity(0.28).resolve(ColorScheme::dark)), "#ffffff47");
    EXPECT_NE(Color::window_background().resolve(ColorScheme::light),
              Color::window_background().resolve(ColorScheme::dark));
    FixedAdvanceMeasurer m;
    Environment dark;
    dark.color_scheme = ColorScheme::dark;
    const LayoutResult r = layout(Text("x"), {10, 10}, dark, m);
    EXPECT_EQ(text_node(r.root, "x").attribute("color"), "#ffffffd9");
}

TEST(Layout, RedactionDrawsBars) {
    const View v = VStack({Text("secret").privacy_sensitive(), Text("plain"), Image("xmark"),
                           Rectangle().fill(Color::black()).frame(5, 5)});
    auto kinds = [](const LayoutResult& r) {
        std::string out;
        for (const auto& c : r.draws)
            out += std::holds_alternative<TextCommand>(c)     ? "T"
                   : std::holds_alternative<SymbolCommand>(c) ? "S"
                   : std::holds_alternative<FillCommand>(c)   ? "F"
                                                              : "?";
        return out;
    };
    EXPECT_EQ(kinds(lay(v, {100, 100})), "TTSF");
    EXPECT_EQ(kinds(lay(v.redacted(RedactionReason::privacy), {100, 100})), "FTSF");
    const LayoutResult placeholder = lay(v.redacted(RedactionReason::placeholder), {100, 100});
    EXPECT_EQ(kinds(placeholder), "FFFF");
    EXPECT_EQ(text_node(placeholder.root, "plain").attribute("redacted"), "true");
}

TEST(Layout, CustomEnvironmentValuesReachReaders) {
    auto reader = EnvironmentReader(
        [](const Environment& e) { return Text(e.flag("linksEnabled", true) ? "on" : "off"); });
    EXPECT_NE(lay(reader, {50, 20}).root.find("Text", "text", "on"), nullptr);
    EXPECT_NE(lay(reader.environment("linksEnabled", false), {50, 20}).root.find("Text", "text", "off"),
              nullptr);
}

TEST(Layout, LengthsFromBadNumbersAreMadeSafe) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        View view;
        Size expected;
    } cases[] = {
        {"negative fixed width", Rectangle().frame({.width = -5, .height = 10}), {0, 10}},
        {"NaN width takes the child's", T("ab").frame({.width = nan}), {10, 10}},
        {"infinite fixed width ignored", T("ab").frame({.width = infinity}), {10, 10}},
        {"min above max", Rectangle().frame({.min_width = 80, .max_width = 30, .max_height = 10}), {30, 10}},
        {"NaN padding", T("ab").padding(nan), {10, 10}},
        {"NaN offset", T("ab").offset(nan, infinity), {10, 10}},
    };
    for (const Case& c : cases) {
        FixedAdvanceMeasurer m;
        EXPECT_EQ(measure(c.view, {100, 100}, Environment{}, m), c.expected) << c.name;
    }
}

TEST(Layout, DrawingFromBadNumbersStaysFinite) {
    const double nan = std::nan("");
    FixedAdvanceMeasurer m;
    const View v = ZStack({Circle().trim(nan, 0.5).stroke(Color::black(), {.line_width = nan}),
                           RoundedRectangle(nan).fill(Color::black()).opacity(nan),
                           Rectangle().rotation_effect(Angle{nan}).shadow(Color::black(), nan, nan, infinity),
                           ScrollView(Rectangle().fill(Color::black()).frame({.height = 40}), true, nan)})
                       .frame(20, 20);
    const LayoutResult r = layout(v, {20, 20}, Environment{}, m);
    auto finite = [](const Path& p) {
        for (const auto& e : p.elements())
            for (const auto& pt : e.p)
                if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return false;
        return true;
    };
    for (const auto& cmd : r.draws) {
        if (const auto* f = std::get_if<FillCommand>(&cmd)) {
            EXPECT_TRUE(finite(f->path));
        }
        if (const auto* s = std::get_if<StrokeCommand>(&cmd)) {
            EXPECT_TRUE(finite(s->path));
            EXPECT_TRUE(std::isfinite(s->style.line_width));
        }
        if (const auto* g = std::get_if<BeginGroupCommand>(&cmd)) {
            EXPECT_TRUE(std::isfinite(g->opacity));
            if (g->rotation) {
                EXPECT_TRUE(std::isfinite(g->rotation->radians));
            }
            if (g->shadow) {
                EXPECT_TRUE(std::isfinite(g->shadow->radius) && std::isfinite(g->shadow->y));
            }
        }
    }
}

TEST(Layout, IllFormedTextIsShownWithReplacementCharacters) {
    const LayoutResult r = lay(Text(std::string("a\xff\0b", 4)).font(Font::system(10)), {100, 20});
    EXPECT_NE(r.root.find("Text", "text", "a\uFFFD\uFFFDb"), nullptr);
}

TEST(Layout, ScrollViewGivesItsContentUnlimitedHeight) {
    std::vector<View> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(T("row").frame({.height = 20}));
    const LayoutResult r = lay(ScrollView(VStack({.spacing = 0}, rows)).frame({.height = 50}), {100, 50});
    const LayoutNode* scroll = r.root.find_all("ScrollView").front();
    EXPECT_EQ(scroll->frame, (Rect{0, 0, 100, 50}));
    EXPECT_EQ(scroll->attribute("contentHeight"), "200");
    ASSERT_TRUE(std::holds_alternative<BeginGroupCommand>(r.draws.front()));
    EXPECT_TRUE(std::get<BeginGroupCommand>(r.draws.front()).clip.has_value());
}

}  // namespace
}  // namespace pb::ui
