/*
 * Tests three value types that travel as JSON: the appearance of the overlay blob, the attention
 * count with its newest item, and the drop that reports a new anchor. An appearance is normalised
 * on construction and decoded leniently, field by field, while attention is decoded strictly and
 * fails as a whole. A drop is applied to an appearance, which gives a changed copy, or is made
 * from one by a factory and then encoded. Encoded text is compared exactly, so key order and
 * number format are part of what is checked.
 */
#include "macnative/overlay/appearance_model.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace pb::macnative {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Asks for the right edge and for follow on purpose: the appearance must turn these into left and
// false, and the tests built on this helper can see that neither survives.
PBBlobAppearance make(double opacity, PBBlobAnchorChoice anchor, double anchorY,
                      std::optional<std::string> anchorScreen,
                      PBBlobScreenChoice screen = PBBlobScreenChoice::any) {
    return PBBlobAppearance(PBBlobEdgeChoice::right, screen, opacity, anchor, PBBlobEdge::right, anchorY,
                            std::move(anchorScreen), true);
}

// Appends whole strings, so a letter with a combining mark stays together in every copy; with n of
// zero or less the result is empty.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(AppearanceModelTest, DefaultAppearance) {
    const auto& d = PBBlobAppearance::defaultAppearance();
    EXPECT_EQ(d.edge(), PBBlobEdgeChoice::left);
    EXPECT_EQ(d.screen(), PBBlobScreenChoice::any);
    EXPECT_EQ(d.opacity(), 1);
    EXPECT_EQ(d.anchor(), PBBlobAnchorChoice::leftMiddle);
    EXPECT_EQ(d.anchorEdge(), PBBlobEdge::left);
    EXPECT_EQ(d.anchorY(), 0.5);
    EXPECT_EQ(d.anchorScreen(), std::nullopt);
    EXPECT_FALSE(d.follow());
    // An empty object gives the full default, so no field is required when decoding.
    EXPECT_EQ(PBBlobAppearance::decode("{}"), d);
}

// Each field falls back on its own, so one bad value does not spoil the others. Numbers out of
// range are clamped (opacity 0.1 becomes 0.4, anchorY 1.5 becomes 1), while values of a wrong type
// give the default: anchorY true is 0.5, not 1. Names are matched with case, so "Builtin" is
// unknown and yields any.
TEST(AppearanceModelTest, TolerantDecoding) {
    struct Case {
        const char* json;
        PBBlobScreenChoice screen;
        double opacity;
        PBBlobAnchorChoice anchor;
        double anchorY;
        std::optional<std::string> anchorScreen;
    };
    using S = PBBlobScreenChoice;
    using A = PBBlobAnchorChoice;
    const Case cases[] = {
        {R"({"edge":"right","anchor":"top-right","anchorEdge":"right","follow":true})", S::any, 1,
         A::leftMiddle, 0.5, std::nullopt},
        {R"({"anchor":"custom","anchorEdge":"right","anchorY":0.25})", S::any, 1, A::custom, 0.25,
         std::nullopt},
        {R"({"anchor":"diagonal"})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"anchor":"edge"})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"anchor":7})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"screen":"external"})", S::external, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"screen":"builtin","opacity":0.7})", S::builtin, 0.7, A::leftMiddle, 0.5, std::nullopt},
        {R"({"screen":"Builtin"})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"screen":null,"opacity":null,"anchor":null,"anchorY":null,"anchorScreen":null})", S::any, 1,
         A::leftMiddle, 0.5, std::nullopt},
        {R"({"opacity":"0.7"})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"opacity":0.1})", S::any, 0.4, A::leftMiddle, 0.5, std::nullopt},
        {R"({"opacity":5})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"anchor":"custom","anchorY":-2})", S::any, 1, A::custom, 0, std::nullopt},
        {R"({"anchor":"custom","anchorY":1.5})", S::any, 1, A::custom, 1, std::nullopt},
        {R"({"anchor":"custom","anchorY":true})", S::any, 1, A::custom, 0.5, std::nullopt},
        {R"({"anchorScreen":"   "})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"anchorScreen":"  Office Monitor 27 \n"})", S::any, 1, A::leftMiddle, 0.5, "Office Monitor 27"},
        {R"({"anchorScreen":42})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
        {R"({"unknown":{"deep":[1,2]},"screen":"any"})", S::any, 1, A::leftMiddle, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto a = PBBlobAppearance::decode(c.json);
        ASSERT_TRUE(a.has_value()) << c.json;
        // These three are the same for every row, including the first, which asks for right, right
        // and true.
        EXPECT_EQ(a->edge(), PBBlobEdgeChoice::left) << c.json;
        EXPECT_EQ(a->anchorEdge(), PBBlobEdge::left) << c.json;
        EXPECT_FALSE(a->follow()) << c.json;
        EXPECT_EQ(a->screen(), c.screen) << c.json;
        EXPECT_EQ(a->opacity(), c.opacity) << c.json;
        EXPECT_EQ(a->anchor(), c.anchor) << c.json;
        EXPECT_EQ(a->anchorY(), c.anchorY) << c.json;
        EXPECT_EQ(a->anchorScreen(), c.anchorScreen) << c.json;
    }
}

// Leniency ends at the outermost level: anything but one object gives no appearance, and text
// after a complete object, as in the last case, is refused too.
TEST(AppearanceModelTest, DecodingFailsOnlyWithoutAnObject) {
    for (const char* json : {"[]", R"(["left","any",1])", R"("left")", "1", "null", "", "{", "{\"a\":1}x"})
        EXPECT_EQ(PBBlobAppearance::decode(json), std::nullopt) << json;
}

// NaN has no place in a range and takes the default, 1 for opacity and 0.5 for anchorY. Infinities
// are clamped to the nearer end, so minus infinity gives an opacity of 0.4 and an anchorY of 0.
TEST(AppearanceModelTest, InitialiserNormalises) {
    struct Case {
        const char* name;
        double opacity;
        PBBlobAnchorChoice anchor;
        double anchorY;
        double expectedOpacity;
        PBBlobAnchorChoice expectedAnchor;
        double expectedAnchorY;
    };
    using A = PBBlobAnchorChoice;
    // Every anchor here other than custom becomes left-middle, yet its anchorY of 0.3 is kept, so
    // the height is not lost with the anchor.
    const Case cases[] = {
        {"NaN opacity and anchorY", kNaN, A::custom, kNaN, 1, A::custom, 0.5},
        {"infinities", kInf, A::custom, -kInf, 1, A::custom, 0},
        {"negative infinity opacity", -kInf, A::custom, kInf, 0.4, A::custom, 1},
        {"in range", 0.55, A::custom, 0.3, 0.55, A::custom, 0.3},
        {"corner anchor", 1, A::bottomRight, 0.3, 1, A::leftMiddle, 0.3},
        {"right-middle", 1, A::rightMiddle, 0.3, 1, A::leftMiddle, 0.3},
        {"edge", 1, A::edge, 0.3, 1, A::leftMiddle, 0.3},
    };
    for (const auto& c : cases) {
        const auto a = make(c.opacity, c.anchor, c.anchorY, std::nullopt);
        EXPECT_EQ(a.edge(), PBBlobEdgeChoice::left) << c.name;
        EXPECT_EQ(a.anchorEdge(), PBBlobEdge::left) << c.name;
        EXPECT_FALSE(a.follow()) << c.name;
        EXPECT_EQ(a.opacity(), c.expectedOpacity) << c.name;
        EXPECT_EQ(a.anchor(), c.expectedAnchor) << c.name;
        EXPECT_EQ(a.anchorY(), c.expectedAnchorY) << c.name;
    }
}

// The order matters: white space goes first, then the rest is cut to 64 characters as a reader
// sees them. A name with nothing left after trimming counts as absent. An "e" with a combining
// accent is three bytes in UTF-8 but one cluster, so 64 of them, 192 bytes, still fit.
TEST(AppearanceModelTest, AnchorScreenIsTrimmedThenCut) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> stored;
    };
    const std::string seventy = repeat("a", 70);
    // 63 letters, a space, then more: the cut keeps the space at the end.
    const std::string spaceAt64 = repeat("b", 63) + " tail";
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"white space and line breaks only", " \t\n\u3000", std::nullopt},
        {"70 characters", seventy, repeat("a", 64)},
        {"trimmed both ends", "  Office Monitor \n", "Office Monitor"},
        {"no second trim", spaceAt64, repeat("b", 63) + " "},
        {"counted in clusters, not bytes", repeat("e\u0301", 65), repeat("e\u0301", 64)},
        {"Korean", "  모니터  ", "모니터"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(1, PBBlobAnchorChoice::custom, 0.5, c.given).anchorScreen(), c.stored) << c.name;
}

TEST(AppearanceModelTest, AcceptingADropAndChoosingAnAnchor) {
    const auto base =
        make(0.6, PBBlobAnchorChoice::leftMiddle, 0.2, "Office Monitor", PBBlobScreenChoice::external);

    // The drop replaces anchor, height and screen name; the opacity and the choice of screen stay
    // as in the base. It names the right edge, but the result still holds left.
    const auto dragged = base.accepting(PBBlobAnchorDrop(PBBlobEdge::right, 0.9, "Side Monitor"));
    EXPECT_EQ(dragged.anchor(), PBBlobAnchorChoice::custom);
    EXPECT_EQ(dragged.anchorY(), 0.9);
    EXPECT_EQ(dragged.anchorScreen(), "Side Monitor");
    EXPECT_EQ(dragged.anchorEdge(), PBBlobEdge::left);
    EXPECT_EQ(dragged.screen(), PBBlobScreenChoice::external);
    EXPECT_EQ(dragged.opacity(), 0.6);

    // A drop without a screen name keeps the appearance's.
    const auto unnamed = base.accepting(PBBlobAnchorDrop(PBBlobEdge::left, 0.4, std::nullopt));
    EXPECT_EQ(unnamed.anchorScreen(), "Office Monitor");
    EXPECT_EQ(unnamed.anchorY(), 0.4);

    // Only the anchor changes here. Height and screen name are carried along, which is what lets
    // the step back below arrive at a value equal to the base.
    const auto custom = base.withAnchor(PBBlobAnchorChoice::custom);
    EXPECT_EQ(custom.anchor(), PBBlobAnchorChoice::custom);
    // A corner is turned into left-middle here just as in the constructor.
    const auto back = custom.withAnchor(PBBlobAnchorChoice::topLeft);
    EXPECT_EQ(back.anchor(), PBBlobAnchorChoice::leftMiddle);
    EXPECT_EQ(back.anchorY(), 0.2);
    EXPECT_EQ(back.anchorScreen(), "Office Monitor");
    EXPECT_EQ(back, base);
}

// An absent screen name leaves its key out instead of writing null, and a whole number keeps its
// decimal, as in 1.0.
TEST(AppearanceModelTest, Encoding) {
    EXPECT_EQ(PBBlobAppearance::defaultAppearance().encode(),
              R"({"edge":"left","screen":"any","opacity":1.0,"anchor":"left-middle","anchorEdge":"left",)"
              R"("anchorY":0.5,"follow":false})");
    EXPECT_EQ(
        make(0.4, PBBlobAnchorChoice::custom, 0.25, "Office Monitor", PBBlobScreenChoice::builtin).encode(),
        R"({"edge":"left","screen":"builtin","opacity":0.4,"anchor":"custom","anchorEdge":"left",)"
        R"("anchorY":0.25,"anchorScreen":"Office Monitor","follow":false})");
}

// Each name is checked in both directions, so a change made to only one of the two conversions is
// caught.
TEST(AppearanceModelTest, AnchorRawValues) {
    using A = PBBlobAnchorChoice;
    const std::pair<A, const char*> anchors[] = {
        {A::edge, "edge"},
        {A::topLeft, "top-left"},
        {A::topRight, "top-right"},
        {A::bottomLeft, "bottom-left"},
        {A::bottomRight, "bottom-right"},
        {A::leftMiddle, "left-middle"},
        {A::rightMiddle, "right-middle"},
        {A::custom, "custom"},
    };
    for (const auto& [anchor, raw] : anchors) {
        EXPECT_EQ(rawValue(anchor), raw);
        EXPECT_EQ(anchorChoiceFromRaw(raw), anchor);
    }
    // The enumerator's own spelling is not a raw value; only the hyphenated form is known.
    EXPECT_EQ(anchorChoiceFromRaw("leftMiddle"), std::nullopt);
    EXPECT_EQ(edgeChoiceFromRaw("both"), PBBlobEdgeChoice::both);
    EXPECT_EQ(screenChoiceFromRaw("builtin"), PBBlobScreenChoice::builtin);
    EXPECT_EQ(screenChoiceFromRaw("internal"), std::nullopt);
}

// ---- attention ----

TEST(HandoffAttentionTest, InitialiserClampsButDecoderKeepsTheCount) {
    EXPECT_EQ(PBHandoffAttention(-3, std::nullopt, std::nullopt, std::nullopt).count(), 0);
    EXPECT_EQ(PBHandoffAttention(5000, std::nullopt, std::nullopt, std::nullopt).count(), 999);
    EXPECT_EQ(PBHandoffAttention(42, std::nullopt, std::nullopt, std::nullopt).count(), 42);
    EXPECT_EQ(PBHandoffAttention::decode(R"({"count":5000})")->count(), 5000);
    EXPECT_EQ(PBHandoffAttention::none(), PBHandoffAttention(0, std::nullopt, std::nullopt, std::nullopt));
}

// Strict, unlike the appearance: a count that is missing, null, a string or a fraction fails the
// whole decoding, and so does an optional field of a wrong type. A null in an optional field only
// means absent, and unknown keys are skipped.
TEST(HandoffAttentionTest, Decoding) {
    const auto a = PBHandoffAttention::decode(
        R"({"count":2,"newestId":"h-9","newestTitle":"회의록","newestFrom":null,"extra":true})");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, PBHandoffAttention(2, "h-9", "회의록", std::nullopt));

    for (const char* json : {
             R"({})",
             R"({"count":null})",
             R"({"count":"2"})",
             R"({"count":1.5})",
             R"({"count":2,"newestId":7})",
             R"({"count":2,"newestTitle":false})",
             R"({"count":2,"newestFrom":["x"]})",
             R"([2])",
             "not json",
         })
        EXPECT_EQ(PBHandoffAttention::decode(json), std::nullopt) << json;
}

// Attention pins when the count is above zero and there is a newest id that differs from the
// acknowledged one. With five items and newest "h-1", acknowledging "h-0" still pins and
// acknowledging "h-1" does not. An empty id is an id like any other; only a missing one prevents
// pinning.
TEST(HandoffAttentionTest, PinsAndBadge) {
    struct Case {
        const char* name;
        std::int64_t count;
        std::optional<std::string> newestId;
        std::optional<std::string> acknowledged;
        bool pins;
    };
    const Case cases[] = {
        {"count 0 with an id", 0, "h-1", std::nullopt, false},
        {"acknowledged is the newest", 5, "h-1", "h-1", false},
        {"acknowledged another", 5, "h-1", "h-0", true},
        {"nothing acknowledged", 5, "h-1", std::nullopt, true},
        {"no newest id", 5, std::nullopt, std::nullopt, false},
        {"empty newest id counts as present", 1, "", std::nullopt, true},
        {"empty newest id acknowledged", 1, "", "", false},
    };
    for (const auto& c : cases) {
        const PBHandoffAttention a(c.count, c.newestId, std::nullopt, std::nullopt);
        EXPECT_EQ(a.pins(c.acknowledged), c.pins) << c.name;
    }

    // Zero and negative counts give no badge, and from 100 upwards the text stays at "99+".
    const std::pair<std::int64_t, std::optional<std::string>> badges[] = {
        {-4, std::nullopt}, {0, std::nullopt}, {1, "1"}, {99, "99"}, {100, "99+"}, {2000, "99+"},
    };
    for (const auto& [count, badge] : badges) {
        // The values go through the decoder because the constructor would turn -4 into 0 and 2000
        // into 999 before badge() saw them.
        const auto decoded = PBHandoffAttention::decode(R"({"count":)" + std::to_string(count) + "}");
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->badge(), badge) << count;
    }
}

// Missing fields are left out, so a count alone makes a complete text.
TEST(HandoffAttentionTest, Encoding) {
    EXPECT_EQ(PBHandoffAttention::none().encode(), R"({"count":0})");
    EXPECT_EQ(PBHandoffAttention(3, "h", std::nullopt, "민수").encode(),
              R"({"count":3,"newestId":"h","newestFrom":"민수"})");
}

// ---- anchor drops ----

TEST(AnchorDropTest, FactoriesAndEncoding) {
    const auto middle = PBBlobAppearance::defaultAppearance();
    const auto custom = make(1, PBBlobAnchorChoice::custom, 0.3, std::nullopt);
    const auto named = make(1, PBBlobAnchorChoice::custom, 0.25, "Office Monitor");
    struct Case {
        const char* name;
        PBBlobAnchorDrop drop;
        const char* json;
    };
    using A = PBBlobAnchorChoice;
    // A drag differs from an appearance in several ways: NaN becomes 0 rather than 0.5, the right
    // edge is kept, and a screen name such as " x " is not trimmed. The height is still clamped,
    // so -2 is sent as 0.0.
    const Case cases[] = {
        {"choosing left-middle", PBBlobAnchorDrop::choosing(A::leftMiddle, custom),
         R"({"anchor":"left-middle"})"},
        {"choosing custom", PBBlobAnchorDrop::choosing(A::custom, custom),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.3})"},
        {"choosing custom from a middle appearance", PBBlobAnchorDrop::choosing(A::custom, middle),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.5})"},
        {"choosing a corner", PBBlobAnchorDrop::choosing(A::topRight, named), R"({"anchor":"top-right"})"},
        {"disabling left-middle", PBBlobAnchorDrop::disabling(middle),
         R"({"anchor":"left-middle","enabled":false})"},
        {"disabling custom", PBBlobAnchorDrop::disabling(named),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.25,"anchorScreen":"Office Monitor","enabled":false})"},
        {"opening settings", PBBlobAnchorDrop::openingSettings(middle),
         R"({"anchor":"left-middle","openSettings":true})"},
        {"opening settings, custom", PBBlobAnchorDrop::openingSettings(named),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.25,"anchorScreen":"Office Monitor","openSettings":true})"},
        {"drag", PBBlobAnchorDrop(PBBlobEdge::left, 0.75, "Side Monitor"),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.75,"anchorScreen":"Side Monitor"})"},
        {"drag at the top", PBBlobAnchorDrop(PBBlobEdge::left, 1, std::nullopt),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":1.0})"},
        {"drag NaN", PBBlobAnchorDrop(PBBlobEdge::left, kNaN, std::nullopt),
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.0})"},
        {"drag clamped", PBBlobAnchorDrop(PBBlobEdge::right, -2, " x "),
         R"({"anchor":"custom","anchorEdge":"right","anchorY":0.0,"anchorScreen":" x "})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.drop.encode(), c.json) << c.name;
        // None of these ways of making a drop sets follow, and none of the expected texts has a
        // key for it.
        EXPECT_EQ(c.drop.follow(), std::nullopt) << c.name;
    }
}

}  // namespace
}  // namespace pb::macnative
