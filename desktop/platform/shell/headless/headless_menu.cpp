// Headless menu nodes: the shared model, whose reads and changes can be made
// to fail, and an outline of a menu for tests.

#include "platform/shell/headless/headless_menu.hpp"

namespace pb::shell::headless {

namespace {

// Translates the shared menu model's operations into failure names and prints a menu as indented
// text. Both node classes route their check through this one function, so a submenu and a root
// menu fail under the same names. The outline walks the entries depth first and reads them through
// the same model.
Status check(const FailCheck& fail, MenuOperation op) {
    switch (op) {
        case MenuOperation::ReadSubmenuTitle:
            return fail("menu.title");
        case MenuOperation::ReadItems:
            return fail("menu.items");
        case MenuOperation::Append:
            return fail("menu.append");
        case MenuOperation::SetChecked:
            return fail("menu.set_checked");
    }
    return {};
}

void describe_into(const MenuList& menu, int depth, std::string& out) {
    auto items = menu.items();
    // A failed read ends this level quietly, so the outline may be empty or lack a submenu's
    // entries.
    if (!items.ok()) return;
    for (const auto& entry : *items) {
        // Two spaces per level: an entry at depth 2 starts after four.
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        auto node = std::dynamic_pointer_cast<MenuNode>(entry);
        // An entry that is not a MenuNode offers only its kind and id here; the other fields take
        // fixed defaults.
        const MenuNodeData d =
            node ? node->data() : MenuNodeData{entry->kind(), entry->id(), {}, true, {}, false};
        switch (d.kind) {
            case MenuEntryKind::Separator:
                out += "---\n";
                break;
            case MenuEntryKind::Submenu:
                out += d.text + "\n";
                // Only a MenuNode can be descended into; another kind of submenu gets its title
                // line alone.
                if (node) describe_into(*node, depth + 1, out);
                break;
            case MenuEntryKind::Check:
                out += (d.checked ? "[x] " : "[ ] ") + d.id + " " + d.text;
                if (d.accelerator) out += " [" + *d.accelerator + "]";
                out += "\n";
                break;
            case MenuEntryKind::Item:
                out += d.id + " " + d.text;
                if (d.accelerator) out += " [" + *d.accelerator + "]";
                out += "\n";
                break;
        }
    }
}

}  // namespace

Status HeadlessMenuNode::check_impl(MenuOperation op) const {
    return check(m_fail, op);
}

Status HeadlessMenu::check_impl(MenuOperation op) const {
    return check(m_fail, op);
}

std::string describe_menu(const MenuList& menu) {
    std::string out;
    describe_into(menu, 0, out);
    return out;
}

}  // namespace pb::shell::headless
