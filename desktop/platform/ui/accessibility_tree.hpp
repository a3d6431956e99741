#pragma once
// The accessibility tree of a laid-out view tree: what a screen reader reads,
// shared by every backend (the GTK one exposes it through ATK; dumps and tests
// read it as text).
//
// Elements come in the order the views are declared (the order of the view
// dump). The rules:
//   - a text is an element named by its string;
//   - a button, or a tap gesture of one tap, is a button element, a link a
//     link element: named by the accessibility label around it, else by the
//     names inside it joined with ", ". Named by its label, it keeps as
//     children the elements inside that declare themselves (a label, an
//     element behaviour), which its label does not say; named by them, it
//     says them and keeps none. When an element inside has an action of its
//     own (a completion mark in a row that opens), it keeps every element
//     inside, so each stays reachable on its own, and is named by the names
//     outside those actions;
//   - `.combine` makes one element named by the names inside joined with
//     ", ", `.ignore` one element with its own label only, `.contain` a
//     container element (named by its label) that keeps its children; the
//     first two take the role and the action of the first action inside;
//   - an accessibility label (or value) on a view that yields one element
//     labels that element (its frame becomes the labelled view's); on a view
//     that yields none (a shape, a symbol) it makes a text element; on a
//     view that yields several it makes a container element, as a stack
//     with a label is one container; of two labels on one view the outer
//     one wins;
//   - a hidden view and everything under it are left out;
//   - stacks and modifiers are no element: their children's elements take
//     their place;
//   - a widget URL makes one link element holding every element of the
//     widget; it has no name of its own (the host names it after the widget).
// The view layer has no heading trait, so no element is a heading.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/layout.hpp"

namespace pb::ui {

enum class AccessibilityRole { text, button, link, container };

struct AccessibilityElement {
    AccessibilityRole role = AccessibilityRole::text;
    std::string name;
    std::optional<std::string> value;
    Rect frame;
    // Where a click does what the element's action does: inside its hit area
    // and under no other target. None: the element has no action, or no
    // point of it reaches its action.
    std::optional<Point> activation;
    std::string url;  // a link's destination
    std::vector<AccessibilityElement> children;

    bool operator==(const AccessibilityElement&) const = default;
};

using AccessibilityTree = std::vector<AccessibilityElement>;

AccessibilityTree accessibility_tree(const LayoutResult& result);

// The tree moved by (dx, dy): frames and activation points.
void translate(AccessibilityTree& tree, double dx, double dy);

// One line per element, indented by two spaces per level:
//   button "name" value="..." (x,y wxh) url="..." action=(x,y)
std::string dump(const AccessibilityTree& tree);

const char* to_string(AccessibilityRole role);

}  // namespace pb::ui
