// The accessibility tree built from laid-out views: one small view tree per
// rule, and the points where an element's action is done by a click.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/accessibility_tree.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {
namespace {

// A text in a size 10 font. With the fixed-advance measurer each character comes out 5 wide and 10
// high, so "title" measures 25x10, which the exact frames further down rely on.
View T(std::string s) {
    return Text(std::move(s)).font(Font::system(10));
}

// Lays a view out in the given size with a measurer of fixed advances, so the results do not
// depend on the fonts installed.
LayoutResult lay(const View& v, Size size) {
    FixedAdvanceMeasurer m;
    return layout(v, size, Environment{}, m);
}

// Roles, names, values and whether an action is reachable; no frames.
void outline(const AccessibilityElement& e, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::string(to_string(e.role)) + " " + e.name;
    if (e.value) out += " =" + *e.value;
    if (e.activation) out += " *";
    if (!e.url.empty()) out += " ->" + e.url;
    out += "\n";
    for (const auto& c : e.children) outline(c, depth + 1, out);
}

// Starts each top-level element at depth 0. An empty tree gives an empty string, which is what the
// case of bare shapes and symbols expects.
std::string outline(const AccessibilityTree& tree) {
    std::string out;
    for (const auto& e : tree) outline(e, 0, out);
    return out;
}

// An action that does nothing, for cases where it matters only that a view has one.
void nothing() {}

TEST(AccessibilityTree, RulesByViewTree) {
    // A button with no text inside, named by its label alone. It serves as the inner button in the
    // case of a button inside a button.
    const View mark = Button(nothing, Circle().fill(Color::black()).frame(10, 10).content_shape(Rectangle()))
                          .accessibility_label("mark");
    // One rule per row: the view to lay out and the outline expected from it. The rule text is
    // printed when a row fails, and as the check does not stop the test, the remaining rows still
    // run.
    struct Case {
        const char* rule;
        View view;
        const char* expected;
    } cases[] = {
        {"texts in declared order", VStack({T("a"), HStack({T("b"), T("c")}), T("d")}),
         "text a\ntext b\ntext c\ntext d\n"},
        {"a button is named by its texts", Button(nothing, HStack({Image("xmark"), T("Open"), T("today")})),
         "button Open, today *\n"},
        {"a button's label wins over its texts", Button(nothing, T("x")).accessibility_label("Close"),
         "button Close *\n"},
        {"a tap gesture is a button", T("tab").padding().on_tap_gesture(nothing), "button tab *\n"},
        {"a double tap is no button", T("tab").on_tap_gesture(nothing, 2), "text tab\n"},
        {"a link", Link("plumeboard://a", T("note")), "link note * ->plumeboard://a\n"},
        {"combine joins the names inside",
         HStack({T("09:00"), T("Math"), Image("star").accessibility_label("starred")})
             .accessibility_element(AccessibilityChildBehavior::combine),
         "text 09:00, Math, starred\n"},
        {"combine takes the action inside",
         Link("plumeboard://a", HStack({T("a"), T("b")}))
             .accessibility_element(AccessibilityChildBehavior::combine),
         "link a, b * ->plumeboard://a\n"},
        {"ignore keeps its own label only",
         HStack({T("3"), T("stale")})
             .accessibility_element(AccessibilityChildBehavior::ignore)
             .accessibility_label("Updated 3 days ago"),
         "text Updated 3 days ago\n"},
        {"ignore with a value",
         Circle()
             .fill(Color::black())
             .frame(10, 10)
             .accessibility_element(AccessibilityChildBehavior::ignore)
             .accessibility_label("History")
             .accessibility_value("1, 2, 3"),
         "text History =1, 2, 3\n"},
        {"contain keeps the children in a named container",
         VStack({T("a"), T("b")})
             .accessibility_element(AccessibilityChildBehavior::contain)
             .accessibility_label("Month"),
         "container Month\n  text a\n  text b\n"},
        {"a hidden view and all under it are left out",
         VStack({T("a"), VStack({T("b"), Button(nothing, T("c"))}).accessibility_hidden(), T("d")}),
         "text a\ntext d\n"},
        {"hidden false keeps the view", T("a").accessibility_hidden(false), "text a\n"},
        {"a label on a text renames it", T("99+").padding(4).accessibility_label("150 items"),
         "text 150 items\n"},
        {"a label on a shape makes a text element", Circle().fill(Color::black()).accessibility_label("ring"),
         "text ring\n"},
        {"a label on a stack of several is a container", VStack({T("a"), T("b")}).accessibility_label("pair"),
         "container pair\n  text a\n  text b\n"},
        {"the outer of two labels wins", T("a").accessibility_label("inner").accessibility_label("outer"),
         "text outer\n"},
        {"a link named by a combined row says it once",
         Link("plumeboard://a",
              HStack({T("9:00"), T("Math")}).accessibility_element(AccessibilityChildBehavior::combine)),
         "link 9:00, Math * ->plumeboard://a\n"},
        {"a labelled view inside a labelled button stays its child",
         HStack({T("99+").accessibility_label("150 items"), T("3 of 5")})
             .on_tap_gesture(nothing)
             .accessibility_label("Today 3 of 5"),
         "button Today 3 of 5 *\n  text 150 items\n"},
        {"a button inside a button keeps every element inside and is named by the rest",
         Button(nothing, HStack({mark, VStack({T("title"), T("meta")})}).content_shape(Rectangle())),
         "button title, meta *\n  button mark *\n  text title\n  text meta\n"},
        {"a widget URL is one link holding the widget",
         VStack({T("a"), Link("plumeboard://b", T("b"))}).widget_url("plumeboard://w"),
         "link  * ->plumeboard://w\n  text a\n  link b * ->plumeboard://b\n"},
        {"shapes, spacers and symbols alone say nothing",
         HStack({Image("star"), Spacer(), Divider(), Rectangle().fill(Color::black())}), ""},
    };
    for (const Case& c : cases) {
        const LayoutResult r = lay(c.view, {200, 100});
        EXPECT_EQ(outline(accessibility_tree(r)), c.expected) << c.rule;
    }
}

TEST(AccessibilityTree, FramesAndActionPointsFollowTheLayout) {
    // A 100x20 row: an open button of the whole row with a 10x10 mark at its
    // leading edge; the row's centre lies on its content shape, the mark's on the mark.
    std::vector<std::string> calls;
    const View mark = Button([&] { calls.push_back("toggle"); },
                             Circle().fill(Color::black()).frame(10, 10).content_shape(Rectangle()))
                          .accessibility_label("mark");
    // Without spacing the title starts at x=10, right where the mark ends. Both are centred in the
    // height of 20, so their 10-high frames start at y=5, and the spacer takes up the rest of the
    // width.
    const View row = Button(
        [&] { calls.push_back("open"); },
        HStack({.spacing = 0}, {mark, T("title"), Spacer(0)}).frame(100, 20).content_shape(Rectangle()));
    const LayoutResult r = lay(row, {100, 20});
    const AccessibilityTree tree = accessibility_tree(r);
    EXPECT_EQ(dump(tree),
              "button \"title\" (0,0 100x20) action=(50,10)\n"
              "  button \"mark\" (0,5 10x10) action=(5,10)\n"
              "  text \"title\" (10,5 25x10)\n");
    // Each action point reaches exactly that element's action.
    for (const auto* e : {&tree[0], &tree[0].children[0]}) tap_target_at(r, *e->activation)->action();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "toggle"}));

    // A button whose centre lies under another button is done at a point of
    // its own.
    calls.clear();
    // The white button covers x from 40 to 60 over the full height, so the centre (50,10) would
    // reach "over". The action point of the lower button has to lie to the left or right of that
    // strip.
    const View covered =
        ZStack({Button([&] { calls.push_back("under"); }, View(Color::black()).frame(100, 20)),
                Button([&] { calls.push_back("over"); }, View(Color::white()).frame(20, 20))});
    const LayoutResult rc = lay(covered, {100, 20});
    const AccessibilityTree ct = accessibility_tree(rc);
    ASSERT_EQ(ct.size(), 2u);
    for (const auto& e : ct) {
        // An element may have no action point, so this has to hold before the point is
        // dereferenced below.
        ASSERT_TRUE(e.activation);
        tap_target_at(rc, *e.activation)->action();
    }
    // The elements come in the order they were declared, the covered button first, so the calls
    // follow the same order.
    EXPECT_EQ(calls, (std::vector<std::string>{"under", "over"}));

    // A widget URL's point lies where no link inside takes the click.
    const View widget =
        VStack({.spacing = 0}, {T("a").frame(100, 10), Link("plumeboard://b", T("b").frame(100, 10))})
            .frame(100, 20)
            .widget_url("plumeboard://w");
    // The text fills y from 0 to 10 and the link y from 10 to 20. The widget's own point therefore
    // has to fall on the text's half, since a point on the link would give the link's URL.
    const LayoutResult rw = lay(widget, {100, 20});
    const AccessibilityTree wt = accessibility_tree(rw);
    ASSERT_EQ(wt.size(), 1u);
    EXPECT_EQ(url_at(rw, *wt[0].activation), "plumeboard://w");
    // The widget's children are the text and then the link, so index 1 is the link, whose point
    // must give its own URL and not the widget's.
    EXPECT_EQ(url_at(rw, *wt[0].children[1].activation), "plumeboard://b");

    // Works on a copy, because translate changes the tree in place. The shift has to reach
    // children as well as roots, and action points as well as frames: the mark's origin goes from
    // (0,5) to (10,25) with its size unchanged, and its point from (5,10) to (15,30).
    AccessibilityTree moved = tree;
    translate(moved, 10, 20);
    EXPECT_EQ(moved[0].children[0].frame, (Rect{10, 25, 10, 10}));
    EXPECT_EQ(*moved[0].children[0].activation, (Point{15, 30}));
}

}  // namespace
}  // namespace pb::ui
