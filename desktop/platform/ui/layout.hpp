#pragma once
// Two-pass layout of a view tree: each parent proposes a size, the child
// answers with the size it takes, then the parent places it. The result is a
// laid-out tree (for dumps and tests), a flat draw list (for the painter) and
// the hit regions of buttons, gestures and links (for hit_test.hpp).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/draw_list.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {

// How the text dump prints an attribute's value: texts from the view
// (strings, labels, URLs, symbol names) quoted; numbers, colours and keywords
// bare (quoted all the same when they hold a space).
enum class Quoting { bare, quoted };

// An attribute of a laid-out view as dumps print it.
struct LayoutAttribute {
    std::string name;
    std::string value;
    bool quoted = false;
};

struct Node;
struct TextLayout;

// One laid-out view: its kind, its frame in absolute points, and what its
// attributes are read from (dump.cpp): the view's node, the environment it was
// laid out in and what measuring found. Kinds and their attributes, in the
// order dumps print them:
//   Text            text font color [lineLimit scale truncated tracking
//                   strikethrough alignment privacySensitive redacted]
//   Image           name font color [unknown redacted]   (symbols)
//   Rectangle, RoundedRectangle, Capsule, Circle, or a custom shape's name
//                   fill|stroke|strokeBorder [lineWidth radius trim inset]
//   Color           color;  Divider color;  Spacer [minLength]
//   VisualEffectView material state color
//   HStack, VStack  alignment spacing;  ZStack alignment
//   GeometryReader; ScrollView contentHeight indicators [offset]
//   padding insets (top,leading,bottom,trailing); frame [width height
//   minWidth idealWidth maxWidth minHeight idealHeight maxHeight alignment];
//   fixedSize axes; offset by; background, overlay [alignment];
//   clipShape shape [radius]; shadow color radius x y; opacity value;
//   rotationEffect degrees; contentShape; onTapGesture count;
//   gesture drag; widgetURL url; Link url; Button;
//   accessibility [label value hidden element]
// Environment changes, groups, readers and shared text scales leave no node
// of their own.
struct LayoutNode {
    std::string kind;
    Rect frame;
    std::shared_ptr<const Node> source;  // the view's node; none for the root
    std::shared_ptr<const Environment> environment;
    std::shared_ptr<const TextLayout> text;  // a Text's fitted run
    double content_height = 0;               // a ScrollView's content
    // A tree read back from a dump has no node; its attributes are given
    // here. Layout gives none.
    std::vector<LayoutAttribute> given_attributes;
    std::vector<LayoutNode> children;

    void add(std::string name, std::string value, Quoting quoting = Quoting::bare) {
        given_attributes.push_back({std::move(name), std::move(value), quoting == Quoting::quoted});
    }
    // The attributes derived from the node, then the given ones.
    std::vector<LayoutAttribute> attributes() const;
    // The attribute's value (unquoted), or an empty text.
    std::string attribute(std::string_view name) const;
    // Every node of the subtree (this one first) whose kind is `kind`, in
    // tree order.
    std::vector<const LayoutNode*> find_all(std::string_view kind) const;
    // The first node of the subtree with `kind` whose attribute `name`
    // equals `value`, or nullptr.
    const LayoutNode* find(std::string_view kind, std::string_view name, std::string_view value) const;
};

struct HitRegion {
    enum class Kind { button, tap, drag, link, widget_url };
    Kind kind = Kind::button;
    Rect frame;                    // the view's frame
    std::vector<Rect> areas;       // where it catches the pointer
    std::function<void()> action;  // button and tap
    int tap_count = 1;
    DragGesture drag;
    std::string url;  // link and widget URL
};

struct LayoutResult {
    Size size;  // the size laid out in
    LayoutNode root;
    DrawList draws;
    // In tree order: a region comes before the regions inside it.
    std::vector<HitRegion> regions;
};

// Lays `view` out in `size`: the view is proposed that size and centred in
// it. The environment is the one at the root (colour scheme, family, ...).
LayoutResult layout(const View& view, Size size, const Environment& environment, TextMeasurer& measurer);

// The size `view` takes for `proposal`, without placing anything.
Size measure(const View& view, ProposedSize proposal, const Environment& environment, TextMeasurer& measurer);

}  // namespace pb::ui
