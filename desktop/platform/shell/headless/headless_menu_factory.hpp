#pragma once
// The headless menu factory: recorded menu trees, the default application
// menu, the installed app menu, failures injected under "menu.<op>".

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/headless/headless_menu.hpp"
#include "platform/shell/menu.hpp"

namespace pb::shell::headless {

class HeadlessBackend;

class HeadlessMenuFactory final : public MenuFactory {
public:
    HeadlessMenuFactory(HeadlessBackend& backend, std::string product)
        : m_backend(backend), m_product(std::move(product)) {}

    FailCheck fail_check();

    Result<std::shared_ptr<Menu>> default_menu() override;
    Result<std::shared_ptr<Menu>> menu() override;
    Result<std::shared_ptr<MenuEntry>> item(const MenuItemSpec& desc) override;
    Result<std::shared_ptr<CheckMenuItem>> check_item(const MenuItemSpec& desc, bool checked) override;
    Result<std::shared_ptr<MenuEntry>> separator() override;
    Result<std::shared_ptr<Submenu>> submenu(const std::string& title, EntryState state) override;
    Status set_app_menu(std::shared_ptr<Menu> menu) override;

    std::shared_ptr<Menu> app_menu() const;

private:
    std::vector<std::string> default_titles() const;

    HeadlessBackend& m_backend;
    std::string m_product;
    mutable std::mutex m_mutex;
    std::shared_ptr<Menu> m_app_menu;
};

}  // namespace pb::shell::headless
