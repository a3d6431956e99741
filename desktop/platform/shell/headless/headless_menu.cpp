// Headless menu nodes: recorded entries and menus whose reads and changes
// can be made to fail.

#include "platform/shell/headless/headless_menu.hpp"

namespace pb::shell::headless {

Result<std::string> HeadlessMenuNode::text() const {
    if (m_data.kind == MenuEntryKind::Submenu) PB_TRY(m_fail("menu.title"));
    std::lock_guard lock(m_mutex);
    return m_data.text;
}

Result<bool> HeadlessMenuNode::is_checked() const {
    std::lock_guard lock(m_mutex);
    return m_data.checked;
}

Status HeadlessMenuNode::set_checked(bool checked) {
    PB_TRY(m_fail("menu.set_checked"));
    std::lock_guard lock(m_mutex);
    m_data.checked = checked;
    return {};
}

Result<std::vector<std::shared_ptr<MenuEntry>>> HeadlessMenuNode::items() const {
    PB_TRY(m_fail("menu.items"));
    std::lock_guard lock(m_mutex);
    return m_children;
}

Status HeadlessMenuNode::append(std::shared_ptr<MenuEntry> entry) {
    PB_TRY(m_fail("menu.append"));
    std::lock_guard lock(m_mutex);
    m_children.push_back(std::move(entry));
    return {};
}

MenuNodeData HeadlessMenuNode::data() const {
    std::lock_guard lock(m_mutex);
    return m_data;
}

Result<std::vector<std::shared_ptr<MenuEntry>>> HeadlessMenu::items() const {
    PB_TRY(m_fail("menu.items"));
    std::lock_guard lock(m_mutex);
    return m_children;
}

Status HeadlessMenu::append(std::shared_ptr<MenuEntry> entry) {
    PB_TRY(m_fail("menu.append"));
    std::lock_guard lock(m_mutex);
    m_children.push_back(std::move(entry));
    return {};
}

namespace {

void describe_into(const MenuList& menu, int depth, std::string& out) {
    auto items = menu.items();
    if (!items.ok()) return;
    for (const auto& entry : *items) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        auto node = std::dynamic_pointer_cast<HeadlessMenuNode>(entry);
        const MenuNodeData d =
            node ? node->data() : MenuNodeData{entry->kind(), entry->id(), {}, true, {}, false};
        switch (d.kind) {
            case MenuEntryKind::Separator:
                out += "---\n";
                break;
            case MenuEntryKind::Submenu:
                out += d.text + "\n";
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

std::string describe_menu(const MenuList& menu) {
    std::string out;
    describe_into(menu, 0, out);
    return out;
}

}  // namespace pb::shell::headless
