#pragma once
// Headless menus: the shared menu model, each of whose reads and changes can
// be made to fail under "menu.<op>".

#include <functional>
#include <memory>
#include <string>

#include "platform/shell/menu_model.hpp"

namespace pb::shell::headless {

using FailCheck = std::function<Status(const std::string& op)>;

class HeadlessMenuNode final : public MenuNode {
public:
    HeadlessMenuNode(MenuNodeData data, FailCheck fail, MenuEntries children = {})
        : MenuNode(std::move(data), std::move(children)), m_fail(std::move(fail)) {}

protected:
    Status check_impl(MenuOperation op) const override;

private:
    FailCheck m_fail;
};

class HeadlessMenu final : public MenuRoot {
public:
    explicit HeadlessMenu(FailCheck fail, MenuEntries children = {})
        : MenuRoot(std::move(children)), m_fail(std::move(fail)) {}

protected:
    Status check_impl(MenuOperation op) const override;

private:
    FailCheck m_fail;
};

// A readable outline of a menu for tests: one line per entry, nested entries
// indented by two spaces: "View", "  ---", "  reload 새로고침 [CmdOrCtrl+R]",
// "  [x] tray_widget 바탕화면 달력 위젯".
std::string describe_menu(const MenuList& menu);

}  // namespace pb::shell::headless
