/*
 * Turns a laid-out tree into the elements a screen reader reads, and moves or prints the result.
 * Building takes two passes over the same layout: the first pairs nodes with their hit regions,
 * the second walks bottom-up, so a node sees its children's finished elements before it merges,
 * names, wraps or drops them. Elements carry extra notes on the way up, which a label further out
 * may still use; the notes are stripped when elements become children or the final tree. Clickable
 * points are found by asking the layout's hit tests.
 */
#include "platform/ui/accessibility_tree.hpp"

#include <unordered_map>
#include <utility>

#include "platform/ui/format.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/node.hpp"

namespace pb::ui {

namespace {

// The hit region a laid-out node opened, if it opens one.
std::optional<HitRegion::Kind> region_kind(const Node& n) {
    // Drag is listed though it never yields an element: its regions take up places in the list,
    // and skipping one would shift the pairing of every later node.
    if (n.as<node::Tap>()) return HitRegion::Kind::tap;
    if (n.as<node::Drag>()) return HitRegion::Kind::drag;
    if (n.as<node::ButtonNode>()) return HitRegion::Kind::button;
    if (n.as<node::WidgetUrl>()) return HitRegion::Kind::widget_url;
    if (n.as<node::LinkNode>()) return HitRegion::Kind::link;
    return std::nullopt;
}

// Layout opens regions in the order it places nodes, which is the laid-out
// tree's order: the n-th region-opening node owns the n-th region.
void map_regions(const LayoutNode& n, const LayoutResult& r, std::size_t& next,
                 std::unordered_map<const LayoutNode*, const HitRegion*>& out) {
    if (n.source) {
        if (const auto kind = region_kind(*n.source)) {
            // Kind and frame are checked so that a mismatch leaves the node without a region
            // instead of giving it another's. The index advances either way, so one mismatch does
            // not move the nodes after it.
            if (next < r.regions.size() && r.regions[next].kind == *kind && r.regions[next].frame == n.frame)
                out[&n] = &r.regions[next];
            ++next;
        }
    }
    for (const auto& c : n.children) map_regions(c, r, next, out);
}

// Whether a click at `p` reaches `region` (the hosting view's and the widget
// host's own hit tests).
bool reaches(const LayoutResult& r, const HitRegion& region, Point p) {
    switch (region.kind) {
        case HitRegion::Kind::button:
        case HitRegion::Kind::tap:
            // Compares addresses, so `region` must be the entry inside `r.regions`, not a copy of
            // it.
            return tap_target_at(r, p) == &region;
        case HitRegion::Kind::link:
        case HitRegion::Kind::widget_url: {
            if (!region_contains(region, p)) return false;
            // The innermost link under the point wins; a widget URL only
            // where no link is.
            for (auto it = r.regions.rbegin(); it != r.regions.rend(); ++it)
                if (it->kind == HitRegion::Kind::link && region_contains(*it, p)) return &*it == &region;
            // Only a widget URL gets here: a link containing the point would have been met in the
            // loop, at the latest as itself.
            return region.kind == HitRegion::Kind::widget_url;
        }
        case HitRegion::Kind::drag:
            return false;
    }
    return false;
}

// The frame's centre if a click there reaches the region, else the first
// point of a grid over its areas that does.
std::optional<Point> activation_point(const LayoutResult& r, const HitRegion& region) {
    const Point centre{region.frame.x + region.frame.width / 2, region.frame.y + region.frame.height / 2};
    if (reaches(r, region, centre)) return centre;
    constexpr int kSteps = 8;
    for (const Rect& a : region.areas) {
        const Point c{a.x + a.width / 2, a.y + a.height / 2};
        if (reaches(r, region, c)) return c;
        for (int i = 0; i < kSteps; ++i)
            for (int j = 0; j < kSteps; ++j) {
                // Points are the centres of an 8 by 8 grid of cells: an area at x 0 and 80 wide is
                // tried at x 5, 15, up to 75. None lies on the area's edge or centre, which is why
                // the centre is tried separately above.
                const Point p{a.x + a.width * (i + 0.5) / kSteps, a.y + a.height * (j + 0.5) / kSteps};
                if (reaches(r, region, p)) return p;
            }
    }
    return std::nullopt;
}

// An element on its way up, with what the nodes around it need to know before its shape is final.
struct Built {
    AccessibilityElement element;
    // Made by a label, an element behaviour or an action rather than being
    // a bare text.
    bool declared = false;
    // An action's declared elements inside while it is named by them: they
    // become its children only if a label names it instead.
    std::vector<AccessibilityElement> held = {};
};
using Elements = std::vector<Built>;

// Goes by role, so a button or link counts even when no point of it can be clicked.
bool has_action(const AccessibilityElement& e) {
    if (e.role == AccessibilityRole::button || e.role == AccessibilityRole::link) return true;
    for (const auto& c : e.children)
        if (has_action(c)) return true;
    return false;
}

bool any_action(const Elements& elements) {
    for (const auto& b : elements)
        if (has_action(b.element)) return true;
    return false;
}

// A named element stands for everything below it, so the descent stops there and nothing is read
// twice. Only an unnamed container is looked through; other unnamed elements add nothing.
void collect_names(const AccessibilityElement& e, std::vector<std::string>& out) {
    if (e.role == AccessibilityRole::container && e.name.empty()) {
        for (const auto& c : e.children) collect_names(c, out);
        return;
    }
    if (!e.name.empty()) out.push_back(e.name);
}

// Whether elements that hold an action lend their names: `.combine` takes them, an enclosing
// action skips them.
enum class Actions { named, skipped };

// The names of the elements joined with ", "; an action inside an action is
// its own element and does not name the one around it.
std::string joined_names(const Elements& elements, Actions actions = Actions::named) {
    std::vector<std::string> names;
    for (const auto& b : elements)
        if (actions == Actions::named || !has_action(b.element)) collect_names(b.element, names);
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// Depth-first, the element itself before its children. The pointer leads into `e` and is valid
// only as long as `e` is.
const AccessibilityElement* first_action(const AccessibilityElement& e) {
    if (e.role == AccessibilityRole::button || e.role == AccessibilityRole::link) return &e;
    for (const auto& c : e.children)
        if (const auto* a = first_action(c)) return a;
    return nullptr;
}

// Drops the notes, and with them any held elements: from here on the action's name alone speaks
// for them.
std::vector<AccessibilityElement> plain(Elements elements) {
    std::vector<AccessibilityElement> out;
    out.reserve(elements.size());
    for (auto& b : elements) out.push_back(std::move(b.element));
    return out;
}

class Builder {
public:
    // Keeps a reference to the layout and keys the map by node address, so the layout must outlive
    // the builder and `walk` must be given nodes of that same tree.
    explicit Builder(const LayoutResult& r) : m_result(r) {
        std::size_t next = 0;
        map_regions(r.root, r, next, m_regions);
    }

    // Yields none, one or several elements for a node; a kind without a rule here passes its
    // children's elements through.
    Elements walk(const LayoutNode& n) {
        if (!n.source) return children_of(n);
        const Node& src = *n.source;
        if (const auto* text = src.as<node::TextLeaf>()) {
            AccessibilityElement e;
            e.name = text->text;
            e.frame = n.frame;
            return {{std::move(e), false}};
        }
        if (const auto* a = src.as<node::Accessibility>()) return accessibility(n, *a);
        if (src.as<node::ButtonNode>()) return action(n, AccessibilityRole::button);
        // A tap of another count, such as a double tap, makes no button, though its region was
        // counted in the pairing.
        if (const auto* tap = src.as<node::Tap>())
            return tap->count == 1 ? action(n, AccessibilityRole::button) : children_of(n);
        if (src.as<node::LinkNode>()) return action(n, AccessibilityRole::link);
        if (src.as<node::WidgetUrl>()) {
            Built b{action_element(n, AccessibilityRole::link), true};
            b.element.children = plain(children_of(n));
            return {std::move(b)};
        }
        return children_of(n);
    }

private:
    Elements children_of(const LayoutNode& n) {
        Elements out;
        for (const auto& c : n.children)
            for (auto& b : walk(c)) out.push_back(std::move(b));
        return out;
    }

    // Without a paired region the element still has its role and frame, but no click point and no
    // URL.
    AccessibilityElement action_element(const LayoutNode& n, AccessibilityRole role) {
        AccessibilityElement e;
        e.role = role;
        e.frame = n.frame;
        if (const auto it = m_regions.find(&n); it != m_regions.end()) {
            e.activation = activation_point(m_result, *it->second);
            e.url = it->second->url;
        }
        return e;
    }

    // A button around the texts "Milk" and "Today" becomes "Milk, Today" without children. Add an
    // inner button "Done" and the name stays "Milk, Today", but all three become children.
    Elements action(const LayoutNode& n, AccessibilityRole role) {
        Elements inner = children_of(n);
        Built b{action_element(n, role), true};
        b.element.name = joined_names(inner, Actions::skipped);
        // Must be asked, like the name above, before the loop moves the elements out.
        const bool keep_all = any_action(inner);
        for (auto& c : inner) {
            if (keep_all)
                b.element.children.push_back(std::move(c.element));
            else if (c.declared)
                b.held.push_back(std::move(c.element));
        }
        return {std::move(b)};
    }

    Elements accessibility(const LayoutNode& n, const node::Accessibility& a) {
        if (a.hidden.value_or(false)) return {};
        Elements inner = children_of(n);
        // Combine and ignore replace everything inside by one element without children; only the
        // first action's role, click point and URL survive.
        if (a.element && *a.element != AccessibilityChildBehavior::contain) {
            AccessibilityElement e;
            e.frame = n.frame;
            for (const auto& b : inner)
                if (const auto* act = first_action(b.element)) {
                    e.role = act->role;
                    e.activation = act->activation;
                    e.url = act->url;
                    break;
                }
            // A label wins even when it is an empty string; without one, combine also takes the
            // names of actions inside.
            e.name = a.label ? *a.label
                             : (*a.element == AccessibilityChildBehavior::combine ? joined_names(inner) : "");
            e.value = a.value;
            return {{std::move(e), true}};
        }
        const bool labels = a.label || a.value;
        // The only behaviour left here is contain, which makes a container even around one element
        // or none.
        if (a.element || (labels && inner.size() > 1)) {
            AccessibilityElement e;
            e.role = AccessibilityRole::container;
            e.frame = n.frame;
            e.name = a.label.value_or("");
            e.value = a.value;
            e.children = plain(std::move(inner));
            return {{std::move(e), true}};
        }
        if (!labels) return inner;
        if (inner.empty()) {
            AccessibilityElement e;
            e.frame = n.frame;
            e.name = a.label.value_or("");
            e.value = a.value;
            return {{std::move(e), true}};
        }
        // One element: the label names it, unless a label outside already
        // did (an outer label is met later, so it overwrites).
        Built& only = inner.front();
        // A button around a symbol labelled "Star" is named "Star" and holds that element. A label
        // "Favourite" outside renames the button, so "Star" becomes its child. Clearing the list
        // keeps a second outer label from adding it again. A value alone leaves the name, and so
        // the held elements, as they are.
        if (a.label) {
            only.element.name = *a.label;
            for (auto& h : only.held) only.element.children.push_back(std::move(h));
            only.held.clear();
        }
        if (a.value) only.element.value = a.value;
        // Buttons, links and containers keep their own frame; only a text grows to the labelled
        // view.
        if (only.element.role == AccessibilityRole::text) only.element.frame = n.frame;
        // Marks even a bare text as declared, so an action around it will hold it.
        only.declared = true;
        return inner;
    }

    const LayoutResult& m_result;
    std::unordered_map<const LayoutNode*, const HitRegion*> m_regions;
};

// Parents come before their children. A value is printed whenever it is set, even if empty, but a
// URL only when it is not empty.
void dump_element(const AccessibilityElement& e, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += to_string(e.role);
    out += " " + quoted_text(e.name);
    if (e.value) out += " value=" + quoted_text(*e.value);
    out += " (" + format_number(e.frame.x) + "," + format_number(e.frame.y) + " " +
           format_number(e.frame.width) + "x" + format_number(e.frame.height) + ")";
    if (!e.url.empty()) out += " url=" + quoted_text(e.url);
    if (e.activation)
        out += " action=(" + format_number(e.activation->x) + "," + format_number(e.activation->y) + ")";
    out += '\n';
    for (const auto& c : e.children) dump_element(c, depth + 1, out);
}

// The click point moves with the frame, or a click would land where the element used to be.
void translate_element(AccessibilityElement& e, double dx, double dy) {
    e.frame.x += dx;
    e.frame.y += dy;
    if (e.activation) *e.activation = {e.activation->x + dx, e.activation->y + dy};
    for (auto& c : e.children) translate_element(c, dx, dy);
}

}  // namespace

// The elements own their data, so the tree may outlive `result`.
AccessibilityTree accessibility_tree(const LayoutResult& result) {
    Builder builder(result);
    return plain(builder.walk(result.root));
}

void translate(AccessibilityTree& tree, double dx, double dy) {
    for (auto& e : tree) translate_element(e, dx, dy);
}

std::string dump(const AccessibilityTree& tree) {
    std::string out;
    for (const auto& e : tree) dump_element(e, 0, out);
    return out;
}

const char* to_string(AccessibilityRole role) {
    switch (role) {
        case AccessibilityRole::text:
            return "text";
        case AccessibilityRole::button:
            return "button";
        case AccessibilityRole::link:
            return "link";
        case AccessibilityRole::container:
            return "container";
    }
    // Reached only by a value outside the enumeration.
    return "text";
}

}  // namespace pb::ui
